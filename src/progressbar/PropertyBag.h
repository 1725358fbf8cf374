#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace progressbar {

// The stored settings of a control: named values in the order they were written. Keys
// compare without regard to letter case; a value equal to its default is not stored, and a
// key that is missing reads as its default.
class PropertyBag {
public:
    QVariant ReadProperty(const QString& name, const QVariant& defaultValue = QVariant()) const;
    void WriteProperty(const QString& name, const QVariant& value,
                       const QVariant& defaultValue = QVariant());

    bool contains(const QString& name) const;
    // The stored keys, in the order they were first written.
    QStringList keys() const;

private:
    int indexOf(const QString& name) const;

    QList<QPair<QString, QVariant>> entries_;
};

}  // namespace progressbar
