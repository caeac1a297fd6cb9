/*
 * Writes the RTF document as bytes: a header with one Arial font, then, if there are titles, one
 * table row per call of row. Each row carries its own row definition from rowDefinition, followed
 * by its escaped cells. Since escaped emits only ASCII, the result needs no further encoding.
 */
#include "RtfTable.h"

#include "GridTable.h"

namespace {

// Twips per pixel at the 96 pixels per inch the grid's widths are measured in.
constexpr int TwipsPerPixel = 15;
// Used for a column that has no width listed, or a width of zero or less.
constexpr int DefaultCellTwips = 1500;

QByteArray escaped(const QString &text)
{
    QByteArray rtf;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            rtf += '\\';
            rtf += char(c);
        } else if (c == u'\t') {
            rtf += "\\tab ";
        } else if (c == u'\n' || c == u'\r') {
            // A CRLF pair is consumed as one, so it gives one \line.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            rtf += "\\line ";
        } else if (c >= 0x20 && c < 0x7F) {
            rtf += char(c);
        } else {
            // \u takes a signed 16-bit number; characters outside the BMP go as their two
            // surrogates, as word processors write them.
            rtf += "\\u" + QByteArray::number(qint16(c)) + '?';
        }
    }
    return rtf;
}

QByteArray rowDefinition(const TGridTable &table, bool header)
{
    QByteArray rtf = "\\trowd\\trgaph60\\trleft0";
    if (header)
        rtf += "\\trhdr";
    int right = 0;
    // Right cell edges accumulate: widths of 100 and 0 pixels give \cellx1500 and \cellx3000. Each
    // cell gets a single 10-twip border on all four sides.
    for (qsizetype c = 0; c < table.titles.size(); ++c) {
        const int width = c < table.widths.size() && table.widths.at(c) > 0
                              ? table.widths.at(c) * TwipsPerPixel
                              : DefaultCellTwips;
        right += width;
        rtf += "\\clvertalt\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
               "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx"
               + QByteArray::number(right);
    }
    return rtf + '\n';
}

QByteArray row(const TGridTable &table, const QStringList &cells, bool header)
{
    // The row definition follows the number of titles, not the number of cells in this row.
    QByteArray rtf = rowDefinition(table, header) + "\\pard\\intbl";
    rtf += header ? "\\b " : " ";
    for (const QString &cell : cells)
        rtf += escaped(cell) + "\\cell ";
    if (header)
        rtf += "\\b0 ";
    return rtf + "\\row\n";
}

} // namespace

QByteArray rtfDocument(const TGridTable &table)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n"
                     "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n"
                     "\\f0\\fs20\n";
    // Without titles no table is written, only the closing empty paragraph.
    if (!table.titles.isEmpty()) {
        rtf += row(table, table.titles, true);
        for (const QStringList &cells : table.rows)
            rtf += row(table, cells, false);
    }
    return rtf + "\\pard\\par\n}\n";
}
