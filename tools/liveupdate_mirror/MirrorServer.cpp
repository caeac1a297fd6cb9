#include "MirrorServer.h"

#include "PayloadStreamer.h"
#include "liveupdate/ServiceDescription.h"
#include "liveupdate/SoapEnvelope.h"
#include "liveupdate/SoapXml.h"
#include "liveupdate/liveUpdateXml.h"
#include "platform/VelmarError.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QUrlQuery>

namespace {

using StatusCode = QHttpServerResponder::StatusCode;

const QByteArray XmlType = QByteArrayLiteral("text/xml; charset=utf-8");

// The operations of the contract that a mirror does not offer.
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

qint64 longParameter(const XmlElement &parameters, QStringView name)
{
    try {
        return readLong(parameter(parameters, name));
    } catch (const VelmarError &error) {
        throw Refusal{error.message()};
    }
}

void writeXml(QHttpServerResponder &responder, const QByteArray &body, StatusCode status)
{
    responder.write(body, {{QByteArrayLiteral("Content-Type"), XmlType}}, status);
}

} // namespace

const QString MirrorServer::EndpointPath = QStringLiteral("/ComunicationService/liveUpdate.asmx");

MirrorServer::MirrorServer(MirrorTree tree, QString serviceNamespace, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_tree(std::move(tree))
    , m_namespace(std::move(serviceNamespace))
{
}

bool MirrorServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    if (request.url().path() != EndpointPath)
        return false;
    if (request.method() == QHttpServerRequest::Method::Get
        && request.url().query().compare(u"wsdl", Qt::CaseInsensitive) == 0) {
        // The description names the address the client used to reach it.
        QString host = QString::fromUtf8(request.value(QByteArrayLiteral("Host")));
        if (host.isEmpty())
            host = QStringLiteral("%1:%2")
                       .arg(socket->localAddress().toString())
                       .arg(socket->localPort());
        const QString address = QStringLiteral("http://%1%2").arg(host, EndpointPath);
        makeResponder(request, socket)
            .write(ServiceDescription::document(m_namespace, address), XmlType);
        return true;
    }
    if (request.method() != QHttpServerRequest::Method::Post) {
        makeResponder(request, socket).write(StatusCode::MethodNotAllowed);
        return true;
    }
    answerSoap(request, socket);
    return true;
}

void MirrorServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(StatusCode::NotFound);
}

void MirrorServer::answerSoap(const QHttpServerRequest &request, QTcpSocket *socket)
{
    try {
        XmlElement document;
        try {
            document = parseXmlDocument(request.body(), QStringLiteral("The request"));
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
        QByteArray action = request.value(QByteArrayLiteral("SOAPAction")).trimmed();
        if (action.size() >= 2 && action.startsWith('"') && action.endsWith('"'))
            action = action.mid(1, action.size() - 2);
        if (!action.isEmpty() && QString::fromUtf8(action) != m_namespace + operation) {
            throw Refusal{QStringLiteral("The SOAPAction \"%1\" does not name the operation %2.")
                              .arg(QString::fromUtf8(action), operation)};
        }
        QByteArray body;
        if (operation == u"get_stream") {
            answerStream(parameters, request, socket);
            return;
        }
        if (operation == u"get_install_files_information")
            body = answerListing();
        else if (operation == u"get_stream_length")
            body = answerLength(parameters);
        else if (OtherOperations.contains(operation))
            throw Refusal{
                QStringLiteral("The live-update mirror does not offer %1.").arg(operation), false};
        else
            throw Refusal{
                QStringLiteral("The live-update service has no operation %1.").arg(operation)};
        QHttpServerResponder responder = makeResponder(request, socket);
        writeXml(responder, body, StatusCode::Ok);
    } catch (const Refusal &refusal) {
        const QString code =
            refusal.client ? QStringLiteral("soap:Client") : QStringLiteral("soap:Server");
        QHttpServerResponder responder = makeResponder(request, socket);
        writeXml(responder, SoapEnvelope::fault(code, refusal.text),
                 StatusCode::InternalServerError);
    }
}

QString MirrorServer::localFile(const XmlElement &parameters) const
{
    const QString fileName = readText(parameter(parameters, u"file_name"));
    const QString path = m_tree.resolve(fileName);
    if (path.isEmpty())
        throw Refusal{QStringLiteral("The mirror has no file \"%1\".").arg(fileName)};
    return path;
}

QByteArray MirrorServer::answerListing() const
{
    const dir_info tree = m_tree.listing();
    return SoapEnvelope::response(
        m_namespace, QStringLiteral("get_install_files_information"), [&tree](SoapWriter &writer) {
            writer.begin(QStringLiteral("get_install_files_informationResult"));
            LiveUpdateXml::writeXml(writer, tree);
            writer.end();
        });
}

QByteArray MirrorServer::answerLength(const XmlElement &parameters) const
{
    const qint64 length = QFileInfo(localFile(parameters)).size();
    return SoapEnvelope::response(
        m_namespace, QStringLiteral("get_stream_length"), [length](SoapWriter &writer) {
            writer.int64(QStringLiteral("get_stream_lengthResult"), length);
        });
}

void MirrorServer::answerStream(const XmlElement &parameters, const QHttpServerRequest &request,
                                QTcpSocket *socket)
{
    const QString path = localFile(parameters);
    const qint64 offset = longParameter(parameters, u"offset");
    const qint64 count = longParameter(parameters, u"count");
    if (offset < 0 || count < 0)
        throw Refusal{QStringLiteral("The offset and the count must not be negative.")};
    auto file = std::make_unique<QFile>(path);
    const qint64 size = file->size();
    const qint64 length = offset >= size ? 0 : std::min(count, size - offset);
    if (length > 0 && (!file->open(QIODevice::ReadOnly) || !file->seek(offset))) {
        throw Refusal{QStringLiteral("The mirror cannot read \"%1\": %2")
                          .arg(readText(parameter(parameters, u"file_name")), file->errorString()),
                      false};
    }
    const QString operation = QStringLiteral("get_stream");
    QHttpServerResponder responder = makeResponder(request, socket);
    if (length == 0) {
        // The end of the file: no result element at all, which the client reads as empty.
        writeXml(responder, SoapEnvelope::response(m_namespace, operation, [](SoapWriter &) {}),
                 StatusCode::Ok);
        return;
    }
    const SoapEnvelope::Frame frame =
        SoapEnvelope::responseFrame(m_namespace, operation, QStringLiteral("get_streamResult"));
    const qint64 total =
        frame.prefix.size() + PayloadStreamer::encodedSize(length) + frame.suffix.size();
    responder.writeStatusLine(StatusCode::Ok);
    responder.writeHeader(QByteArrayLiteral("Content-Type"), XmlType);
    responder.writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(total));
    responder.writeBody(frame.prefix);
    new PayloadStreamer(socket, std::move(file), length, frame.suffix);
}
