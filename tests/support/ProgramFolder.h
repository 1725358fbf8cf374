// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QString>

namespace support {

// The program folder of the test programs: "program" in the temporary home folder that the
// test main makes (and makes this folder in). Test windows and queues are handed it.
inline QString programFolder()
{
    return QDir::homePath() + QStringLiteral("/program");
}

} // namespace support
