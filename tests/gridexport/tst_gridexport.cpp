/*
 * Qt Test cases that write one sample table through writeGridExport in each format and read the
 * file back with a separate reader, comparing the cells with the table's titles followed by its
 * rows. Text and CSV go through a quoted-field reader, HTML through QTextDocument, RTF through a
 * small control-word reader, and XLS through an external Python script using xlrd that prints the
 * workbook as JSON. init gives every test a fresh temporary folder in m_dir, and all paths are
 * built in it. Other cases check the names exportFileName gives, the XLS size limits, and that a
 * failed write leaves the file as it was.
 */
#include "platform/VelmarError.h"
#include "gridexport/GridExport.h"
#include "gridexport/GridTable.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

// QTest data columns hold these types, so QMetaType must know them.
Q_DECLARE_METATYPE(TGridExportFormat)
Q_DECLARE_METATYPE(TGridTable)

namespace {

// Texts that each format has to escape or keep whole: separators, quotes, line breaks,
// markup, RTF's own characters, Cyrillic and a character outside the BMP.
TGridTable sampleTable()
{
    TGridTable table;
    table.titles = {u"#"_s, u"Български"_s, u"English"_s};
    // Widths in pixels; the XLS test expects each one converted as width * 256 / 7 with integer
    // division.
    table.widths = {40, 369, 409};
    table.rows = {
        {u"1"_s, u"Изход"_s, u"Exit"_s},
        {u"2"_s, u"Натиснете \"Запиши\", за да запишете"_s, u"Press \"Save\", to save"_s},
        {u"3"_s, u"Първи ред\nВтори ред"_s, u"First line\nSecond line"_s},
        {u"4"_s, u"Колона\tс табулация"_s, u"<b>Bold</b> & 'quoted'"_s},
        {u"5"_s, u"{скоби} и \\ наклонена"_s, u""_s},
        {u"6"_s, u"Усмивка 😀 ?"_s, u"  leading blanks"_s},
    };
    return table;
}

QList<QStringList> allRows(const TGridTable &table)
{
    // The titles become the first row, so body row i is index i + 1 here, the same layout every
    // reader below returns.
    return QList<QStringList>{table.titles} + table.rows;
}

QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    // An unreadable file gives an empty array, which then fails the comparison it feeds rather
    // than stopping the test here.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// RFC 4180 read back: quoted fields may hold separators, doubled quotes and line breaks;
// records end with CRLF.
QList<QStringList> parseDelimited(const QString &text, QChar separator)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // A field ends at the separator and a record at CRLF. Text after the last CRLF is never added,
    // so output without a final CRLF loses its last record; delimitedReadsBack also checks that
    // ending directly.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes, two quotes in a row stand for one, so the field "Press ""Save"", to
            // save" reads back as Press "Save", to save.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty()) {
            // A quote opens quoting only at the start of a field; anywhere else it is kept as a
            // literal character.
            quoted = true;
        } else if (c == separator) {
            row << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            // A lone CR or LF outside quotes stays in the field; only CR followed by LF ends the
            // record, and both characters are consumed.
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

// An RTF table read back: \cell ends a cell and \row a row; \uN is the UTF-16 unit N and the
// one fallback character after it is skipped; \line and \tab are a line break and a tab. The
// font table's group is no text.
QList<QStringList> parseRtfTable(const QByteArray &rtf)
{
    QList<QStringList> rows;
    QStringList cells;
    QString cell;
    int depth = 0;
    // The depth of the font table's group while its contents are being skipped, or -1 when nothing
    // is skipped.
    int skippedGroup = -1;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf.at(i);
        // This is read before the current character acts, so the \fonttbl word that starts
        // skipping is itself handled with the old state.
        const bool skipping = skippedGroup >= 0;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            // The brace that closes the font table's group ends skipping; at this point depth
            // still counts that group.
            if (depth == skippedGroup)
                skippedGroup = -1;
            --depth;
        } else if (c == '\\' && i + 1 < rtf.size() && QByteArray("\\{}").contains(rtf.at(i + 1))) {
            if (!skipping)
                cell += QChar::fromLatin1(rtf.at(i + 1));
            ++i;
        } else if (c == '\\') {
            // A control word is letters, then an optional minus sign and digits as its parameter,
            // then one space that belongs to the word. i ends on the last consumed character, so
            // the loop's ++i moves to the character after it.
            qsizetype j = i + 1;
            while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf.at(j))))
                ++j;
            const QByteArray word = rtf.mid(i + 1, j - i - 1);
            const qsizetype digits = j;
            if (j < rtf.size() && rtf.at(j) == '-')
                ++j;
            while (j < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf.at(j))))
                ++j;
            // A word with no digits gives an empty slice, so its parameter is 0.
            const int parameter = rtf.mid(digits, j - digits).toInt();
            if (j < rtf.size() && rtf.at(j) == ' ')
                ++j;
            i = j - 1;
            // depth is the font table group's own depth, because that group's opening brace has
            // already been counted.
            if (word == "fonttbl")
                skippedGroup = depth;
            if (skipping)
                continue;
            if (word == "u") {
                cell += QChar(char16_t(parameter));
                ++i;
            } else if (word == "cell") {
                cells << cell;
                cell.clear();
            } else if (word == "row") {
                rows << cells;
                cells.clear();
            } else if (word == "line") {
                cell += u'\n';
            } else if (word == "tab") {
                cell += u'\t';
            }
        } else if (c != '\n' && c != '\r' && !skipping) {
            // Raw line breaks only lay out the RTF source; line breaks inside a cell arrive as
            // \line.
            cell += QChar::fromLatin1(c);
        }
    }
    return rows;
}

