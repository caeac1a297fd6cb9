#include "MirrorServer.h"

#include "FileIdentity.h"
#include "HttpRequestReader.h"
#include "MemoryRelease.h"
#include "MirrorConnection.h"
#include "liveupdate/ServiceDescription.h"
#include "liveupdate/SoapEnvelope.h"
#include "liveupdate/SoapXml.h"
#include "liveupdate/liveUpdateXml.h"
#include "platform/VelmarError.h"

#include <QFile>
#include <QFileInfo>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {

const QByteArray XmlType = QByteArrayLiteral("text/xml; charset=utf-8");
const QByteArray TextType = QByteArrayLiteral("text/plain; charset=utf-8");

// The operations of the contract that a mirror does not offer; get_live_update_version only
// while it has not been given the suite's version.
const QStringList OtherOperations = {
    QStringLiteral("send_email"),
    QStringLiteral("get_live_update_patches_info"),
    QStringLiteral("get_live_update_version_scripts"),
    QStringLiteral("get_live_update_metadata"),
    QStringLiteral("get_live_update_live_update_store_proc"),
    QStringLiteral("get_live_update_live_update_trigers"),
    QStringLiteral("get_live_update_version_scripts_2"),
    QStringLiteral("get_live_update_version"),
    QStringLiteral("get_actual_live_update_file"),
    QStringLiteral("get_actual_live_update_control_version"),
    QStringLiteral("get_live_update_new_file"),
    QStringLiteral("set_live_update_firm_information"),
    QStringLiteral("get_live_update_control_version"),
    QStringLiteral("stop_and_delete_file"),
    QStringLiteral("get_live_update_timer"),
    QStringLiteral("get_print_install_files_information"),
    QStringLiteral("get_predefine_databases_info"),
    QStringLiteral("get_predefine_databases_info_fb4"),
    QStringLiteral("get_predefine_database_data"),
    QStringLiteral("get_predefine_database_data_fb4"),
};

// A request the mirror cannot answer; `client` tells a bad request from a missing file.
struct Refusal
{
    QString text;
    bool client = true;
};

const XmlElement &parameter(const XmlElement &parameters, QStringView name)
{
    const XmlElement *element = parameters.child(name);
    if (!element)
        throw Refusal{QStringLiteral("The request lacks the parameter \"%1\".").arg(name)};
    return *element;
}

// A file the mirror has and cannot read: its own failure, not the client's.
Refusal readFailure(const QString &fileName, const QString &reason)
{
    return Refusal{QStringLiteral("The mirror cannot read \"%1\": %2").arg(fileName, reason),
                   false};
}

qint64 longParameter(const XmlElement &parameters, QStringView name)
{
    try {
        return readLong(parameter(parameters, name));
    } catch (const VelmarError &error) {
        throw Refusal{error.message()};
    }
}

// How long a refused connection may take to send its request and read its 503 before it is
// dropped.
constexpr std::chrono::seconds RefusalGrace{5};

// How long after a connection has closed what it freed is given back: at most once in that
// time, however many close.
constexpr std::chrono::seconds MemoryReleasePause{1};

// How many of what the mirror cannot serve a listing's fault names.
constexpr qsizetype FaultGaps = 5;

} // namespace

const QString MirrorServer::EndpointPath = QStringLiteral("/ComunicationService/liveUpdate.asmx");
const QString MirrorServer::HealthPath = QStringLiteral("/health");

MirrorServer::MirrorServer(MirrorTree tree, QString serviceNamespace, Limits limits,
                           QObject *parent)
    : QTcpServer(parent)
    , m_tree(std::move(tree))
    , m_validators(m_tree.root())
    , m_namespace(std::move(serviceNamespace))
    , m_limits(limits)
{
    connect(this, &QTcpServer::newConnection, this, &MirrorServer::acceptConnections);
    m_releaseMemory.setSingleShot(true);
    m_releaseMemory.setInterval(MemoryReleasePause);
    connect(&m_releaseMemory, &QTimer::timeout, this, &releaseFreedMemory);
}

void MirrorServer::setTls(const QSslConfiguration &configuration)
{
    m_tls = configuration;
}

void MirrorServer::setSuiteVersion(double version)
{
    m_suiteVersion = version;
}

void MirrorServer::incomingConnection(qintptr descriptor)
{
    if (!m_tls) {
        QTcpServer::incomingConnection(descriptor);
        return;
    }
    // The handshake runs while the connection waits for its first request; a client that never
    // completes it is closed by the connection's idle timeout like any silent one.
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setSslConfiguration(*m_tls);
    socket->startServerEncryption();
    addPendingConnection(socket);
}

