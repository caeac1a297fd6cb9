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

void write_text(std::FILE *stream, const QString &text)
{
    // _isatty only reads the C runtime's own flag, which spares a pipe or a file (a log of
    // thousands of lines) a system call for each line; GetConsoleMode tells a console from
    // another character device such as NUL.
    const HANDLE console = console_of(stream);
    DWORD mode = 0;
    if (!_isatty(_fileno(stream)) || !GetConsoleMode(console, &mode)) {
        const QByteArray bytes = text.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
        return;
    }
    // Characters rather than switching the console's code page to UTF-8: nothing to restore
    // for the shell that shares the console, however the program ends. What the C stream
    // still holds was written before this text.
    std::fflush(stream);
    DWORD written = 0;
    WriteConsoleW(console, reinterpret_cast<const wchar_t *>(text.utf16()), DWORD(text.size()),
                  &written, nullptr);
}
