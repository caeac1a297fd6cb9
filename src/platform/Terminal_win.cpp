#include "Terminal.h"

#include <io.h>
#include <windows.h>

namespace {

HANDLE console_of(std::FILE *stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

} // namespace

bool is_redrawable_terminal(std::FILE *stream)
{
    if (!_isatty(_fileno(stream)))
        return false;
    const HANDLE console = console_of(stream);
    DWORD mode = 0;
    if (!GetConsoleMode(console, &mode))
        return false;
    return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

int terminal_columns(std::FILE *stream)
{
    // The visible window, not the screen buffer, which may be far wider.
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console_of(stream), &info))
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}