void MirrorServer::acceptConnections()
{
    while (QTcpSocket *socket = nextPendingConnection()) {
        if (const QString refusal = makeRoomFor(socket->peerAddress()); !refusal.isEmpty()) {
            refuse(socket, refusal);
            continue;
        }
        auto *connection = new MirrorConnection(
            socket, m_limits.idleTimeout, m_limits.headTimeout, m_compression,
            [this](MirrorConnection &c, const HttpRequest &request) { answer(c, request); });
        m_connections.append(connection);
        connect(connection, &QObject::destroyed, this, [this, connection] {
            m_connections.removeOne(connection);
            if (!m_releaseMemory.isActive())
                m_releaseMemory.start();
        });
    }
}

// A connection there is no room for is answered 503, with when to ask again, once its request
// has come: closed before, with the request unread, it would end with a reset that a client
// takes for a service out of reach, its answer lost. Only so many wait for their requests at a
// time, and none for long; the rest are dropped.
void MirrorServer::refuse(QTcpSocket *socket, const QString &refusal)
{
    if (m_refusing >= m_limits.maxConnections) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++m_refusing;
    auto *connection = new MirrorConnection(
        socket, RefusalGrace, RefusalGrace, m_compression,
        [refusal](MirrorConnection &c, const HttpRequest &) { c.refuse(refusal); });
    connect(connection, &QObject::destroyed, this, [this] { --m_refusing; });
}

// Makes room for a connection from `client` where it or the mirror is at its bound; returns why
// there is none, or an empty string.
QString MirrorServer::makeRoomFor(const QHostAddress &client)
{
    const auto fromClient = std::count_if(
        m_connections.cbegin(), m_connections.cend(),
        [&client](const MirrorConnection *connection) { return connection->client() == client; });
    if (fromClient >= m_limits.maxPerClient && !closeLongestWaiting(&client))
        return QStringLiteral("The mirror serves as many connections from this address as it "
                              "may; try again.");
    if (m_connections.size() >= m_limits.maxConnections && !closeLongestWaiting(nullptr))
        return QStringLiteral("The mirror serves as many clients as it may; try again.");
    return QString();
}

// Closes the connection (of `client`, when given) that has waited longest for its client;
// false when every one is being answered.
bool MirrorServer::closeLongestWaiting(const QHostAddress *client)
{
    MirrorConnection *longest = nullptr;
    for (MirrorConnection *connection : std::as_const(m_connections)) {
        if (connection->isWaiting() && (!client || connection->client() == *client)
            && (!longest || connection->waitingSince() < longest->waitingSince()))
            longest = connection;
    }
    if (!longest)
        return false;
    m_connections.removeOne(longest);
    longest->close();
    return true;
}

void MirrorServer::answer(MirrorConnection &connection, const HttpRequest &request)
{
    const QUrl url = QUrl::fromEncoded(request.target);
    if (url.path() == HealthPath) {
        if (request.method == "GET")
            connection.respond(200, TextType, QByteArrayLiteral("ok\n"));
        else
            connection.respond(405, QByteArray(), QByteArray());
        return;
    }
    if (url.path() != EndpointPath) {
        connection.respond(404, QByteArray(), QByteArray());
        return;
    }
    if (request.method == "GET" && url.query().compare(u"wsdl", Qt::CaseInsensitive) == 0) {
        // The description names the address the client used to reach it.
        QString host = QString::fromUtf8(request.header("Host"));
        if (host.isEmpty()) {
            const QTcpSocket *socket = connection.socket();
            host = QStringLiteral("%1:%2")
                       .arg(socket->localAddress().toString())
                       .arg(socket->localPort());
        }
        const QString address =
            QStringLiteral("%1://%2%3").arg(m_tls ? u"https" : u"http", host, EndpointPath);
        connection.respond(200, XmlType, ServiceDescription::document(m_namespace, address));
        return;
    }
    if (request.method != "POST") {
        connection.respond(405, QByteArray(), QByteArray());
        return;
    }
    answerSoap(connection, request);
}

void MirrorServer::answerSoap(MirrorConnection &connection, const HttpRequest &request)
{
    try {
        XmlElement document;
        try {
            document = parseXmlDocument(request.body, QStringLiteral("The request"));
        } catch (const VelmarError &error) {
            throw Refusal{error.message()};
        }
        const XmlElement *operationElement = nullptr;
        try {
            operationElement = &SoapEnvelope::requestElement(document, m_namespace);
        } catch (const VelmarError &error) {
            throw Refusal{error.message()};
        }
        const XmlElement &parameters = *operationElement;
        const QString &operation = parameters.name;
        // .asmx services dispatch on the SOAPAction; one that names another operation is a
        // client mistake worth reporting rather than guessing around.
        QByteArray action = request.header("SOAPAction").trimmed();
        if (action.size() >= 2 && action.startsWith('"') && action.endsWith('"'))
            action = action.mid(1, action.size() - 2);
        if (!action.isEmpty() && QString::fromUtf8(action) != m_namespace + operation) {
            throw Refusal{QStringLiteral("The SOAPAction \"%1\" does not name the operation %2.")
                              .arg(QString::fromUtf8(action), operation)};
        }
        if (operation == u"get_stream") {
            answerStream(parameters, connection);
            return;
        }
        if (operation == u"get_stream_length") {
            answerLength(parameters, connection);
            return;
        }
        QByteArray body;
        if (operation == u"get_install_files_information")
            body = answerListing();
        else if (operation == u"get_live_update_version" && m_suiteVersion)
            body = answerVersion();
        else if (OtherOperations.contains(operation))
            throw Refusal{
                QStringLiteral("The live-update mirror does not offer %1.").arg(operation), false};
        else
            throw Refusal{
                QStringLiteral("The live-update service has no operation %1.").arg(operation)};
        connection.respond(200, XmlType, body);
    } catch (const Refusal &refusal) {
        const QString code =
            refusal.client ? QStringLiteral("soap:Client") : QStringLiteral("soap:Server");
        connection.respond(500, XmlType, SoapEnvelope::fault(code, refusal.text));
    }
}

