#include "TargetFile.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

TargetFile::TargetFile(QString target)
    : m_target(std::move(target))
{
}

TargetFile::~TargetFile() = default;

bool TargetFile::open()
{
    // A dangling link counts as there: what it names is not written through it unsynced.
    const QFileInfo existing(m_target);
    if (existing.exists() || existing.isSymLink()) {
        m_replacing = std::make_unique<QSaveFile>(m_target);
        return m_replacing->open(QIODevice::WriteOnly);
    }
    m_creating = std::make_unique<QTemporaryFile>(m_target + QStringLiteral(".XXXXXX"));
    return m_creating->open();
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
    if (QFileInfo(m_target).exists() || QFileInfo(m_target).isSymLink()) {
        m_error = QStringLiteral("another file of that name appeared while it was downloaded");
        return false;
    }
    if (!m_creating->rename(m_target))
        return false;
    // Under its new name it is no longer the temporary file's to remove.
    m_creating->setAutoRemove(false);
    return true;
}

QString TargetFile::errorString() const
{
    if (!m_error.isEmpty())
        return m_error;
    if (m_replacing)
        return m_replacing->errorString();
    return m_creating ? m_creating->errorString() : QString();
}
