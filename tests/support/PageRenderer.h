// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace support {

// The page renderer of this build, for the test programs that lay pages out; empty in a
// program that was not told where it is.
inline QString pageRenderer()
{
#ifdef TARNIC_PAGE_RENDERER
    return QStringLiteral(TARNIC_PAGE_RENDERER);
#else
    return QString();
#endif
}

} // namespace support
