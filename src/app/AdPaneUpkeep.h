// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QString;

namespace platform {
class BrowserPane;
}

namespace app {

// The advertising pane's upkeep, run every eight seconds with the machine's connection
// state. Online, a pane that has left the maker's site (or never reached it) goes back to the
// remote advertising page; offline, a pane on the remote advertising page switches to the
// local copy. Anything else is left as it is, and nothing that goes wrong is reported. The
// local copy lies in the program folder; without one (a folder that is not the user's own is
// never read) the pane goes blank instead.
void AdPaneUpkeep(platform::BrowserPane& pane, bool online, const QString& programFolder);

} // namespace app
