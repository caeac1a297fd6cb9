#pragma once

#include <QString>

#include <cstdio>

// Whether `stream` is an interactive terminal that redraws a line in place ("\r" and the
// erase-to-end-of-line sequence). On Windows this also switches the console to understand
// such sequences.
bool is_redrawable_terminal(std::FILE *stream);

// The width in columns of the terminal `stream` writes to, as it is now (a window can be
// resized at any time); 0 when `stream` is no terminal or the terminal does not say.
int terminal_columns(std::FILE *stream);

// Writes `text` to `stream` as what it goes to reads it: UTF-8 bytes through the C stream for a
// pipe or a file, as the stream buffers them, and on Windows characters for a console, which
// would otherwise read the bytes in its own code page.
void write_text(std::FILE *stream, const QString &text);
