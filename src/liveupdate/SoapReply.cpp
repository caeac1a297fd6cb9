/*
 * Turns an HTTP reply to a SOAP request into its response element or an exception. interpret()
 * parses the body unless the caller hands in a tree already read, keeping a parse failure as a
 * message instead of throwing it; judge() then decides in a fixed order: a fault first, then an
 * error status, then the parse failure, and last the shape of the envelope.
 */
#include "SoapReply.h"

#include "ServiceFault.h"
#include "SoapEnvelope.h"
#include "platform/VelmarError.h"

#include <QUrl>

namespace SoapReply {

namespace {

// Only 2xx counts as success; a 3xx status is reported as an error too.
bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

} // namespace

XmlElement interpret(const QByteArray &reply, int status, const QByteArray &reason,
                     const QUrl &endpoint, const QString &serviceNamespace,
                     const QString &operation, XmlElement *parsed)
{
    std::optional<XmlElement> document;
    QString parseError;
    if (parsed) {
        // The given tree is moved from, so the caller's copy must not be used afterwards.
        document = std::move(*parsed);
    } else {
        try {
            document = parseXmlDocument(reply, QStringLiteral("The reply"));
        } catch (const VelmarError &error) {
            // Kept instead of thrown, so that an error status with a body that is not XML, such as
            // an HTML page with 503, is reported as that status.
            parseError = error.message();
        }
    }
    return judge(document, parseError, status, reason, endpoint, serviceNamespace, operation);
}

XmlElement judge(const std::optional<XmlElement> &document, const QString &parseError, int status,
                 const QByteArray &reason, const QUrl &endpoint, const QString &serviceNamespace,
                 const QString &operation)
{
    // A fault explains itself whatever status came with it (.asmx services send 500, some
    // stacks 200); otherwise an error status says more than the body of an error page.
    if (document && SoapEnvelope::isFault(*document))
        SoapEnvelope::responseElement(*document, serviceNamespace, operation);
    if (!isSuccess(status)) {
        throw ServiceStatus(status,
                            QStringLiteral("The live-update service at %1 answered HTTP %2 %3.")
                                .arg(endpoint.toDisplayString(QUrl::RemoveUserInfo))
                                .arg(status)
                                .arg(QString::fromLatin1(reason)));
    }
    if (!document)
        throw VelmarError(parseError);
    return SoapEnvelope::responseElement(*document, serviceNamespace, operation);
}

} // namespace SoapReply
