#include "platform/MessagePump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace platform {

namespace {
void (*pumpObserver)() = nullptr;
}

void setMessagePumpObserverForTesting(void (*observer)())
{
    pumpObserver = observer;
}

void processPendingMessagesOnce()
{
    if (pumpObserver)
        pumpObserver();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void waitForMessages(int maxMilliseconds)
{
    if (maxMilliseconds <= 0) {
        processPendingMessagesOnce();
        return;
    }
    // The timer only bounds the sleep; WaitForMoreEvents returns after the first batch.
    QTimer wakeUp;
    wakeUp.setSingleShot(true);
    wakeUp.start(maxMilliseconds);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace platform
