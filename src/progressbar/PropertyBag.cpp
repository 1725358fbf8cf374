/*
 * Keeps named values in a list that is searched from the front, with reading, writing and lookup
 * all going through one case-insensitive search, so a name is held at most once.
 */
#include "progressbar/PropertyBag.h"

namespace progressbar {

int PropertyBag::indexOf(const QString& name) const
{
    for (int i = 0; i < entries_.size(); ++i)
        if (entries_[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant PropertyBag::ReadProperty(const QString& name, const QVariant& defaultValue) const
{
    const int i = indexOf(name);
    return i < 0 ? defaultValue : entries_[i].second;
}

void PropertyBag::WriteProperty(const QString& name, const QVariant& value,
                                const QVariant& defaultValue)
{
    const int i = indexOf(name);
    // An invalid default means none was given, so the value is then stored whatever it is.
    if (defaultValue.isValid() && value == defaultValue) {
        // Reads the default again: nothing needs storing.
        if (i >= 0)
            entries_.removeAt(i);
        return;
    }
    // Overwriting in place keeps the entry's position and the spelling of its first write.
    if (i >= 0)
        entries_[i].second = value;
    else
        entries_.append({name, value});
}

bool PropertyBag::contains(const QString& name) const
{
    return indexOf(name) >= 0;
}

QStringList PropertyBag::keys() const
{
    QStringList names;
    for (const auto& entry : entries_)
        names.append(entry.first);
    return names;
}

}  // namespace progressbar
