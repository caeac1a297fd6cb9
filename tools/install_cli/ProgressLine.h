#pragma once

#include <QString>
#include <QStringList>

// The progress line of a terminal in `columns` less one: a character in the last column moves
// some terminals to the next line, and every redraw would then leave a line behind. A bar, the
// overall percentage, then the status, whose parts come in the order they are shown, the ones
// that matter most last: what has no room goes from the front (the megabytes first, then the
// rate, then the time left) before the bar shrinks below its full width. Then the file's line,
// and beside it the file's percentage when the whole line has room; a file's line too long for
// its room is cut in the middle. The bar shrinks below half its width only when nothing else is
// left.
QString progress_line(int columns, qint64 overall, qint64 file, const QStringList &status,
                      const QString &fileLine);
