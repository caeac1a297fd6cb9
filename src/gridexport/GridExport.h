#pragma once

#include <QString>

struct TGridTable;

// The file formats the grid exports to.
enum class TGridExportFormat { Text, Csv, Html, Rtf, Xls };

// The extension a format's files carry: "txt", "csv", "htm", "rtf" or "xls".
QString exportExtension(TGridExportFormat format);

// The name an export is written under: the chosen name, with "." and the extension appended
// unless its last three characters already are the extension, in any letter case ("Listcsv"
// and "list.CSV" stay as they are for "csv"; "list.txt" becomes "list.txt.csv").
QString exportFileName(const QString &chosen, const QString &extension);

// Writes `table` to `fileName` in `format`. The file appears only complete: a failure leaves
// an existing file as it was and throws VelmarError with a message that names the file.
void writeGridExport(const TGridTable &table, const QString &fileName, TGridExportFormat format);
