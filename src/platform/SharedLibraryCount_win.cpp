#include "SharedLibraryCount.h"

#include "MachineRegistry_win_p.h"
#include "VelmarError.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <climits>

namespace {

const QString SharedDllsPath =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs");

// The value's name: the path as Windows writes it.
QString value_name(const QString &path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

void check(LSTATUS status, const QString &name)
{
    if (status != ERROR_SUCCESS)
        throw VelmarError(QStringLiteral("Cannot count the programs that share the file \"%1\": %2")
                              .arg(name, qt_error_string(int(status))));
}

// The file's count; a file without one has none.
DWORD count_of(const MachineRegistry::Key &key, const QString &name)
{
    DWORD count = 0;
    const LSTATUS status = MachineRegistry::read_dword(key, name, count);
    if (status == ERROR_FILE_NOT_FOUND)
        return 0;
    check(status, name);
    // A count past what an int holds was not made by counting.
    return std::min<DWORD>(count, INT_MAX - 1);
}

// Holds, for as long as it lives, the machine-wide mutex that the installers of the suite take
// around a count's read and write, so that two running at once never write back the same count.
class CountMutex
{
public:
    explicit CountMutex(const QString &name)
        : m_mutex(CreateMutexW(nullptr, FALSE, L"Global\\VelmarSharedDllsCount"))
    {
        if (!m_mutex)
            check(LSTATUS(GetLastError()), name);
        // One that died holding it leaves it abandoned, and the count as it left it.
        const DWORD waited = WaitForSingleObject(m_mutex, 60 * 1000);
        if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
            CloseHandle(m_mutex);
            check(waited == WAIT_TIMEOUT ? ERROR_TIMEOUT : LSTATUS(GetLastError()), name);
        }
    }
    ~CountMutex()
    {
        ReleaseMutex(m_mutex);
        CloseHandle(m_mutex);
    }
    CountMutex(const CountMutex &) = delete;
    CountMutex &operator=(const CountMutex &) = delete;

private:
    HANDLE m_mutex;
};

} // namespace

// The system offers no counting in one step: a count is read and written back, as every
// installer does it, under the suite's own mutex.
int count_shared_library_up(const QString &path)
{
    const QString name = value_name(path);
    const CountMutex counting(name);
    MachineRegistry::Key key;
    check(MachineRegistry::create(SharedDllsPath, KEY_QUERY_VALUE | KEY_SET_VALUE, key), name);
    const DWORD count = count_of(key, name) + 1;
    check(MachineRegistry::write_dword(key, name, count), name);
    return int(count);
}

int count_shared_library_down(const QString &path)
{
    const QString name = value_name(path);
    const CountMutex counting(name);
    MachineRegistry::Key key;
    const LSTATUS opened =
        MachineRegistry::open(SharedDllsPath, KEY_QUERY_VALUE | KEY_SET_VALUE, key);
    if (opened == ERROR_FILE_NOT_FOUND)
        return 0;
    check(opened, name);
    const DWORD count = count_of(key, name);
    if (count <= 1) {
        check(MachineRegistry::remove_value(key, name), name);
        return 0;
    }
    check(MachineRegistry::write_dword(key, name, count - 1), name);
    return int(count - 1);
}
