// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace platform {
class MessageBoxes;
class RegistrySource;
} // namespace platform

namespace lookup {

// The proxy the user configured for web browsing, read from `settings` (the current user's
// Internet settings) before every page fetch: "" when it is switched off or not set
// (connect directly), else the "http=" entry of the proxy list (found without regard to
// letter case, up to the next ";"), or the whole proxy text when it has no such entry. The
// text is not checked for the form host:port. A fault while the setting is read is shown in
// `boxes`.

QString GetProxy(const platform::RegistrySource& settings, platform::MessageBoxes& boxes);

} // namespace lookup
