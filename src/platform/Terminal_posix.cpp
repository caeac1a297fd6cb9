/*
 * Reports whether a stream is a terminal that can be redrawn in place (a tty whose TERM is set and
 * is not "dumb"), its width in columns, and writes text to it as raw UTF-8.
 */
#include "Terminal.h"

#include <cstdlib>
#include <cstring>

#include <sys/ioctl.h>
#include <unistd.h>

bool is_redrawable_terminal(std::FILE *stream)
{
    if (isatty(fileno(stream)) != 1)
        return false;
    const char *term = std::getenv("TERM");
    return term && std::strcmp(term, "dumb") != 0;
}

int terminal_columns(std::FILE *stream)
{
    winsize size{};
    // An ioctl failure, as on a pipe or a file, gives 0 columns, which stands for an unknown
    // width.
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

void write_text(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}
