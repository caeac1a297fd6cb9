#include "Biff8Workbook.h"

#include "CompoundFile.h"
#include "GridTable.h"
#include "LittleEndian.h"
#include "platform/VelmarError.h"

#include <QHash>

#include <algorithm>

using namespace LittleEndian;
using namespace Qt::StringLiterals;

namespace {

enum Record : quint16 {
    Eof = 0x000A,
    CodePage = 0x0042,
    Window1 = 0x003D,
    Font = 0x0031,
    ColInfo = 0x007D,
    BoundSheet = 0x0085,
    Xf = 0x00E0,
    Sst = 0x00FC,
    LabelSst = 0x00FD,
    ExtSst = 0x00FF,
    Continue = 0x003C,
    Dimensions = 0x0200,
    Window2 = 0x023E,
    Style = 0x0293,
    Bof = 0x0809,
};

constexpr qsizetype MaxRecordData = 8224;
constexpr int MaxRows = 65536;
constexpr int MaxColumns = 256;
constexpr int MaxCellCharacters = 32767;
// Cell formats: 15 style formats come first, as Excel expects, then the two the cells use.
constexpr int StyleXfCount = 15;
constexpr quint16 CellXf = 15;
constexpr quint16 TitleXf = 16;
// Font 4 does not exist in BIFF: the fifth font record is font 5.
constexpr quint16 BoldFont = 5;

void putRecord(QByteArray &out, quint16 type, const QByteArray &data)
{
    Q_ASSERT(data.size() <= MaxRecordData);
    putU16(out, type);
    putU16(out, quint16(data.size()));
    out += data;
}

QByteArray bof(quint16 substream)
{
    QByteArray data;
    putU16(data, 0x0600); // BIFF8
    putU16(data, substream);
    putU16(data, 0x0DBB); // build
    putU16(data, 0x07CC); // year: 1996
    putU32(data, 0);      // file history
    putU32(data, 0x0006); // lowest version that reads every record: BIFF8
    return data;
}

QByteArray window1()
{
    QByteArray data;
    putU16(data, 0);      // left
    putU16(data, 0);      // top
    putU16(data, 0x3000); // width
    putU16(data, 0x1E00); // height
    putU16(data, 0x0038); // horizontal and vertical scroll bars, sheet tabs
    putU16(data, 0);      // active sheet
    putU16(data, 0);      // first visible tab
    putU16(data, 1);      // selected sheets
    putU16(data, 600);    // width of the tab bar, per mille
    return data;
}

QByteArray font(bool bold)
{
    QByteArray data;
    putU16(data, 200); // height: 10 points in twips
    // The weight decides; the old bold flag is kept in step for readers that look at it.
    putU16(data, bold ? 0x0001 : 0);
    putU16(data, 0x7FFF); // automatic colour
    putU16(data, bold ? 700 : 400);
    putU16(data, 0);      // no super- or subscript
    data.append(4, '\0'); // underline, family, character set, reserved
    const QByteArray name = "Arial";
    putU8(data, quint8(name.size()));
    putU8(data, 0); // 8-bit characters
    return data + name;
}

QByteArray xf(quint16 fontIndex, bool style, quint8 alignment, quint8 usedAttributes)
{
    QByteArray data;
    putU16(data, fontIndex);
    putU16(data, 0); // number format: General
    // Locked; a style format has no parent (0xFFF), a cell format's parent is Normal (0).
    putU16(data, style ? 0xFFF5 : 0x0001);
    putU8(data, alignment);
    putU8(data, 0); // rotation
    putU8(data, 0); // indent, shrink, reading order
    putU8(data, usedAttributes);
    data.append(8, '\0'); // no borders, no fill
    putU16(data, 0x20C0); // pattern colours: system window text and background
    return data;
}

void putGlobalFormats(QByteArray &out)
{
    for (int i = 0; i < 4; ++i)
        putRecord(out, Font, font(false));
    putRecord(out, Font, font(true));

    // Alignment byte: general horizontally; 0x20 bottom, 0x08 top with wrapped text.
    // Normal, then the fourteen built-in style formats Excel writes into every workbook, which
    // take only their font from here (0xF4).
    putRecord(out, Xf, xf(0, true, 0x20, 0x00));
    for (int i = 1; i < StyleXfCount; ++i)
        putRecord(out, Xf, xf(0, true, 0x20, 0xF4));
    // Cell formats take their font and alignment from here, the rest from Normal.
    putRecord(out, Xf, xf(0, false, 0x08, 0x18));
    putRecord(out, Xf, xf(BoldFont, false, 0x08, 0x18));

    QByteArray normal;
    putU16(normal, 0x8000); // built-in style on format 0
    putU8(normal, 0);       // Normal
    putU8(normal, 0xFF);
    putRecord(out, Style, normal);
}

// The shared string table: each distinct text once, cells refer to it by position.
class SharedStrings
{
public:
    quint32 add(const QString &text)
    {
        ++m_total;
        const auto found = m_index.constFind(text);
        if (found != m_index.cend())
            return found.value();
        const auto position = quint32(m_strings.size());
        m_index.insert(text, position);
        m_strings << text;
        return position;
    }

