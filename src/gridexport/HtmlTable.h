#pragma once

#include <QByteArray>
#include <QString>

struct TGridTable;

// The grid as an HTML page in UTF-8 holding one table: the titles as header cells, then one
// row per grid row. Texts are escaped; a line break inside a cell becomes <br>, which
// spreadsheet programs opening the page keep inside the cell.
QByteArray htmlDocument(const TGridTable &table, const QString &pageTitle);
