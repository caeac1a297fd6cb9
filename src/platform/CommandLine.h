#pragma once

#include <QStringList>
#include <QStringView>

// Splits a Windows parameter text into arguments the way the C runtime of a Windows program
// does: blanks (space, tab) separate arguments outside double quotes; a quote opens or closes
// a quoted part; inside one, two quotes give a literal quote; 2n backslashes before a quote
// give n backslashes and the quote keeps its meaning, 2n+1 give n backslashes and a literal
// quote; other backslashes are literal; an unclosed quoted part runs to the end.
//
// Other systems start programs with such a list, never through a shell, so a parameter text
// written for Windows reaches the program as the same arguments.
QStringList split_command_line(QStringView text);

// The parameter text split_command_line() splits into exactly `arguments`: each argument is
// quoted where it is empty or holds a blank or a quote, and backslashes are doubled only where
// a quote follows them.
QString join_command_line(const QStringList &arguments);
