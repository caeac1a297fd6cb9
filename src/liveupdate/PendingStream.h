#pragma once

#include "HttpTransport.h"
#include "SoapReplyStream.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// A get_stream request in flight (LiveUpdateClient::start_get_stream), for a caller that keeps
// several at once on one thread: the reply's payload goes to the sink, decoded, as the caller
// pumps what has arrived. A chunk of more than `count` bytes is refused, and so is a reply of
// more text than `count` bytes take in base64 with an envelope around them (mostText()), however
// few bytes it took on the network, blanks or not: what it inflates to is read at a cost.
class PendingStream
{
public:
    using Sink = std::function<void(QByteArrayView)>;

    // Posts `request`, a get_stream request for at most `count` bytes.
    // `known` is the frame of earlier replies to get_stream from the same service.
    PendingStream(std::shared_ptr<HttpTransport> transport, QUrl endpoint, QString serviceNamespace,
                  const QByteArray &request, qint64 count, Sink sink, RequestWaiter &waiter,
                  std::shared_ptr<SoapReplyStream::KnownFrame> known = nullptr);
    // Ends the request if it is still in flight.
    ~PendingStream();
    PendingStream(const PendingStream &) = delete;
    PendingStream &operator=(const PendingStream &) = delete;

    // Hands what has arrived to the sink. Returns true once the reply is complete. Raises
    // VelmarError for a failed request, a SOAP fault or a malformed reply, and passes on what
    // the sink raises; the sink may hold part of the chunk then, which the caller must drop.
    bool pump();
    // Payload bytes handed to the sink so far.
    qint64 payloadBytes() const;
    // Once the reply has come (pump() returned true, or raised for what the reply says): its
    // ETag header as sent, which names the version of the file it was read from; empty when
    // the service sent none.
    const QByteArray &etag() const { return m_etag; }

    // The most text a reply to a request for `count` bytes may hold: their base64, and the
    // envelope that SoapReplyStream keeps around it.
    static qint64 mostText(qint64 count);

private:
    std::shared_ptr<HttpTransport> m_transport; // outlives the request
    QUrl m_endpoint;
    QString m_namespace;
    qint64 m_count;
    qint64 m_mostText;
    qint64 m_received = 0;
    Sink m_sink;
    std::unique_ptr<SoapReplyStream> m_stream;
    std::unique_ptr<HttpTransport::Request> m_request;
    QByteArray m_bytes;
    QByteArray m_etag;
};
