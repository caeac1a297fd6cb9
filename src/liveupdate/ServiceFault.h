#pragma once

#include "platform/VelmarError.h"

// A SOAP fault the service answered with. Its code tells whether asking again can help: a
// Client fault (and VersionMismatch and MustUnderstand) blames the request itself, a file that
// does not exist for one, and the same request gets the same answer; a Server fault blames the
// service, and may not come again.
class ServiceFault : public VelmarError
{
public:
    // `code` is the faultcode as the reply wrote it, `codeNamespace` the namespace its prefix
    // stands for there.
    ServiceFault(QString code, const QString &codeNamespace, QString message);

    // The faultcode as the reply wrote it ("soap:Client"); empty when it had none.
    const QString &code() const { return m_code; }
    // Asking again gets the same fault.
    bool lasting() const { return m_lasting; }

private:
    QString m_code;
    bool m_lasting;
};

// An HTTP error status the service answered with, without a fault to explain it. Some say the
// service is busy or on its way back (408, 429, 500, 502, 503, 504): asking again later can help.
class ServiceStatus : public VelmarError
{
public:
    ServiceStatus(int status, QString message);

    int status() const { return m_status; }
    bool passing() const;

private:
    int m_status;
};
