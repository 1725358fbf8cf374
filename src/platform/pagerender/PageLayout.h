// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PagePicture.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

namespace platform {

// The renderer's work: a page laid out by Qt's rich-text layout and painted into a picture,
// with the areas of its links. Nothing the page names is read or fetched: pictures and
// style sheets come from the files handed in with the request, or from a data: address
// itself, and are otherwise empty.
namespace pagerender {

platform::PagePicture layOutPage(const platform::PageRequest& request);

// The bytes a data: address carries (base64 or percent-encoded); empty for any other
// address or a malformed one.
std::optional<QByteArray> dataAddressBytes(const QUrl& address);

} // namespace pagerender

} // namespace platform