// A file of the tree, open, and what it is: the reply's length and validator come from the
// same open file as its bytes.
struct MirrorServer::ServedFile
{
    std::unique_ptr<QFile> file;
    FileIdentity identity;
};

MirrorServer::ServedFile MirrorServer::openFile(const XmlElement &parameters) const
{
    const QString fileName = readText(parameter(parameters, u"file_name"));
    const QString path = m_tree.resolve(fileName);
    if (path.isEmpty())
        throw Refusal{QStringLiteral("The mirror has no file \"%1\".").arg(fileName)};
    ServedFile served{std::make_unique<QFile>(path), {}};
    if (!served.file->open(QIODevice::ReadOnly))
        throw readFailure(fileName, served.file->errorString());
    try {
        served.identity = fileIdentity(*served.file);
    } catch (const VelmarError &error) {
        throw readFailure(fileName, error.message());
    }
    // A file of a laid-out copy is tagged by its bytes where the manifest vouches for them, so
    // that copies laid out apart agree on it.
    if (QByteArray vouched = m_validators.validator(path, served.identity); !vouched.isEmpty())
        served.identity.validator = std::move(vouched);
    return served;
}

QByteArray MirrorServer::answerListing() const
{
    TreeGaps gaps;
    const dir_info tree = m_tree.listing(gaps);
    // A client would take a listing with gaps for the whole tree and install it as such.
    if (gaps.count > 0) {
        throw Refusal{QStringLiteral("The mirror cannot serve all of its tree: %1.")
                          .arg(gaps.summary(FaultGaps)),
                      false};
    }
    return SoapEnvelope::response(
        m_namespace, QStringLiteral("get_install_files_information"), [&tree](SoapWriter &writer) {
            writer.begin(QStringLiteral("get_install_files_informationResult"));
            LiveUpdateXml::writeXml(writer, tree);
            writer.end();
        });
}

QByteArray MirrorServer::answerVersion() const
{
    return SoapEnvelope::response(
        m_namespace, QStringLiteral("get_live_update_version"), [this](SoapWriter &writer) {
            writer.real(QStringLiteral("get_live_update_versionResult"), *m_suiteVersion);
        });
}

void MirrorServer::answerLength(const XmlElement &parameters, MirrorConnection &connection)
{
    const ServedFile served = openFile(parameters);
    const qint64 length = served.identity.size;
    connection.respond(
        200, XmlType,
        SoapEnvelope::response(m_namespace, QStringLiteral("get_stream_length"),
                               [length](SoapWriter &writer) {
                                   writer.int64(QStringLiteral("get_stream_lengthResult"), length);
                               }),
        served.identity.validator);
}

void MirrorServer::answerStream(const XmlElement &parameters, MirrorConnection &connection)
{
    const qint64 offset = longParameter(parameters, u"offset");
    const qint64 count = longParameter(parameters, u"count");
    if (offset < 0 || count < 0)
        throw Refusal{QStringLiteral("The offset and the count must not be negative.")};
    ServedFile served = openFile(parameters);
    const qint64 size = served.identity.size;
    const qint64 length = offset >= size ? 0 : std::min(count, size - offset);
    if (length > 0 && !served.file->seek(offset))
        throw readFailure(readText(parameter(parameters, u"file_name")),
                          served.file->errorString());
    const QString operation = QStringLiteral("get_stream");
    if (length == 0) {
        // The end of the file: no result element at all, which the client reads as empty.
        connection.respond(200, XmlType,
                           SoapEnvelope::response(m_namespace, operation, [](SoapWriter &) {}),
                           served.identity.validator);
        return;
    }
    const SoapEnvelope::Frame frame =
        SoapEnvelope::responseFrame(m_namespace, operation, QStringLiteral("get_streamResult"));
    connection.respondWithPayload(XmlType, served.identity.validator, frame.prefix,
                                  std::move(served.file), length, frame.suffix);
}
