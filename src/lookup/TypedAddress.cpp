// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/TypedAddress.h"

namespace lookup {

namespace {

// A blank is a space of any width (the plain one, a no-break space, ...). Other white
// control characters (a line tabulation, a form feed) are no blanks: they stay and make the
// address a bad one.
bool isBlank(QChar c)
{
    return c.isSpace() && c.category() != QChar::Other_Control;
}

} // namespace

QString cleanedAddress(const QString& typed)
{
    QString address = typed;
    address.remove(QLatin1Char('\r'));
    address.remove(QLatin1Char('\n'));
    address.remove(QLatin1Char('\t'));
    qsizetype first = 0;
    qsizetype end = address.size();
    while (first < end && isBlank(address.at(first)))
        ++first;
    while (end > first && isBlank(address.at(end - 1)))
        --end;
    return address.mid(first, end - first);
}

bool holdsControlCharacter(const QString& address)
{
    for (const QChar c : address) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

} // namespace lookup
