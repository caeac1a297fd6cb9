#include "HelpText.h"

#include <QStringList>

#include <algorithm>

namespace {

constexpr QChar Unbroken = QChar::Nbsp;

// `text` in lines of `width` at most, broken at blanks; a word longer than that has a line of
// its own.
QStringList wrapped(const QString &text, qsizetype width)
{
    QStringList lines;
    for (const QString &paragraph : text.split(u'\n')) {
        QString line;
        for (const QString &word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
                lines << line;
                line.clear();
            }
            if (!line.isEmpty())
                line += u' ';
            line += word;
        }
        lines << line;
    }
    // What was kept together shows its blanks.
    for (QString &line : lines)
        line.replace(Unbroken, u' ');
    return lines;
}

} // namespace

QString unbroken(QString text)
{
    return text.replace(u' ', Unbroken);
}

QString help_text(const QString &usage, const QString &description, const QList<HelpTable> &tables,
                  int columns)
{
    // The last column stays free: a character there moves some terminals to the next line
    // before the line break does.
    const qsizetype width = columns - 1;
    QStringList lines{usage};
    lines += wrapped(description, width);
    for (const HelpTable &table : tables) {
        lines << QString();
        lines += wrapped(table.heading, width);
        // The texts start after the longest name, unless that leaves them less than half the
        // width: a name longer than that has its text on the next line.
        qsizetype longest = 0;
        for (const auto &[name, text] : table.rows)
            longest = std::max(longest, name.size());
        const qsizetype indent = std::min<qsizetype>(2 + longest + 2, width / 2);
        for (const auto &[name, text] : table.rows) {
            QString head = QStringLiteral("  ") + name;
            if (head.size() + 2 > indent) {
                lines << head;
                head.clear();
            }
            for (const QString &line : wrapped(text, width - indent)) {
                // A word longer than the column moves left as far as it must to fit the width.
                const qsizetype at = std::max<qsizetype>(2, std::min(indent, width - line.size()));
                if (!head.isEmpty() && at < indent) {
                    lines << head;
                    head.clear();
                }
                lines << (head.isEmpty() ? QString(at, u' ') : head.leftJustified(indent)) + line;
                head.clear();
            }
        }
    }
    return lines.join(u'\n') + u'\n';
}
