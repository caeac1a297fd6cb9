/*
 * Appends timestamped one-line entries to the log file under a mutex, remembering why the latest
 * write failed.
 */
#include "InstallLog.h"

#include "platform/VelmarError.h"

#include <QDateTime>

InstallLog::InstallLog(const QString &fileName)
    : m_file(fileName)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        throw VelmarError(QStringLiteral("The log file \"%1\" cannot be opened: %2")
                              .arg(fileName, m_file.errorString()));
    }
}

void InstallLog::write(const QString &line)
{
    QDateTime now = QDateTime::currentDateTime();
    // Fixing the offset makes ISODateWithMs end in an offset such as "+02:00".
    now.setOffsetFromUtc(now.offsetFromUtc()); // so that the time names its offset
    QString text = line;
    // "\r\n" goes first so that a Windows break becomes one space, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    const QByteArray bytes = (now.toString(Qt::ISODateWithMs) + u' ' + text + u'\n').toUtf8();

    // The text is built before the lock, which guards only the write and the error, so lines from
    // different threads never interleave.
    QMutexLocker lock(&m_mutex);
    // A success clears the error, so error() reflects only the latest line.
    if (m_file.write(bytes) == bytes.size() && m_file.flush())
        m_error.clear();
    else
        m_error = QStringLiteral("The log file \"%1\" cannot be written: %2")
                      .arg(m_file.fileName(), m_file.errorString());
}

QString InstallLog::error() const
{
    QMutexLocker lock(&m_mutex);
    return m_error;
}
