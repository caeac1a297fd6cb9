#pragma once

#include "SoapXml.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QUrl;

// What a reply to a SOAP request over HTTP comes to: the response element of its operation, or
// the failure that the reply, or the HTTP status it came with, reports.
namespace SoapReply {

// The response element of `operation` in a reply that came with `status`; raises ServiceFault
// for a fault, whatever the status, ServiceStatus for an error status otherwise, and VelmarError
// for a malformed reply. `parsed`, when given, is the reply's tree, already read; it is taken
// from.
XmlElement interpret(const QByteArray &reply, int status, const QByteArray &reason,
                     const QUrl &endpoint, const QString &serviceNamespace,
                     const QString &operation, XmlElement *parsed = nullptr);

// The response element of a reply read into `document`, or of one that could not be read for
// `parseError`; as interpret().
XmlElement judge(const std::optional<XmlElement> &document, const QString &parseError, int status,
                 const QByteArray &reason, const QUrl &endpoint, const QString &serviceNamespace,
                 const QString &operation);

} // namespace SoapReply
