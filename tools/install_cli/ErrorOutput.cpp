/*
 * Writes an error line to standard error after the program's name.
 */
#include "ErrorOutput.h"

#include "platform/Terminal.h"

#include <cstdio>

void print_error(const QString &message)
{
    write_text(stderr, QStringLiteral("velmar_install_cli: ") + message + u'\n');
}