// The first table of an HTML page, as Qt's own HTML reader sees it.
QList<QStringList> parseHtmlTable(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    // Only frames directly under the root are searched. The first QTextTable found is returned,
    // and a page without one gives no rows.
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        QList<QStringList> rows;
        for (int r = 0; r < table->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                QTextCursor cursor = cell.firstCursorPosition();
                // Selecting from the cell's first to its last cursor position takes all of the
                // cell's text.
                cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                // selectedText returns a line break inside a paragraph as QChar::LineSeparator;
                // replacing it lets that break compare equal to the \n in the sample.
                cells << cursor.selectedText().replace(QChar::LineSeparator, u'\n');
            }
            rows << cells;
        }
        return rows;
    }
    return {};
}

// What the reader script printed: book is its JSON object, and errors is its standard error or the
// reason the run failed. The tests require errors to be empty, so any output on standard error
// also fails them.
struct XlsReading
{
    QJsonObject book;
    QString errors;
};

// Why the workbooks are not read back: a cross build (Windows, under Wine) has no Python that
// its programs can start.
constexpr char XlrdMissing[] = "no Python with xlrd for this build (VELMAR_PYTHON3 is empty)";

// The workbook as the independent reader sees it.
XlsReading readWithXlrd(const QString &fileName)
{
    QProcess python;
    // VELMAR_PYTHON3 and XLS_CELLS_SCRIPT are macros given to this build; the script gets the
    // workbook's path as its only argument.
    python.start(QStringLiteral(VELMAR_PYTHON3), {QStringLiteral(XLS_CELLS_SCRIPT), fileName});
    // Waits at most two minutes (120000 ms). A timeout or a nonzero exit code gives an empty book
    // and an error holding QProcess's reason and the script's standard error.
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        return {{},
                u"xlrd could not read the workbook: "_s + python.errorString() + u'\n'
                    + QString::fromUtf8(python.readAllStandardError())};
    // Output that is not valid JSON gives an empty object, which fails the later comparisons
    // rather than this call.
    return {QJsonDocument::fromJson(python.readAllStandardOutput()).object(),
            QString::fromUtf8(python.readAllStandardError())};
}

