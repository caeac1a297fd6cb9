/*
 * Keeps the install log as a file opened for appending, where each write() turns one step into a
 * timestamped UTF-8 line flushed at once. open_window_log() sets a large default log aside before
 * opening it. write() records its last failure for error() instead of raising.
 */
#include "InstallLog.h"

#include "platform/FileRename.h"
#include "platform/StateFile.h"
#include "platform/VelmarError.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

InstallLog::InstallLog(const QString &fileName)
    : m_name(QDir::toNativeSeparators(fileName))
{
    QString why;
    switch (open_state_file_appending(m_file, fileName, &why)) {
    case StateFileOpen::Opened:
        break;
    case StateFileOpen::NotOwn:
        throw VelmarError(QStringLiteral("The log file \"%1\" cannot be opened: %2 has its name.")
                              .arg(m_name, why));
    default:
        throw VelmarError(
            QStringLiteral("The log file \"%1\" cannot be opened: %2").arg(m_name, why));
    }
    // Lines end as the system's text files do.
    m_file.setTextModeEnabled(true);
}

QString InstallLog::window_log_file()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Velmar/velmar_install.log");
}

std::unique_ptr<InstallLog> InstallLog::open_window_log(const QString &fileName)
{
    const QFileInfo log(fileName);
    QDir().mkpath(log.path());
    // Looked at by its name, not through it: a link there is refused on opening anyway.
    if (log.isFile() && !log.isSymLink() && log.size() > MaxKeptSize) {
        // For velmar_install.log this gives velmar_install.old.log, and the rename replaces any
        // such file left earlier.
        const QString old = log.path() + u'/' + log.completeBaseName() + QStringLiteral(".old.")
                            + log.suffix();
        rename_replacing(fileName, old);
    }
    return std::make_unique<InstallLog>(fileName);
}

void InstallLog::write(const QString &line)
{
    QDateTime now = QDateTime::currentDateTime();
    // Fixing the offset to the current one makes Qt::ISODateWithMs end with it, such as +02:00,
    // instead of giving the local clock time alone.
    now.setOffsetFromUtc(now.offsetFromUtc()); // so that the time names its offset
    QString text = line;
    // A CRLF pair is replaced first, so it becomes one space and not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    const QByteArray bytes = (now.toString(Qt::ISODateWithMs) + u' ' + text + u'\n').toUtf8();

    // The line is built before locking; only the write and the flush are serialised, so lines from
    // different threads never interleave.
    QMutexLocker lock(&m_mutex);
    if (m_file.write(bytes) == bytes.size() && m_file.flush())
        m_error.clear();
    else
        m_error = QStringLiteral("The log file \"%1\" cannot be written: %2")
                      .arg(m_name, m_file.errorString());
}

QString InstallLog::error() const
{
    QMutexLocker lock(&m_mutex);
    return m_error;
}
