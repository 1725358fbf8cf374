// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/widgets/CommonDialog.h"

#include <QFileDialog>
#include <QStringList>

namespace download {

QString CommonDialog::qtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Parts are taken in pairs, so a trailing description without a pattern is dropped, and an
    // empty filter yields no entries.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        // The two-argument arg() fills both places in one pass, so a "%2" inside a description
        // stays as written.
        entries << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
    }
    return entries.join(QStringLiteral(";;"));
}

void CommonDialog::ShowSave()
{
    const QString filter = qtFilter(Filter);
    // Either way a cancel overwrites the earlier FileName; only the desktop dialog is given that
    // name to start from.
    if (chooser_)
        FileName = chooser_(DialogTitle, filter);
    else
        FileName = QFileDialog::getSaveFileName(owner_, DialogTitle, FileName, filter);
}

} // namespace download