QList<QStringList> jsonRows(const QJsonArray &rows)
{
    QList<QStringList> result;
    for (const QJsonValue &row : rows) {
        QStringList cells;
        // Any cell that is not a JSON string becomes an empty string.
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        result << cells;
    }
    return result;
}

} // namespace

class tst_GridExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void fileName_data();
    void fileName();
    void delimitedReadsBack_data();
    void delimitedReadsBack();
    void htmlReadsBack();
    void rtfReadsBack();
    void xlsReadsBackInXlrd();
    void xlsFullWorksheetReadsBack();
    void xlsRefusesWhatDoesNotFit_data();
    void xlsRefusesWhatDoesNotFit();
    void failureNamesTheFile();
    void replacesAnExistingFileWhole();

private:
    // The current test's temporary folder; every file a test writes goes in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_GridExport::init()
{
    // Replacing the pointer destroys the previous test's QTemporaryDir, which by default removes
    // its folder.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_GridExport::fileName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("written");

    // An extension that already matches in any letter case is kept, as list.CsV shows. A different
    // extension gets the new one added after it, so list.txt becomes list.txt.csv and page.html
    // becomes page.html.htm.
    QTest::newRow("no-extension") << u"File1"_s << u"csv"_s << u"File1.csv"_s;
    QTest::newRow("same-extension") << u"list.csv"_s << u"csv"_s << u"list.csv"_s;
    QTest::newRow("upper-case-extension") << u"list.CSV"_s << u"csv"_s << u"list.CSV"_s;
    QTest::newRow("mixed-case-extension") << u"list.CsV"_s << u"csv"_s << u"list.CsV"_s;
    QTest::newRow("other-extension") << u"list.txt"_s << u"csv"_s << u"list.txt.csv"_s;
    QTest::newRow("longer-extension") << u"page.html"_s << u"htm"_s << u"page.html.htm"_s;
    // A name ending in the extension's letters without a dot stays as chosen, while ab, shorter
    // than rtf, gets .rtf added. Only the last path component counts, so the folder old.csv does
    // not supply an extension.
    QTest::newRow("letters-without-dot") << u"Reportxls"_s << u"xls"_s << u"Reportxls"_s;
    QTest::newRow("shorter-than-three") << u"ab"_s << u"rtf"_s << u"ab.rtf"_s;
    QTest::newRow("cyrillic-name") << u"/tmp/Преводи"_s << u"txt"_s << u"/tmp/Преводи.txt"_s;
    QTest::newRow("extension-on-folder-only")
        << u"/tmp/old.csv/File1"_s << u"csv"_s << u"/tmp/old.csv/File1.csv"_s;
}

void tst_GridExport::fileName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, extension);
    QFETCH(QString, written);
    QCOMPARE(exportFileName(chosen, extension), written);
}

void tst_GridExport::delimitedReadsBack_data()
{
    QTest::addColumn<TGridExportFormat>("format");
    QTest::addColumn<QChar>("separator");

    QTest::newRow("text") << TGridExportFormat::Text << QChar(u'\t');
    QTest::newRow("csv") << TGridExportFormat::Csv << QChar(u',');
}

void tst_GridExport::delimitedReadsBack()
{
    QFETCH(TGridExportFormat, format);
    QFETCH(QChar, separator);
    // The name uses whatever extension exportExtension returns for the format.
    const QString fileName = m_dir->filePath(u"grid."_s + exportExtension(format));
    writeGridExport(sampleTable(), fileName, format);

    const QByteArray bytes = readFile(fileName);
    // The file must start with these three bytes and end with CRLF. The bytes after that prefix
    // are decoded as UTF-8 to get the delimited text.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith("\r\n"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    QCOMPARE(parseDelimited(text, separator), allRows(sampleTable()));
}

