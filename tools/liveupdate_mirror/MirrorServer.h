#pragma once

#include "ManifestValidators.h"
#include "MirrorTree.h"
#include "ReplyCompression.h"

#include <QList>
#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>
#include <QTimer>

#include <chrono>
#include <optional>

class MirrorConnection;
class QHostAddress;
class QTcpSocket;
struct HttpRequest;
struct XmlElement;

// The live-update service for one folder: get_install_files_information, get_stream and
// get_stream_length at EndpointPath, and get_live_update_version once given the suite's version;
// the service description at EndpointPath?wsdl, and a SOAP fault for every other operation of
// the contract; and at HealthPath a balancer's check.
//
// It holds at most `maxConnections` connections, and at most `maxPerClient` of them from one
// address. When a new one comes at either bound, the connection within it that has waited
// longest for its client (for a request, or for the rest of one) makes room for it; when every
// such connection is being answered, the new one is answered 503, with when to ask again, and
// closed. So clients that send half a request hold no place a real request needs, and one
// address cannot take them all.
class MirrorServer : public QTcpServer
{
public:
    struct Limits
    {
        std::chrono::milliseconds idleTimeout{std::chrono::seconds(60)};
        std::chrono::milliseconds headTimeout{std::chrono::seconds(10)};
        int maxConnections = 256;
        int maxPerClient = 128;
    };

    MirrorServer(MirrorTree tree, QString serviceNamespace, Limits limits,
                 QObject *parent = nullptr);

    static const QString EndpointPath;
    // Answered 200 while the mirror runs and has room for the connection that asks, 503 when it
    // has none (as every request then is), without a look at the tree: a balancer in front of
    // several mirrors checks it often, and takes out a mirror that is down or full.
    static const QString HealthPath;

    // Speaks https on every connection accepted from now on.
    void setTls(const QSslConfiguration &configuration);
    // Answers get_live_update_version with `version`, whatever edition and level the client
    // names: a mirror serves one copy of the suite to all.
    void setSuiteVersion(double version);
    // Which replies go out compressed to the clients that ask for it; by default those over
    // links slow enough to gain from it.
    void setCompression(ReplyCompression::Mode mode) { m_compression.setMode(mode); }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void acceptConnections();
    QString makeRoomFor(const QHostAddress &client);
    void refuse(QTcpSocket *socket, const QString &refusal);
    bool closeLongestWaiting(const QHostAddress *client);
    void answer(MirrorConnection &connection, const HttpRequest &request);
    void answerSoap(MirrorConnection &connection, const HttpRequest &request);
    void answerStream(const XmlElement &parameters, MirrorConnection &connection);
    void answerLength(const XmlElement &parameters, MirrorConnection &connection);
    QByteArray answerListing() const;
    QByteArray answerVersion() const;
    struct ServedFile;
    ServedFile openFile(const XmlElement &parameters) const;

    MirrorTree m_tree;
    mutable ManifestValidators m_validators; // what the tree's manifest says, kept as it changes
    QString m_namespace;
    Limits m_limits;
    std::optional<QSslConfiguration> m_tls;
    std::optional<double> m_suiteVersion;
    ReplyCompression m_compression;
    QList<MirrorConnection *> m_connections; // oldest first
    int m_refusing = 0;                      // connections being answered 503
    QTimer m_releaseMemory;
};
