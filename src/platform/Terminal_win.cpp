#include "Terminal.h"

#include <io.h>
#include <windows.h>

bool is_redrawable_terminal(std::FILE *stream)
{
    const int descriptor = _fileno(stream);
    if (!_isatty(descriptor))
        return false;
    const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    DWORD mode = 0;
    if (!GetConsoleMode(console, &mode))
        return false;
    return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}