void tst_GridExport::htmlReadsBack()
{
    const QString fileName = m_dir->filePath(u"grid.htm"_s);
    writeGridExport(sampleTable(), fileName, TGridExportFormat::Html);

    const QByteArray bytes = readFile(fileName);
    // The page title comes from the file's base name, grid from grid.htm, and the titles are
    // written as th cells.
    QVERIFY(bytes.contains("<meta charset=\"utf-8\">"));
    QVERIFY(bytes.contains("<th>Български</th>"));
    QVERIFY(bytes.contains("<title>grid</title>"));
    QCOMPARE(parseHtmlTable(QString::fromUtf8(bytes)), allRows(sampleTable()));
}

void tst_GridExport::rtfReadsBack()
{
    const QString fileName = m_dir->filePath(u"grid.rtf"_s);
    writeGridExport(sampleTable(), fileName, TGridExportFormat::Rtf);

    const QByteArray bytes = readFile(fileName);
    QVERIFY(bytes.startsWith("{\\rtf1"));
    QVERIFY2(std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }),
             "the document is not plain ASCII");
    // "Из" of "Изход", each with its fallback; \u takes signed numbers, as the surrogates of
    // the emoji show.
    QVERIFY(bytes.contains("\\u1048?\\u1079?"));
    // The emoji U+1F600 is the surrogate pair 0xD83D and 0xDE00, that is 55357 and 56832; each
    // minus 65536 gives -10179 and -8704.
    QVERIFY(bytes.contains("\\u-10179?\\u-8704?"));
    QCOMPARE(parseRtfTable(bytes), allRows(sampleTable()));
}

void tst_GridExport::xlsReadsBackInXlrd()
{
    // Skipped rather than failed when the build has no Python to run the reader.
    if (QStringLiteral(VELMAR_PYTHON3).isEmpty())
        QSKIP(XlrdMissing);
    const QString fileName = m_dir->filePath(u"grid.xls"_s);
    writeGridExport(sampleTable(), fileName, TGridExportFormat::Xls);
    // Checks the file's fixed leading bytes before xlrd is asked to read it.
    QVERIFY(readFile(fileName).startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));

    const XlsReading reading = readWithXlrd(fileName);
    QVERIFY2(reading.errors.isEmpty(), qPrintable(reading.errors));
    QCOMPARE(reading.book.value(u"sheets"_s).toArray(), QJsonArray{u"Sheet1"_s});
    QCOMPARE(jsonRows(reading.book.value(u"cells"_s).toArray()), allRows(sampleTable()));
    QCOMPARE(reading.book.value(u"titlesBold"_s).toArray(), (QJsonArray{true, true, true}));
    QCOMPARE(reading.book.value(u"cellsBold"_s).toArray(), (QJsonArray{false, false, false}));
    // 7 pixels to a character, 256 units to a character.
    QCOMPARE(reading.book.value(u"widths"_s).toArray(),
             (QJsonArray{40 * 256 / 7, 369 * 256 / 7, 409 * 256 / 7}));
}

void tst_GridExport::xlsFullWorksheetReadsBack()
{
    if (QStringLiteral(VELMAR_PYTHON3).isEmpty())
        QSKIP(XlrdMissing);
    // As many rows as a worksheet holds, each text different: the string table runs through
    // thousands of continuation records and the file needs more than the 109 FAT sectors its
    // header can list.
    TGridTable table;
    table.titles = {u"Български"_s, u"English"_s};
    table.widths = {200, 200};
    // 65535 body rows plus the titles row fill the 65536 rows a worksheet holds; %1 makes every
    // text different.
    for (int row = 0; row < 65535; ++row) {
        table.rows << QStringList{u"Текст на ред %1 с думи на кирилица"_s.arg(row),
                                  u"Text of row %1 in plain English letters"_s.arg(row)};
    }
    const QString fileName = m_dir->filePath(u"full.xls"_s);
    writeGridExport(table, fileName, TGridExportFormat::Xls);
    // 109 * 128 * 512 = 7143424 bytes, the most that 109 FAT sectors of 128 entries each can
    // address in 512-byte sectors; the file has to be larger than that to reach the case described
    // above.
    QVERIFY(QFileInfo(fileName).size() > 109 * 128 * 512);

    const XlsReading reading = readWithXlrd(fileName);
    QVERIFY2(reading.errors.isEmpty(), qPrintable(reading.errors));
    const QList<QStringList> cells = jsonRows(reading.book.value(u"cells"_s).toArray());
    // 65536 rows: the titles row plus the 65535 body rows.
    QCOMPARE(cells.size(), 65536);
    QCOMPARE(cells, allRows(table));
}

