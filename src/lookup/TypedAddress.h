// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace lookup {

// What the address box holds is typed or pasted: a copied address often brings a line break
// or blanks along, and a line break inside would reach the request and the list row. The
// search and the list entry both use the address cleaned the same way.

// The address without the blanks at its ends and without any CR, LF or TAB, wherever they
// stand (an address pasted over two lines is one address again).
QString cleanedAddress(const QString& typed);

// True when the address holds a control character (C0, DEL or C1), which no page address
// carries and which must not reach a request.
bool holdsControlCharacter(const QString& address);

} // namespace lookup
