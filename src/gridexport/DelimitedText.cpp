/*
 * Builds the whole table as one UTF-16 string: appendRow writes each row, field quotes single
 * cells, and the string is converted to UTF-8 once, behind a byte order mark.
 */
#include "DelimitedText.h"

#include "GridTable.h"

using namespace Qt::StringLiterals;

namespace {

// Only cells that need it are quoted. With commas, 3,5 becomes "3,5", but with tabs it stays bare;
// a"b becomes "a""b" under either separator.
QString field(const QString &cell, QChar separator)
{
    const bool quoted = cell.contains(separator) || cell.contains(u'"') || cell.contains(u'\n')
                        || cell.contains(u'\r');
    if (!quoted)
        return cell;
    return u'"' + QString(cell).replace(u"\""_s, u"\"\""_s) + u'"';
}

void appendRow(QString &text, const QStringList &cells, QChar separator)
{
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            text += separator;
        text += field(cells.at(i), separator);
    }
    // Every row ends in CRLF, the last one too. A table without titles or rows still gives one
    // empty line.
    text += u"\r\n"_s;
}

QByteArray delimited(const TGridTable &table, QChar separator)
{
    QString text;
    appendRow(text, table.titles, separator);
    for (const QStringList &row : table.rows)
        appendRow(text, row, separator);
    return "\xEF\xBB\xBF" + text.toUtf8();
}

} // namespace

QByteArray tabSeparatedText(const TGridTable &table)
{
    return delimited(table, u'\t');
}

QByteArray commaSeparatedValues(const TGridTable &table)
{
    return delimited(table, u',');
}
