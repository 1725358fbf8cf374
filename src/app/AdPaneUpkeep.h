#pragma once

class BrowserPane;

// The advertising pane's upkeep, run every eight seconds. Online, a pane that has left the
// maker's site (or never reached it) goes back to the remote advertising page; offline, a
// pane on the remote advertising page switches to the local copy. Anything else is left as
// it is, and nothing that goes wrong is reported.
void AdPaneUpkeep(BrowserPane& pane);
