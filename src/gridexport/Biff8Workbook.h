#pragma once

#include <QByteArray>

struct TGridTable;

// The grid as the "Workbook" stream of an Excel 97-2003 (BIFF8) workbook with one worksheet:
// the titles in bold in the first row, the cells below, the grid's column widths, texts kept
// as UTF-16 in the shared string table. The stream is padded to the size a compound file
// keeps in regular sectors.
//
// Throws VelmarError when the table does not fit a BIFF8 worksheet (65,536 rows, 256
// columns, 32,767 characters in a cell).
QByteArray biff8WorkbookStream(const TGridTable &table);
