// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AdPaneUpkeep.h"

#include "app/SideLinks.h"
#include "platform/widgets/BrowserPane.h"

namespace app {

// Decides from the pane's current address alone and keeps no state, so a repeated call navigates
// again only while that address still calls for it.
void AdPaneUpkeep(platform::BrowserPane& pane, bool online, const QString& programFolder)
{
    const QString shown = pane.LocationURL();
    if (online) {
        if (!shown.contains(SideLinks::siteAddress(), Qt::CaseSensitive))
            pane.Navigate(SideLinks::remoteAdPage());
    } else if (shown == SideLinks::remoteAdPage()) {
        // After this the address no longer matches, so later offline runs leave the pane alone.
        pane.Navigate(programFolder.isEmpty() ? QStringLiteral("about:blank")
                                              : SideLinks::localAdPage(programFolder));
    }
}

} // namespace app
