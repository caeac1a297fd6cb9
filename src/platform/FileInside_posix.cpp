#include "FileInside.h"

#include "FileInside_p.h"
#include "Sha256.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString system_why(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

struct FileInside::Handles
{
    State state = State::Missing;
    QString why;
    int parent = -1;  // the folder that holds the entry
    int file = -1;    // the file, when it is one and could be opened
    QByteArray name;  // of the entry, in `parent`
    struct stat seen; // of the entry, as opened

    ~Handles()
    {
        if (file >= 0)
            ::close(file);
        if (parent >= 0)
            ::close(parent);
    }

    // Opens the folders on the way; false, with the state set, where one cannot be.
    bool open_way(const QString &folder, const QStringList &steps)
    {
        parent = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (parent < 0)
            return cannot_open(errno, false);
        for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
            const QByteArray step = QFile::encodeName(steps[i]);
            const int next =
                ::openat(parent, step.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0) {
                const int error = errno;
                // A link is refused as not a folder, or as a loop, as the system has it.
                struct stat step_seen;
                const bool link =
                    ::fstatat(parent, step.constData(), &step_seen, AT_SYMLINK_NOFOLLOW) == 0
                    && S_ISLNK(step_seen.st_mode);
                return cannot_open(error, link);
            }
            ::close(parent);
            parent = next;
        }
        return true;
    }

    bool cannot_open(int error, bool link)
    {
        if (link || error == ELOOP) {
            state = State::Unreachable;
            why = file_inside_through_link();
        } else if (error != ENOENT && error != ENOTDIR) {
            state = State::Unreachable;
            why = system_why(error);
        } // else a folder on the way is not there, nor then the file
        return false;
    }

    void open_entry()
    {
        if (::fstatat(parent, name.constData(), &seen, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                state = State::Unreachable;
                why = system_why(errno);
            }
            return;
        }
        if (S_ISLNK(seen.st_mode)) {
            state = State::Link;
            return;
        }
        if (!S_ISREG(seen.st_mode)) {
            state = State::Other;
            return;
        }
        state = State::File;
        // Without waiting on a pipe that a swap put in its place, and without following a link.
        file = ::openat(parent, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat opened;
        if (file < 0) {
            why = system_why(errno);
        } else if (::fstat(file, &opened) != 0 || opened.st_ino != seen.st_ino
                   || opened.st_dev != seen.st_dev) {
            why = QStringLiteral("it was replaced while it was being opened");
            ::close(file);
            file = -1;
        }
    }

    // Whether the name still holds the entry that was opened.
    bool still_there() const
    {
        struct stat now;
        return ::fstatat(parent, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0
               && now.st_ino == seen.st_ino && now.st_dev == seen.st_dev;
    }
};

FileInside::FileInside(const QString &folder, const QString &relative)
    : m(std::make_unique<Handles>())
{
    const QStringList steps = relative.split(u'/');
    m->name = QFile::encodeName(steps.last());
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
    return m->state == State::File ? qint64(m->seen.st_size) : 0;
}

QByteArray FileInside::sha256()
{
    if (m->file < 0)
        return QByteArray();
    Sha256 hash;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(m->file, buffer.data(), size_t(buffer.size()), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            m->why = system_why(errno);
            return QByteArray();
        }
        if (got == 0)
            return hash.result();
        hash.addData(QByteArrayView(buffer).first(got));
        at += got;
    }
}

FileRemoval FileInside::remove(QString *why)
{
    const auto failed = [why](const QString &reason) {
        if (why)
            *why = reason;
        return FileRemoval::Failed;
    };
    const bool removable = m->state == State::File || m->state == State::Link
                           || (m->state == State::Other && !S_ISDIR(m->seen.st_mode));
    if (!removable)
        return failed(m->state == State::Missing ? system_why(ENOENT)
                      : m->why.isEmpty()         ? QStringLiteral("it is not a file")
                                                 : m->why);
    // The name is removed from the folder that was opened, and only while it holds what was.
    if (!m->still_there())
        return failed(QStringLiteral("it was replaced while it was being removed"));
    if (::unlinkat(m->parent, m->name.constData(), 0) != 0)
        return failed(system_why(errno));
    return FileRemoval::Removed;
}
