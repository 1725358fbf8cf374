#include "app/WindowQueueHost.h"

#include "app/frmMain2.h"
#include "progressbar/XP_ProgressBar.h"

QString WindowQueueHost::convertingText() const
{
    return window_.convertingText;
}

QString WindowQueueHost::finishedText() const
{
    return window_.finishedText;
}

QString WindowQueueHost::failedText() const
{
    return window_.failedText;
}

void WindowQueueHost::bekle(int n)
{
    window_.bekle(n);
}

void WindowQueueHost::showProgress(int percent)
{
    window_.XP_ProgressBar1->setValue(percent);
}
