#pragma once

#include "MirrorTree.h"

#include <QList>
#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>

#include <chrono>
#include <optional>

class MirrorConnection;
struct HttpRequest;
struct XmlElement;

// The live-update service for one folder: get_install_files_information, get_stream and
// get_stream_length at EndpointPath, the service description at EndpointPath?wsdl, and a SOAP
// fault for every other operation of the contract.
//
// It holds at most `maxConnections` connections. When a new one comes at that bound, the
// connection that has waited longest without a request in progress makes room for it; when
// every connection is busy, the new one is answered 503 and closed.
class MirrorServer : public QTcpServer
{
public:
    struct Limits
    {
        std::chrono::milliseconds idleTimeout{std::chrono::seconds(60)};
        int maxConnections = 256;
    };

    MirrorServer(MirrorTree tree, QString serviceNamespace, Limits limits,
                 QObject *parent = nullptr);

    static const QString EndpointPath;

    // Speaks https on every connection accepted from now on.
    void setTls(const QSslConfiguration &configuration);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void acceptConnections();
    bool makeRoom();
    void answer(MirrorConnection &connection, const HttpRequest &request);
    void answerSoap(MirrorConnection &connection, const HttpRequest &request);
    void answerStream(const XmlElement &parameters, MirrorConnection &connection);
    QByteArray answerLength(const XmlElement &parameters) const;
    QByteArray answerListing() const;
    QString localFile(const XmlElement &parameters) const;

    MirrorTree m_tree;
    QString m_namespace;
    Limits m_limits;
    std::optional<QSslConfiguration> m_tls;
    QList<MirrorConnection *> m_connections; // oldest first
};
