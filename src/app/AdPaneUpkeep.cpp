#include "app/AdPaneUpkeep.h"

#include "app/SideLinks.h"
#include "platform/Network.h"
#include "platform/widgets/BrowserPane.h"

void AdPaneUpkeep(BrowserPane& pane)
{
    const QString shown = pane.LocationURL();
    if (platform::IsOnline()) {
        if (!shown.contains(SideLinks::siteAddress(), Qt::CaseSensitive))
            pane.Navigate(SideLinks::remoteAdPage());
    } else if (shown == SideLinks::remoteAdPage()) {
        pane.Navigate(SideLinks::localAdPage());
    }
}
