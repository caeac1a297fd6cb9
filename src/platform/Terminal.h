#pragma once

#include <cstdio>

// Whether `stream` is an interactive terminal that redraws a line in place ("\r" and the
// erase-to-end-of-line sequence). On Windows this also switches the console to understand
// such sequences.
bool is_redrawable_terminal(std::FILE *stream);
