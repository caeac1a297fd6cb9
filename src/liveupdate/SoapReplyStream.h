#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Base64Decoder;
class QXmlStreamReader;
class XmlTreeBuilder;
struct XmlElement;

// Reads a SOAP reply as it arrives. The text of one result element, the base64 payload of a
// stream chunk, is decoded on the fly and handed to the sink, never held whole; everything
// else (the envelope around it, or a whole fault) is kept and parsed at the end as usual.
// A reply that is no SOAP message at all (an HTML error page) is only judged at the end, when
// the caller knows the HTTP status that came with it.
class SoapReplyStream
{
public:
    using Sink = std::function<void(QByteArrayView)>;

    // `resultElement` is the element, in `serviceNamespace` inside <operation>Response, whose
    // base64 text goes to `sink`.
    SoapReplyStream(QString serviceNamespace, QString operation, QString resultElement, Sink sink);
    ~SoapReplyStream();
    SoapReplyStream(const SoapReplyStream &) = delete;
    SoapReplyStream &operator=(const SoapReplyStream &) = delete;

    // Raises VelmarError at once for an invalid payload, for a payload element with child
    // elements and for more envelope than a SOAP reply plausibly has.
    void feed(QByteArrayView bytes);

    // The reply without its payload text, to be parsed as the whole reply would be. Raises
    // VelmarError when the reply stopped inside the payload.
    QByteArray finish();
    // After finish(): the tree of that text, read while it arrived, when it was read whole
    // without a fault of its own; otherwise the text is to be parsed for the reason.
    std::optional<XmlElement> takeDocument();

    // Payload bytes handed to the sink so far.
    qint64 payloadBytes() const;

    // The most bytes of a reply, apart from the payload, that are kept.
    static constexpr qsizetype MaxEnvelopeSize = 4 * 1024 * 1024;

private:
    void feedMarkup(QByteArrayView bytes);
    void scanTokens();

    QString m_namespace;
    QString m_response;
    QString m_result;
    std::unique_ptr<QXmlStreamReader> m_reader;
    std::unique_ptr<Base64Decoder> m_decoder;
    std::unique_ptr<XmlTreeBuilder> m_tree;
    QByteArray m_envelope;
    int m_depth = 0;   // of the element being read
    int m_matched = 0; // how many of the elements around it lead to the payload
    bool m_inPayload = false;
    bool m_payloadSeen = false;
    bool m_afterPayload = false;
    bool m_scanning = true;
};
