#include "TargetFile.h"

#include "platform/RenameNoReplace.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

namespace {

// A dangling link counts as there: what it names is not written through it unsynced.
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
    if (m_creating && !m_committed && !m_keep_partial)
        m_creating->remove();
}

bool TargetFile::open()
{
    if (!m_in_new_folder && exists(m_target)) {
        m_replacing = std::make_unique<QSaveFile>(m_target);
        return m_replacing->open(QIODevice::WriteOnly);
    }
    // A name of its own beside the target, created like any new file (the permissions new
    // files get here), so that what a run that died left behind is in nobody's way.
    for (int attempt = 0; attempt < 8; ++attempt) {
        auto file = std::make_unique<QFile>(
            m_target + u'.' + QString::number(QRandomGenerator::global()->generate64(), 36)
            + QStringLiteral(".part"));
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            m_creating = std::move(file);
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
    auto file = std::make_unique<QFile>(part);
    if (!file->open(QIODevice::ReadWrite | QIODevice::ExistingOnly) || !file->resize(bytes)
        || !file->seek(bytes)) {
        m_error = file->errorString();
        return false;
    }
    m_creating = std::move(file);
    return true;
}

QString TargetFile::part_path() const
{
    return m_creating ? m_creating->fileName() : QString();
}

QFileDevice &TargetFile::device()
{
    Q_ASSERT(m_replacing || m_creating);
    if (m_replacing)
        return *m_replacing;
    return *m_creating;
}

bool TargetFile::commit()
{
    if (m_replacing)
        return m_replacing->commit();
    if (!m_creating->flush())
        return false;
    m_creating->close();
    // Never over a file: one that appeared since open() is kept.
    m_error = rename_no_replace(m_creating->fileName(), m_target);
    m_committed = m_error.isEmpty();
    return m_committed;
}

QString TargetFile::errorString() const
{
    if (!m_error.isEmpty())
        return m_error;
    if (m_replacing)
        return m_replacing->errorString();
    return m_creating ? m_creating->errorString() : QString();
}
