#pragma once

#include "MirrorTree.h"

#include <QAbstractHttpServer>
#include <QString>

class QHttpServerResponder;
struct XmlElement;

// The live-update service for one folder: get_install_files_information, get_stream and
// get_stream_length at EndpointPath, the service description at EndpointPath?wsdl, and a SOAP
// fault for every other operation of the contract.
class MirrorServer : public QAbstractHttpServer
{
public:
    MirrorServer(MirrorTree tree, QString serviceNamespace, QObject *parent = nullptr);

    static const QString EndpointPath;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void answerSoap(const QHttpServerRequest &request, QTcpSocket *socket);
    void answerStream(const XmlElement &parameters, const QHttpServerRequest &request,
                      QTcpSocket *socket);
    QByteArray answerLength(const XmlElement &parameters) const;
    QByteArray answerListing() const;
    QString localFile(const XmlElement &parameters) const;

    MirrorTree m_tree;
    QString m_namespace;
};
