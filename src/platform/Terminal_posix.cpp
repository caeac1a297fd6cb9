#include "Terminal.h"

#include <cstdlib>
#include <cstring>

#include <unistd.h>

bool is_redrawable_terminal(std::FILE *stream)
{
    if (isatty(fileno(stream)) != 1)
        return false;
    const char *term = std::getenv("TERM");
    return term && std::strcmp(term, "dumb") != 0;
}