void tst_GridExport::xlsRefusesWhatDoesNotFit_data()
{
    QTest::addColumn<TGridTable>("table");
    QTest::addColumn<QString>("reason");

    // 257 titles and no rows, one column more than the limit the message names.
    TGridTable wide;
    for (int c = 0; c < 257; ++c)
        wide.titles << u"C%1"_s.arg(c);
    QTest::newRow("257-columns") << wide << u"at most 256"_s;

    TGridTable tall;
    tall.titles = {u"A"_s};
    // 65536 rows below the titles, 65537 in all, one more than a worksheet holds.
    tall.rows.fill(QStringList{u"ред"_s}, 65536);
    QTest::newRow("65536-rows-below-titles") << tall << u"at most 65535"_s;

    TGridTable longCell;
    longCell.titles = {u"A"_s};
    // 32768 characters, one more than 32767. The message must say row 3, because the titles are
    // row 1 and the short row is row 2, so rows are numbered from 1 counting the titles.
    longCell.rows = {{u"кратко"_s}, {QString(32768, u'я')}};
    QTest::newRow("cell-of-32768-characters") << longCell << u"row 3"_s;
}

void tst_GridExport::xlsRefusesWhatDoesNotFit()
{
    QFETCH(TGridTable, table);
    QFETCH(QString, reason);
    const QString fileName = m_dir->filePath(u"kept.xls"_s);
    // A valid workbook is written first, so the test can check that a refused write leaves it byte
    // for byte as it was.
    writeGridExport(sampleTable(), fileName, TGridExportFormat::Xls);
    const QByteArray before = readFile(fileName);

    try {
        writeGridExport(table, fileName, TGridExportFormat::Xls);
        QFAIL("the table was written");
    } catch (const VelmarError &error) {
        QVERIFY2(error.message().contains(fileName), qPrintable(error.message()));
        QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
    }
    QCOMPARE(readFile(fileName), before);
    // kept.xls must be the only file in the folder, so a refused write may leave no other file
    // behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{u"kept.xls"_s});
}

void tst_GridExport::failureNamesTheFile()
{
    // The folder does not exist, so the file cannot be opened; the message must begin with the
    // quoted path.
    const QString fileName = m_dir->filePath(u"missing folder/grid.csv"_s);
    try {
        writeGridExport(sampleTable(), fileName, TGridExportFormat::Csv);
        QFAIL("a file was written into a missing folder");
    } catch (const VelmarError &error) {
        QVERIFY2(error.message().startsWith(u"Cannot write the file \""_s + fileName + u'"'),
                 qPrintable(error.message()));
    }
    QVERIFY(!QFileInfo::exists(fileName));
}

void tst_GridExport::replacesAnExistingFileWhole()
{
    const QString fileName = m_dir->filePath(u"grid.txt"_s);
    {
        QFile old(fileName);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // 100000 bytes, much longer than the new file, so any old bytes left after the new content
        // would show in the comparison.
        old.write(QByteArray(100000, 'x'));
    }
    TGridTable small;
    small.titles = {u"Език"_s};
    // Titles only and no rows: the file must be exactly the three-byte prefix, the one title and
    // CRLF, with nothing of the old contents.
    writeGridExport(small, fileName, TGridExportFormat::Text);
    QCOMPARE(readFile(fileName), "\xEF\xBB\xBF" + u"Език\r\n"_s.toUtf8());
}

QTEST_MAIN(tst_GridExport)
#include "tst_gridexport.moc"
