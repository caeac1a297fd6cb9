#include "ProfileIni.h"

#include "IniDocument.h"
#include "VelmarError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <windows.h>

#include <vector>

// The system's own profile functions read and write UTF-16LE files with BOM; they keep the file
// cached, so reading or writing many keys of one file does not re-read it per key. They read
// any other file in the ANSI code page (a UTF-8 file comes back garbled), so files in the other
// encodings the suite's files come in are read and written by IniDocument, as elsewhere.
struct ProfileIni::Private
{
    QString fileName;
    std::unique_ptr<IniDocument> document; // null: the system functions handle the file
};

namespace {
const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
}

// Without a BOM the profile functions create an ANSI file and lose every letter outside the
// code page; with one they keep the file UTF-16LE.
void startWithBom(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (info.exists() && info.size() > 0)
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write("\xFF\xFE", 2) != 2)
        throw VelmarError(QStringLiteral("Cannot write the file \"%1\": %2")
                              .arg(fileName, file.errorString()));
}
} // namespace

ProfileIni::ProfileIni(const QString &fileName)
    : d(std::make_unique<Private>())
{
    d->fileName = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
    // Reading the file here also refuses what the system functions must never be pointed at:
    // a device, a pipe or a folder in its place, or a file past the size bound. They end lines
    // at CR, LF and CR LF alike, as IniDocument does.
    if (IniDocument::encodingOf(d->fileName) != IniDocument::Encoding::Utf16LE)
        d->document = std::make_unique<IniDocument>(d->fileName);
}

ProfileIni::~ProfileIni() = default;

const QString &ProfileIni::fileName() const
{
    return d->fileName;
}

std::optional<QString> ProfileIni::find(const QString &section, const QString &key) const
{
    if (d->document)
        return d->document->find(section, key);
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
    if (d->document) {
        d->document->write(section, key, value);
        return;
    }
    startWithBom(d->fileName);
    if (!WritePrivateProfileStringW(wide(section), wide(key), wide(value), wide(d->fileName)))
        throw VelmarError(QStringLiteral("Cannot write the file \"%1\" (error %2)")
                              .arg(d->fileName)
                              .arg(GetLastError()));
}

void ProfileIni::save()
{
    if (d->document) {
        d->document->save();
        return;
    }
    // Flushes the system's cache of the file.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, wide(d->fileName));
}
