#include "TargetFile.h"

#include "platform/FileRename.h"
#include "platform/FileWriteback.h"
#include "platform/StateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

std::atomic<qint64> SpaceLeft = -1; // negative: as much as the disk has

const QString AppearedMessage =
    QStringLiteral("another file of that name appeared in its new folder");

// A dangling link counts as there.
bool exists(const QString &path)
{
    // Asked in this order, both answers come from one look at the name.
    const QFileInfo file(path);
    return file.isSymLink() || file.exists();
}

} // namespace

TargetFile::TargetFile(QString target, bool in_new_folder)
    : m_target(std::move(target))
    , m_in_new_folder(in_new_folder)
{
}

TargetFile::~TargetFile()
{
    if (m_file && !m_committed && !m_keep_partial) {
        m_file->close();
        QFile::remove(m_path);
    }
}

bool TargetFile::open(Writing writing)
{
    if (writing == Writing::InPlace) {
        Q_ASSERT(m_in_new_folder);
        // Never over anything that appeared at the name, a link included.
        auto file = std::make_unique<QFile>(m_target);
        if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            m_error = exists(m_target) ? AppearedMessage : file->errorString();
            return false;
        }
        m_file = std::move(file);
        m_path = m_target;
        m_in_place = true;
        return true;
    }
    m_replacing = !m_in_new_folder && exists(m_target);
    // A name of its own beside the target, created like any new file (the permissions new
    // files get here), so that what a run that died left behind is in nobody's way.
    const QString folder = QFileInfo(m_target).path() + u'/';
    for (int attempt = 0; attempt < 8; ++attempt) {
        auto file =
            std::make_unique<QFile>(folder + QStringLiteral(".velmar-")
                                    + QString::number(QRandomGenerator::global()->generate64(), 36)
                                    + QStringLiteral(".part"));
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            m_path = file->fileName();
            m_file = std::move(file);
            return true;
        }
        if (!file->exists()) {
            m_error = file->errorString();
            return false;
        }
    }
    m_error = QStringLiteral("no free name for a temporary file beside it");
    return false;
}

bool TargetFile::resume(const QString &part, qint64 bytes)
{
    // Only the run's own partial file: one that a link, or a second name of a file elsewhere,
    // stands for is not cut and written through.
    auto file = std::make_unique<QFile>();
    QString why;
    if (open_state_file(*file, part, StateFileAccess::Update, &why) != StateFileOpen::Opened) {
        m_error = why;
        return false;
    }
    if (!file->resize(bytes) || !file->seek(bytes)) {
        m_error = file->errorString();
        return false;
    }
    m_file = std::move(file);
    m_path = part;
    // An update may have left the file it is to become in place: then it is replaced, synced.
    m_replacing = !m_in_new_folder && exists(m_target);
    return true;
}

QString TargetFile::part_path() const
{
    return m_file && !m_in_place ? m_path : QString();
}

QFileDevice &TargetFile::device()
{
    Q_ASSERT(m_file);
    return *m_file;
}

bool TargetFile::write(QByteArrayView bytes)
{
    bool full = false;
    for (qint64 left = SpaceLeft; left >= 0;) {
        const qint64 taken = std::min<qint64>(left, bytes.size());
        if (SpaceLeft.compare_exchange_weak(left, left - taken)) {
            full = taken < bytes.size();
            bytes = bytes.first(taken);
            break;
        }
    }
    // A write that the system takes only in part says nothing of why; the next one, of the
    // rest, fails with the reason.
    while (!bytes.isEmpty()) {
        const qint64 written = m_file->write(bytes.data(), bytes.size());
        if (written <= 0) {
            m_error = m_file->errorString();
            return false;
        }
        bytes = bytes.sliced(written);
    }
    if (full)
        m_error = QString::fromLocal8Bit(std::strerror(ENOSPC));
    return !full;
}

void TargetFile::set_space_left(qint64 bytes)
{
    SpaceLeft = bytes;
}

qint64 TargetFile::space_left()
{
    return SpaceLeft;
}

// Brings what was written to the system, or to the disk when `sync`, and closes the file.
bool TargetFile::close(bool sync)
{
    if (sync) {
        m_error = sync_to_disk(*m_file);
        if (!m_error.isEmpty())
            return false;
    } else if (!m_file->flush()) {
        m_error = m_file->errorString();
        return false;
    }
    m_file->close();
    return true;
}

bool TargetFile::finish()
{
    Q_ASSERT(!m_in_place);
    // The file is the caller's now: it stays when this goes.
    m_committed = close(m_sync);
    return m_committed;
}

QString TargetFile::put_in_place(const QString &part, const QString &target)
{
    return exists(target) ? rename_replacing(part, target) : rename_no_replace(part, target);
}

bool TargetFile::commit()
{
    if (!close(m_replacing || m_sync))
        return false;
    if (m_in_place) {
        m_committed = true;
        return true;
    }
    // Never over a file that appeared since open(); over the one that was there, in one step.
    m_error =
        m_replacing ? rename_replacing(m_path, m_target) : rename_no_replace(m_path, m_target);
    m_committed = m_error.isEmpty();
    return m_committed;
}

QString TargetFile::errorString() const
{
    if (!m_error.isEmpty())
        return m_error;
    return m_file ? m_file->errorString() : QString();
}
