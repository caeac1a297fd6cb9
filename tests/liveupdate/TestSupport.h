#pragma once

#include "platform/VelmarError.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <functional>

// Small helpers shared by the live-update tests.
namespace TestSupport {

// The message of the VelmarError `action` raises, or an empty string when it succeeds.
inline QString failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const VelmarError &error) {
        return error.message();
    }
    return QString();
}

// Copies the folder `from` with all it holds, hidden entries too, into `to` (made if need be).
// Returns what could not be copied, or an empty string.
inline QString copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return QStringLiteral("cannot create %1").arg(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString target = to + u'/' + QDir(from).relativeFilePath(entry.filePath());
        if (entry.isDir() ? !QDir().mkpath(target) : !QFile::copy(entry.filePath(), target))
            return QStringLiteral("cannot copy %1 to %2").arg(entry.filePath(), target);
    }
    return QString();
}

// Bytes that tell their position (so a chunk from a wrong offset shows); also what the gSOAP
// test service streams.
inline QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7) ^ (i >> 9));
    return bytes;
}

// A reply envelope as an .asmx service writes it, around `content` (the SOAP body's child).
inline QByteArray soapEnvelope(const QByteArray &content)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>"
           + content + "</soap:Body></soap:Envelope>";
}

} // namespace TestSupport
