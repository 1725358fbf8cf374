// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PageNames.h"

namespace platform {

namespace {

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')
        || c == QLatin1Char(':');
}

// Reads the tags of a page front to back; every step moves on, so the whole scan is one pass.
class TagScanner {
public:
    explicit TagScanner(const QString& page)
        : page_(page)
    {
    }

    bool atEnd() const { return at_ >= page_.size(); }

    // Moves past the next "<" that opens a tag; false at the end of the page.
    bool nextTag()
    {
        while (!atEnd()) {
            if (page_.at(at_++) == QLatin1Char('<') && !atEnd() && page_.at(at_).isLetter())
                return true;
        }
        return false;
    }

    QString word()
    {
        const qsizetype start = at_;
        while (!atEnd() && isNameCharacter(page_.at(at_)))
            ++at_;
        return page_.mid(start, at_ - start).toLower();
    }

    void skipBlanks()
    {
        while (!atEnd() && page_.at(at_).isSpace())
            ++at_;
    }

    // The next attribute of the tag, or false once the tag ends (or the page does).
    bool attribute(QString& name, QString& value)
    {
        for (;;) {
            skipBlanks();
            if (atEnd())
                return false;
            const QChar c = page_.at(at_);
            if (c == QLatin1Char('>') || c == QLatin1Char('<'))
                return false; // a "<" begins the next tag: this one was left open
            name = word();
            if (!name.isEmpty())
                break;
            ++at_; // a stray character, such as the "/" of "<br/>"
        }
        value.clear();
        skipBlanks();
        if (atEnd() || page_.at(at_) != QLatin1Char('='))
            return true;
        ++at_;
        skipBlanks();
        value = quotedOrBareValue();
        return true;
    }

private:
    // A value in quotes (to the closing quote, or the page's end) or up to a blank or ">".
    QString quotedOrBareValue()
    {
        if (atEnd())
            return QString();
        const QChar first = page_.at(at_);
        if (first == QLatin1Char('"') || first == QLatin1Char('\'')) {
            const qsizetype start = ++at_;
            while (!atEnd() && page_.at(at_) != first)
                ++at_;
            const QString value = page_.mid(start, at_ - start);
            if (!atEnd())
                ++at_;
            return value.trimmed();
        }
        const qsizetype start = at_;
        while (!atEnd() && !page_.at(at_).isSpace() && page_.at(at_) != QLatin1Char('>'))
            ++at_;
        return page_.mid(start, at_ - start);
    }

    const QString& page_;
    qsizetype at_ = 0;
};

} // namespace

QStringList namesOfShownFiles(const QString& page, int most)
{
    QStringList names;
    TagScanner scanner(page);
    while (names.size() < most && scanner.nextTag()) {
        const bool isLink = scanner.word() == QLatin1String("link");
        QString name;
        QString value;
        while (names.size() < most && scanner.attribute(name, value)) {
            const bool shown = name == QLatin1String("src") || name == QLatin1String("background")
                || (isLink && name == QLatin1String("href"));
            if (shown && !value.isEmpty() && !names.contains(value))
                names << value;
        }
    }
    return names;
}

} // namespace platform
