// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The names of the files a page shows with it, as it writes them: the "src" and
// "background" of any tag and the "href" of a <link> tag (a style sheet), each once, in the
// order of the page, at most `most` of them. One pass over the page, whatever it holds, so
// a page that is nothing but unclosed tags costs no more than reading it. Entities in the
// names are left as written.
QStringList namesOfShownFiles(const QString& page, int most);

} // namespace platform
