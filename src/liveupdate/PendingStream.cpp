#include "PendingStream.h"

#include "SoapEnvelope.h"
#include "SoapReply.h"
#include "SoapReplyStream.h"
#include "SoapXml.h"
#include "platform/VelmarError.h"

#include <algorithm>
#include <limits>

namespace {
const QString Operation = QStringLiteral("get_stream");
} // namespace

PendingStream::PendingStream(std::shared_ptr<HttpTransport> transport, QUrl endpoint,
                             QString serviceNamespace, const QByteArray &request, qint64 count,
                             Sink sink, RequestWaiter &waiter,
                             std::shared_ptr<SoapReplyStream::KnownFrame> known)
    : m_transport(std::move(transport))
    , m_endpoint(std::move(endpoint))
    , m_namespace(std::move(serviceNamespace))
    , m_count(count)
    , m_mostText(mostText(count))
    , m_sink(std::move(sink))
{
    // More than was asked for is a broken reply; refused before it reaches the sink.
    m_stream = std::make_unique<SoapReplyStream>(
        m_namespace, Operation, Operation + QStringLiteral("Result"),
        [this](QByteArrayView piece) {
            m_received += piece.size();
            if (m_received > m_count) {
                throw VelmarError(QStringLiteral("The reply to get_stream carries more than the %1 "
                                                 "bytes asked for.")
                                      .arg(m_count));
            }
            m_sink(piece);
        },
        std::move(known));
    m_request = m_transport->start(m_endpoint, SoapEnvelope::soapAction(m_namespace, Operation),
                                   request, waiter);
}

PendingStream::~PendingStream() = default;

bool PendingStream::pump()
{
    const bool more = m_request->take(m_bytes);
    if (!m_bytes.isEmpty()) {
        m_stream->feed(m_bytes);
        // Checked a piece at a time, so that no more than a piece is read past the bound.
        if (m_stream->textBytes() > m_mostText) {
            throw VelmarError(QStringLiteral("The reply to get_stream is larger than %1 bytes, "
                                             "more than the %2 bytes asked for take in base64 "
                                             "with the envelope around them.")
                                  .arg(m_mostText)
                                  .arg(m_count));
        }
    }
    if (more)
        return false;
    const HttpTransport::Reply http = m_request->reply();
    m_etag = http.etag;
    // The payload is out of the envelope by now; what is left is checked like any reply, in the
    // tree read as it arrived when there is one.
    const QByteArray envelope = m_stream->finish();
    std::optional<XmlElement> document = m_stream->takeDocument();
    SoapReply::interpret(envelope, http.status, http.reason, m_endpoint, m_namespace, Operation,
                         document ? &*document : nullptr);
    return true;
}

qint64 PendingStream::mostText(qint64 count)
{
    const qint64 bytes = std::max<qint64>(count, 0);
    const qint64 groups = bytes / 3 + (bytes % 3 != 0 ? 1 : 0);
    const qint64 most = std::numeric_limits<qint64>::max();
    if (groups > (most - SoapReplyStream::MaxEnvelopeSize) / 4)
        return most;
    return groups * 4 + SoapReplyStream::MaxEnvelopeSize;
}

qint64 PendingStream::payloadBytes() const
{
    return m_stream->payloadBytes();
}
