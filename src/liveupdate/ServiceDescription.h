#pragma once

#include <QByteArray>
#include <QString>

// The service description (WSDL) of the live-update contract, "liveUpdate.wsdl", which is
// compiled into the library.
namespace ServiceDescription {

// The contract for a service in `serviceNamespace` at the endpoint `address`: the file with
// its namespace and soap:address replaced.
QByteArray document(const QString &serviceNamespace, const QString &address);

// The soap:address of port `port` of service `service` in a service description. Raises
// VelmarError when the document is no such description or the address is not http(s).
QString endpoint(const QByteArray &description,
                 const QString &service = QStringLiteral("liveUpdate"),
                 const QString &port = QStringLiteral("liveUpdateSoap"));

} // namespace ServiceDescription
