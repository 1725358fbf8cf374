#pragma once

#include <QString>

// The proxy the user configured for web browsing, read before every page fetch: "" when
// it is switched off or not set (connect directly), else the "http=" entry of the proxy
// list (found without regard to letter case, up to the next ";"), or the whole proxy text
// when it has no such entry. The text is not checked for the form host:port.
namespace lookup {

QString GetProxy();

} // namespace lookup