    // SST with its CONTINUE records, then EXTSST, the index Excel uses to find a string
    // without reading the ones before it. A string's header and first character stay in one
    // record; a string continued in the next record starts it with its flags byte again.
    void write(QByteArray &out) const
    {
        const qsizetype perBucket = std::max<qsizetype>(8, (m_strings.size() + 127) / 128);
        QByteArray buckets;
        quint16 type = Sst;
        qsizetype recordStart = out.size();
        QByteArray data;
        auto flush = [&] {
            putRecord(out, type, data);
            type = Continue;
            data.clear();
            recordStart = out.size();
        };
        putU32(data, m_total);
        putU32(data, quint32(m_strings.size()));
        for (qsizetype i = 0; i < m_strings.size(); ++i) {
            const QString &text = m_strings.at(i);
            if (MaxRecordData - data.size() < 3 + (text.isEmpty() ? 0 : 2))
                flush();
            if (i % perBucket == 0) {
                // Stream position of the string, and its offset in its record with the header.
                putU32(buckets, quint32(recordStart + 4 + data.size()));
                putU16(buckets, quint16(4 + data.size()));
                putU16(buckets, 0);
            }
            putU16(data, quint16(text.size()));
            putU8(data, 0x01); // 16-bit characters
            for (qsizetype done = 0; done < text.size();) {
                const qsizetype room = (MaxRecordData - data.size()) / 2;
                if (room == 0) {
                    flush();
                    putU8(data, 0x01);
                    continue;
                }
                const qsizetype count = std::min(room, text.size() - done);
                putUtf16(data, QStringView(text).mid(done, count));
                done += count;
            }
        }
        flush();
        QByteArray index;
        putU16(index, quint16(perBucket));
        putRecord(out, ExtSst, index + buckets);
    }

private:
    QHash<QString, quint32> m_index;
    QStringList m_strings;
    quint32 m_total = 0;
};

void checkFits(const TGridTable &table)
{
    if (table.titles.size() > MaxColumns)
        throw VelmarError(u"the grid has %1 columns; an Excel 97-2003 worksheet holds at most %2."_s
                              .arg(table.titles.size())
                              .arg(MaxColumns));
    if (table.rows.size() + 1 > MaxRows)
        throw VelmarError(
            u"the grid has %1 rows; an Excel 97-2003 worksheet holds at most %2 below the titles."_s
                .arg(table.rows.size())
                .arg(MaxRows - 1));
    // Rows are numbered as the worksheet shows them: the titles are row 1.
    for (qsizetype r = 0; r <= table.rows.size(); ++r) {
        for (const QString &cell : r == 0 ? table.titles : table.rows.at(r - 1)) {
            if (cell.size() > MaxCellCharacters)
                throw VelmarError(u"row %1 has a cell of %2 characters; an Excel 97-2003 cell "
                                  u"holds at most %3."_s.arg(r + 1)
                                      .arg(cell.size())
                                      .arg(MaxCellCharacters));
        }
    }
}

// Excel keeps line breaks in a cell as LF alone.
QString cellText(const QString &text)
{
    return QString(text).replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
}

void putLabel(QByteArray &out, SharedStrings &strings, int row, int column, quint16 format,
              const QString &text)
{
    if (text.isEmpty())
        return;
    QByteArray data;
    putU16(data, quint16(row));
    putU16(data, quint16(column));
    putU16(data, format);
    putU32(data, strings.add(cellText(text)));
    putRecord(out, LabelSst, data);
}

QByteArray worksheet(const TGridTable &table, SharedStrings &strings)
{
    QByteArray out;
    putRecord(out, Bof, bof(0x0010));
    const int columns = int(table.titles.size());
    for (int c = 0; c < columns && c < table.widths.size(); ++c) {
        // Widths count 1/256 of the width of a digit, 7 pixels in 10-point Arial.
        QByteArray data;
        putU16(data, quint16(c));
        putU16(data, quint16(c));
        putU16(data, quint16(std::clamp(table.widths.at(c) * 256 / 7, 256, 255 * 256)));
        putU16(data, CellXf);
        putU16(data, 0); // shown, no outline
        putU16(data, 0);
        putRecord(out, ColInfo, data);
    }

    QByteArray dimensions;
    putU32(dimensions, 0);
    putU32(dimensions, columns ? quint32(table.rows.size() + 1) : 0);
    putU16(dimensions, 0);
    putU16(dimensions, quint16(columns));
    putU16(dimensions, 0);
    putRecord(out, Dimensions, dimensions);

    for (int c = 0; c < columns; ++c)
        putLabel(out, strings, 0, c, TitleXf, table.titles.at(c));
    for (int r = 0; r < table.rows.size(); ++r) {
        const QStringList &cells = table.rows.at(r);
        for (int c = 0; c < columns && c < cells.size(); ++c)
            putLabel(out, strings, r + 1, c, CellXf, cells.at(c));
    }

    QByteArray window;
    // Grid lines, row and column headers, zeros, default header colour, outline symbols,
    // selected sheet, page-break preview off.
    putU16(window, 0x06B6);
    putU16(window, 0);  // first visible row
    putU16(window, 0);  // first visible column
    putU32(window, 64); // grid line colour: automatic
    putU16(window, 0);
    putU16(window, 0);
    putU32(window, 0);
    putRecord(out, Window2, window);
    putRecord(out, Eof, {});
    return out;
}

} // namespace

