#pragma once

namespace platform {

// "Process pending messages once": one pass of the event loop. Every wait of the program
// that hands control back to the loop calls this, so painting, clicks, timers and socket
// notifications are handled inside it. True when the pass found something to handle.
bool processPendingMessagesOnce();

// Sleeps until at least one event arrives (a socket notification, a timer, input) or
// maxMilliseconds have passed, then handles what is pending. Waits that the program would
// otherwise spin on use this, so they keep the same steps without holding a core.
void waitForMessages(int maxMilliseconds);

// Tests count the passes of the loop; nullptr removes the observer.
void setMessagePumpObserverForTesting(void (*observer)());

} // namespace platform
