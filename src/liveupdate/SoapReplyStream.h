#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "SoapXml.h"
#include "XmlTranscoder.h"

#include <functional>
#include <memory>
#include <optional>

class Base64Decoder;
class QXmlStreamReader;

// Reads a SOAP reply as it arrives. The text of one result element, the base64 payload of a
// stream chunk, is decoded on the fly and handed to the sink, never held whole; everything
// else (the envelope around it, or a whole fault) is kept and parsed at the end as usual.
// A reply that is no SOAP message at all (an HTML error page) is only judged at the end, when
// the caller knows the HTTP status that came with it.
//
// The replies of one operation from one service mostly come in the same markup, byte for byte,
// around their payloads: a KnownFrame shared by such readers holds the last one that was read
// whole, and a reply that brings exactly that markup again is not read again. A reply that
// differs anywhere is read from its first byte, as if nothing were known.
class SoapReplyStream
{
public:
    using Sink = std::function<void(QByteArrayView)>;

    // The markup of a reply read whole, and its tree; used by one thread at a time.
    struct KnownFrame
    {
        QByteArray before; // up to and with the payload element's start tag
        QByteArray after;  // from the payload's end on
        std::optional<XmlElement> document;
    };

    // `resultElement` is the element, in `serviceNamespace` inside <operation>Response, whose
    // base64 text goes to `sink`. `known`, when given, is the frame of earlier replies to the
    // same request, and takes this one's when it is read whole.
    SoapReplyStream(QString serviceNamespace, QString operation, QString resultElement, Sink sink,
                    std::shared_ptr<KnownFrame> known = nullptr);
    ~SoapReplyStream();
    SoapReplyStream(const SoapReplyStream &) = delete;
    SoapReplyStream &operator=(const SoapReplyStream &) = delete;

    // Raises VelmarError at once for an invalid payload, for a payload element with child
    // elements, for more envelope than a SOAP reply plausibly has and for bytes that are no
    // text in the reply's encoding (UTF-8, or UTF-16 or UTF-32, read as UTF-8: XmlTranscoder).
    void feed(QByteArrayView bytes);

    // The reply without its payload text, to be parsed as the whole reply would be. Raises
    // VelmarError when the reply stopped inside the payload.
    QByteArray finish();
    // After finish(): the tree of that text, read while it arrived, when it was read whole
    // without a fault of its own; otherwise the text is to be parsed for the reason.
    std::optional<XmlElement> takeDocument();

    // Payload bytes handed to the sink so far.
    qint64 payloadBytes() const;
    // Bytes of the reply's text read so far, blanks and all, in UTF-8 (a reply in UTF-16 or
    // UTF-32 counts as converted).
    qint64 textBytes() const { return m_textBytes; }

    // The most bytes of a reply, apart from the payload, that are kept.
    static constexpr qsizetype MaxEnvelopeSize = 4 * 1024 * 1024;

private:
    // A character reference in the payload, read up to where its text has come.
    struct Reference
    {
        bool hash = false; // "&#" has come
        bool hex = false;  // "&#x"
        int digits = 0;
        char32_t value = 0;
    };

    void read(QByteArrayView bytes);
    void feedPayload(QByteArrayView text);
    // Refuses the payload for a character outside the base64 alphabet, as the decoder refuses
    // one that the text holds itself.
    [[noreturn]] void refuseCharacter();
    void feedMarkup(QByteArrayView bytes);
    void scanTokens();
    // Takes markup as far as it follows the known frame; false, with nothing taken, once it
    // does not.
    bool followKnown(QByteArrayView &bytes);
    // Reads the markup taken as known after all, as if it had come unknown.
    void readTakenMarkup();

    QString m_namespace;
    QString m_response;
    QString m_result;
    std::unique_ptr<QXmlStreamReader> m_reader;
    std::unique_ptr<Base64Decoder> m_decoder;
    std::optional<Reference> m_reference; // in the payload, cut off where its text ended
    XmlTranscoder m_transcoder;
    std::unique_ptr<XmlTreeBuilder> m_tree;
    QByteArray m_envelope;
    std::shared_ptr<KnownFrame> m_known;
    bool m_following = false;      // all markup so far is the known frame's, unread
    qsizetype m_payloadAt = -1;    // where the payload came in the markup kept
    bool m_payloadWasText = false; // it ended in text, not in the element's own end tag
    int m_depth = 0;               // of the element being read
    int m_matched = 0;             // how many of the elements around it lead to the payload
    bool m_inPayload = false;
    bool m_payloadSeen = false;
    bool m_afterPayload = false;
    bool m_scanning = true;
    qint64 m_textBytes = 0;
};