QByteArray biff8WorkbookStream(const TGridTable &table)
{
    checkFits(table);
    SharedStrings strings;
    const QByteArray sheet = worksheet(table, strings);

    QByteArray stream;
    putRecord(stream, Bof, bof(0x0005));
    QByteArray codePage;
    putU16(codePage, 1200); // UTF-16
    putRecord(stream, CodePage, codePage);
    putRecord(stream, Window1, window1());
    putGlobalFormats(stream);

    QByteArray boundSheet;
    putU32(boundSheet, 0); // position of the worksheet's BOF, set below
    putU8(boundSheet, 0);  // visible
    putU8(boundSheet, 0);  // worksheet
    const QByteArray sheetName = "Sheet1";
    putU8(boundSheet, quint8(sheetName.size()));
    putU8(boundSheet, 0); // 8-bit characters
    const qsizetype sheetPosition = stream.size() + 4;
    putRecord(stream, BoundSheet, boundSheet + sheetName);

    strings.write(stream);
    putRecord(stream, Eof, {});
    setU32(stream, sheetPosition, quint32(stream.size()));
    stream += sheet;
    // Readers stop at the worksheet's EOF; the zeros only keep the stream out of the mini
    // stream.
    if (stream.size() < CompoundFileMiniStreamCutoff)
        stream.append(CompoundFileMiniStreamCutoff - stream.size(), '\0');
    return stream;
}
