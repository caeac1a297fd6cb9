#pragma once

#include <QString>

// Says `message` on standard error after the program's name, as every message of the
// unattended installer that is no result is said.
void print_error(const QString &message);
