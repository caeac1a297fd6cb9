#pragma once

#include "platform/VelmarError.h"

#include <QByteArray>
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
