/*
 * Turns a grid table into the bytes of the chosen format through encode, then writes them through
 * QSaveFile. exportExtension and exportFileName give the name the file goes under.
 */
#include "GridExport.h"

#include "Biff8Workbook.h"
#include "CompoundFile.h"
#include "DelimitedText.h"
#include "GridTable.h"
#include "HtmlTable.h"
#include "RtfTable.h"
#include "platform/VelmarError.h"

#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

QByteArray encode(const TGridTable &table, const QString &fileName, TGridExportFormat format)
{
    switch (format) {
    case TGridExportFormat::Text:
        return tabSeparatedText(table);
    case TGridExportFormat::Csv:
        return commaSeparatedValues(table);
    case TGridExportFormat::Html:
        // The page title is the file name without its folder and last extension:
        // "C:/out/report.v2.htm" gives "report.v2".
        return htmlDocument(table, QFileInfo(fileName).completeBaseName());
    case TGridExportFormat::Rtf:
        return rtfDocument(table);
    case TGridExportFormat::Xls:
        return compoundFile(u"Workbook"_s, biff8WorkbookStream(table));
    }
    Q_UNREACHABLE();
}

} // namespace

QString exportExtension(TGridExportFormat format)
{
    switch (format) {
    case TGridExportFormat::Text:
        return u"txt"_s;
    case TGridExportFormat::Csv:
        return u"csv"_s;
    case TGridExportFormat::Html:
        return u"htm"_s;
    case TGridExportFormat::Rtf:
        return u"rtf"_s;
    case TGridExportFormat::Xls:
        return u"xls"_s;
    }
    Q_UNREACHABLE();
}

QString exportFileName(const QString &chosen, const QString &extension)
{
    // Only the last three characters are compared, which works because every extension
    // exportExtension gives is three letters long.
    if (chosen.right(3).compare(extension, Qt::CaseInsensitive) == 0)
        return chosen;
    return chosen + u'.' + extension;
}

void writeGridExport(const TGridTable &table, const QString &fileName, TGridExportFormat format)
{
    auto failure = [&fileName](const QString &reason) {
        return VelmarError(u"Cannot write the file \"%1\": %2"_s.arg(fileName, reason));
    };
    QByteArray bytes;
    // Encoding runs before the file is opened, so a table that does not fit the format never
    // touches the disk. Its error is rethrown with the file name added.
    try {
        bytes = encode(table, fileName, format);
    } catch (const VelmarError &error) {
        throw failure(error.message());
    }
    QSaveFile file(fileName);
    // A short write also counts as a failure. Without commit, QSaveFile discards its temporary
    // file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw failure(file.errorString());
}
