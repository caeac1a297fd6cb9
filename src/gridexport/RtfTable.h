#pragma once

#include <QByteArray>

struct TGridTable;

// The grid as a rich text document holding one table with the grid's column widths and bold
// titles in a header row that repeats on every page. The document is plain ASCII: every other
// character is written as a \uN escape of its UTF-16 code unit followed by "?", which readers
// without Unicode show instead.
QByteArray rtfDocument(const TGridTable &table);
