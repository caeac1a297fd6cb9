/*
 * Sorts the service's failures for callers that decide whether to ask again: a SOAP fault's code
 * and its resolved namespace set lasting(), and a bare HTTP status sets passing().
 */
#include "ServiceFault.h"

#include "SoapEnvelope.h"

namespace {

// The codes of the SOAP envelope namespace that blame the message, and the refinements of
// each ("Client.Authentication").
bool blamesTheRequest(const QString &code, const QString &codeNamespace)
{
    if (codeNamespace != SoapEnvelope::Namespace)
        return false;
    // With no prefix, indexOf gives -1 and the whole code is kept: "soap:Client.Authentication"
    // becomes "Client.Authentication" and then kind "Client", while an empty code gives an empty
    // kind and false.
    const QStringView name = QStringView(code).sliced(code.indexOf(u':') + 1);
    const qsizetype dot = name.indexOf(u'.');
    const QStringView kind = dot < 0 ? name : name.first(dot);
    return kind == u"Client" || kind == u"VersionMismatch" || kind == u"MustUnderstand";
}

} // namespace

ServiceFault::ServiceFault(QString code, const QString &codeNamespace, QString message)
    : VelmarError(std::move(message))
    , m_code(std::move(code))
    , m_lasting(blamesTheRequest(m_code, codeNamespace))
{
}

ServiceStatus::ServiceStatus(int status, QString message)
    : VelmarError(std::move(message))
    , m_status(status)
{
}

bool ServiceStatus::passing() const
{
    // Statuses outside this list, 404 or 401 for instance, count as not passing.
    return m_status == 408 || m_status == 429 || m_status == 500 || m_status == 502
           || m_status == 503 || m_status == 504;
}
