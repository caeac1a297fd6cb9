#include "ProfileIni.h"

#include "VelmarError.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <vector>

// On Windows the system's own profile functions do the work; they keep the file cached, so
// reading or writing many keys of one file does not re-read it per key.
struct ProfileIni::Private
{
    QString fileName;
};

namespace {
const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
}
} // namespace

ProfileIni::ProfileIni(const QString &fileName)
    : d(std::make_unique<Private>())
{
    d->fileName = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
}

ProfileIni::~ProfileIni() = default;

const QString &ProfileIni::fileName() const
{
    return d->fileName;
}

std::optional<QString> ProfileIni::find(const QString &section, const QString &key) const
{
    // Two different defaults tell a missing key from one whose value equals a default.
    wchar_t probe[2] = {};
    GetPrivateProfileStringW(wide(section), wide(key), L"\x1", probe, 2, wide(d->fileName));
    if (probe[0] == L'\x1') {
        GetPrivateProfileStringW(wide(section), wide(key), L"\x2", probe, 2, wide(d->fileName));
        if (probe[0] == L'\x2')
            return std::nullopt;
    }
    std::vector<wchar_t> buffer(MaxReadLength + 1);
    const DWORD length = GetPrivateProfileStringW(wide(section), wide(key), L"", buffer.data(),
                                                  DWORD(buffer.size()), wide(d->fileName));
    return QString::fromWCharArray(buffer.data(), int(length));
}

void ProfileIni::writeString(const QString &section, const QString &key, const QString &value)
{
    if (!WritePrivateProfileStringW(wide(section), wide(key), wide(value), wide(d->fileName)))
        throw VelmarError(QStringLiteral("Cannot write the file \"%1\" (error %2)")
                              .arg(d->fileName)
                              .arg(GetLastError()));
}

void ProfileIni::save()
{
    // Flushes the system's cache of the file.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, wide(d->fileName));
}
