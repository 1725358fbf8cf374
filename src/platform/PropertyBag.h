// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace platform {

// The stored settings of one control in a window's layout: named values, names
// compared without letter case, kept in the order they were written. A control reads each
// of its settings with a default (a missing name gives the default) and writes only values
// that differ from their defaults, so a layout names just what was changed.
class PropertyBag {
public:
    QVariant ReadProperty(const QString& name, const QVariant& defaultValue = {}) const;
    // Stores the value, or removes the name when the value equals the default.
    void WriteProperty(
        const QString& name, const QVariant& value, const QVariant& defaultValue = {});

    bool contains(const QString& name) const;
    // The stored names, in the order they were first written.
    QStringList names() const;
    bool isEmpty() const { return entries_.isEmpty(); }

private:
    int indexOf(const QString& name) const;

    QList<QPair<QString, QVariant>> entries_;
};

} // namespace platform
