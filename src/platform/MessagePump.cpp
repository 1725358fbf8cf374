#include "platform/MessagePump.h"

#include <QAbstractEventDispatcher>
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

bool processPendingMessagesOnce()
{
    if (pumpObserver)
        pumpObserver();
    // The dispatcher says whether the pass handled anything; QCoreApplication's wrapper
    // drops that answer.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return false;
    }
    return dispatcher->processEvents(QEventLoop::AllEvents);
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

} // namespace platform
