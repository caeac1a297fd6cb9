#include "FileInside.h"

#include "FileInside_p.h"
#include "LongPath_p.h"
#include "Sha256.h"

#include <QStringList>

#include <vector>

#include <windows.h>

// Windows opens by path, not from a folder's handle; but a folder held open without letting
// others delete it cannot be renamed, removed or replaced by a junction until it is let go.
// Holding every folder on the way so, from the installation's folder down, keeps the path
// leading where it led when each was found to be no junction.
struct FileInside::Handles
{
    State state = State::Missing;
    QString why;
    std::vector<HANDLE> way; // the folders on the way, held
    HANDLE file = INVALID_HANDLE_VALUE;
    std::wstring path;
    qint64 size = 0;

    ~Handles()
    {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        for (const HANDLE folder : way)
            CloseHandle(folder);
    }

    // Opens `name` without following a reparse point, as `access` asks and sharing all but its
    // removal; its attributes go to `attributes`.
    static HANDLE open(const std::wstring &name, DWORD access, DWORD share, DWORD *attributes)
    {
        const HANDLE handle = CreateFileW(name.c_str(), access, share, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT
                                              | FILE_FLAG_SEQUENTIAL_SCAN,
                                          nullptr);
        BY_HANDLE_FILE_INFORMATION information = {};
        if (handle != INVALID_HANDLE_VALUE && !GetFileInformationByHandle(handle, &information)) {
            const DWORD error = GetLastError();
            CloseHandle(handle);
            SetLastError(error);
            return INVALID_HANDLE_VALUE;
        }
        *attributes = information.dwFileAttributes;
        return handle;
    }

    bool open_way(const QString &folder, const QStringList &steps)
    {
        path = long_path(folder);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            DWORD attributes = 0;
            const HANDLE held = open(path, FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes);
            if (held == INVALID_HANDLE_VALUE) {
                const DWORD error = GetLastError();
                if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
                    state = State::Unreachable;
                    why = qt_error_string(int(error));
                }
                return false;
            }
            way.push_back(held);
            // The installation's own folder may be reached as its owner chose; below it, no
            // junction or link is gone through.
            if (i > 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                state = State::Unreachable;
                why = file_inside_through_link();
                return false;
            }
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
                return false; // a file where a folder was: nothing has the name asked for
            path += L'\\' + steps[i].toStdWString();
        }
        return true;
    }

    void open_entry()
    {
        DWORD attributes = 0;
        file =
            open(path, GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, &attributes);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
                state = State::InUse;
                why = QStringLiteral("it is in use by another program");
            } else if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
                state = State::Unreachable;
                why = qt_error_string(int(error));
            }
            return;
        }
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            state = State::Link;
        } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            state = State::Other;
        } else {
            state = State::File;
            LARGE_INTEGER bytes = {};
            GetFileSizeEx(file, &bytes);
            size = bytes.QuadPart;
        }
    }

    // Windows removes the file or link as the handle closes; a read-only one only once it is
    // no longer marked so.
    bool remove_opened()
    {
        FILE_BASIC_INFO basic = {};
        if (GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)
            && (basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
            basic.FileAttributes &= ~DWORD(FILE_ATTRIBUTE_READONLY);
            SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
        }
        FILE_DISPOSITION_INFO disposition = {TRUE};
        if (!SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                        sizeof disposition))
            return false;
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
        return true;
    }
};

FileInside::FileInside(const QString &folder, const QString &relative)
    : m(std::make_unique<Handles>())
{
    const QStringList steps = relative.split(u'/');
    if (m->open_way(folder, steps))
        m->open_entry();
}

FileInside::~FileInside() = default;

FileInside::State FileInside::state() const
{
    return m->state;
}

QString FileInside::why() const
{
    return m->why;
}

qint64 FileInside::size() const
{
    return m->state == State::File ? m->size : 0;
}

QByteArray FileInside::sha256()
{
    if (m->state != State::File)
        return QByteArray();
    Sha256 hash;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(m->file, buffer.data(), DWORD(buffer.size()), &got, nullptr)) {
            m->why = qt_error_string(int(GetLastError()));
            return QByteArray();
        }
        if (got == 0)
            return hash.result();
        hash.addData(QByteArrayView(buffer).first(qsizetype(got)));
    }
}

FileRemoval FileInside::remove(QString *why)
{
    const auto failed = [why](const QString &reason) {
        if (why)
            *why = reason;
        return FileRemoval::Failed;
    };
    switch (m->state) {
    case State::File:
    case State::Link:
        if (m->remove_opened())
            return FileRemoval::Removed;
        break;
    case State::InUse:
        break;
    case State::Missing:
        return failed(qt_error_string(ERROR_FILE_NOT_FOUND));
    case State::Other:
        return failed(QStringLiteral("it is not a file"));
    case State::Unreachable:
        return failed(m->why);
    }
    // A program that runs, or holds the file open without letting others remove it: Windows
    // removes it before anything can open it again, as it next starts.
    const DWORD error = m->state == State::InUse ? ERROR_SHARING_VIOLATION : GetLastError();
    if ((error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED
         || error == ERROR_LOCK_VIOLATION)
        && MoveFileExW(m->path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        return FileRemoval::AtRestart;
    return failed(qt_error_string(int(error)));
}
