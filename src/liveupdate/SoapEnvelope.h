#pragma once

#include "SoapXml.h"

#include <QByteArray>
#include <QString>

#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

// The SOAP 1.1 envelope of the document/literal convention used by the live-update service:
// the body holds one element named after the operation (request) or after the operation plus
// "Response" (reply), in the service namespace; a failure comes back as a soap:Fault.
namespace SoapEnvelope {

using BodyWriter = std::function<void(SoapWriter &)>;

inline const QString Namespace = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// The SOAPAction header of an operation: the namespace followed by the operation name, quoted.
QByteArray soapAction(const QString &serviceNamespace, const QString &operation);

// A request: <operation xmlns=namespace> with the parameters `writeParameters` writes.
QByteArray request(const QString &serviceNamespace, const QString &operation,
                   const BodyWriter &writeParameters);

// A request of one operation with simple parameters, made again and again with other values:
// the envelope is written once, and each request only puts its values in, each escaped as the
// XML writer escapes text. A get_stream request per file of a tree of thousands costs the
// writer's work thousands of times otherwise.
class RequestTemplate
{
public:
    RequestTemplate(const QString &serviceNamespace, const QString &operation,
                    const QStringList &parameters);

    // The request with these values, in the parameters' order, byte for byte as request()
    // writes it with SoapWriter::text; none for a value with characters the writer treats
    // otherwise (control characters, lone surrogates), which the caller writes with request().
    std::optional<QByteArray> fill(std::initializer_list<QStringView> values) const;

private:
    std::vector<QByteArray> m_pieces; // around the values: one more than there are values
};

// A reply: <operationResponse> with the result elements `writeResult` writes.
QByteArray response(const QString &serviceNamespace, const QString &operation,
                    const BodyWriter &writeResult);

// A reply whose one result element holds a text that the caller sends itself (a large
// base64 payload that is never held whole): the bytes before and after that text.
struct Frame
{
    QByteArray prefix;
    QByteArray suffix;
};
Frame responseFrame(const QString &serviceNamespace, const QString &operation,
                    const QString &resultElement);

// A fault reply with this code ("soap:Client", "soap:Server") and text.
QByteArray fault(const QString &faultCode, const QString &faultString);

// Whether a reply document is a SOAP fault.
bool isFault(const XmlElement &document);

// The operation element of a reply document. Raises ServiceFault with the fault's text for a
// SOAP fault, and VelmarError with a message naming what is wrong for anything but the
// expected reply.
const XmlElement &responseElement(const XmlElement &document, const QString &serviceNamespace,
                                  const QString &operation);

// The operation element of a request document (for the server side), checked to be in the
// service namespace; raises VelmarError when the document is no such request.
const XmlElement &requestElement(const XmlElement &document, const QString &serviceNamespace);

} // namespace SoapEnvelope
