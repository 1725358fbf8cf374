// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PropertyBag.h"

namespace platform {

// Keeps name and value pairs in a list and finds them by a linear search from the front. Reads,
// writes and the presence test share that search, and a write appends only when it fails, so no
// two names differ just in letter case.
int PropertyBag::indexOf(const QString& name) const
{
    for (int i = 0; i < entries_.size(); ++i) {
        if (entries_.at(i).first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant PropertyBag::ReadProperty(const QString& name, const QVariant& defaultValue) const
{
    const int index = indexOf(name);
    return index < 0 ? defaultValue : entries_.at(index).second;
}

void PropertyBag::WriteProperty(
    const QString& name, const QVariant& value, const QVariant& defaultValue)
{
    const int index = indexOf(name);
    // Without a valid default nothing is removed; the value is stored as given.
    if (defaultValue.isValid() && value == defaultValue) {
        if (index >= 0)
            entries_.removeAt(index);
        return;
    }
    if (index >= 0)
        entries_[index].second = value;
    else
        entries_.append({ name, value });
}

bool PropertyBag::contains(const QString& name) const
{
    return indexOf(name) >= 0;
}

QStringList PropertyBag::names() const
{
    QStringList result;
    for (const auto& entry : entries_)
        result.append(entry.first);
    return result;
}

} // namespace platform
