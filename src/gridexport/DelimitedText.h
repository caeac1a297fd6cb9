#pragma once

#include <QByteArray>

struct TGridTable;

// The grid as delimited text for spreadsheet programs and editors: the titles as the first
// row, then the cells, in UTF-8 with a byte order mark (without it spreadsheet programs read
// the Cyrillic texts in the system's 8-bit code page) and CRLF row ends.
//
// A cell that holds the separator, a double quote or a line break is enclosed in double
// quotes with its quotes doubled (RFC 4180), so it reads back as one cell.

// Cells separated by tabs.
QByteArray tabSeparatedText(const TGridTable &table);

// Cells separated by commas.
QByteArray commaSeparatedValues(const TGridTable &table);
