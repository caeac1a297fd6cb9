#include "SoapReplyStream.h"

#include "Base64Decoder.h"
#include "SoapEnvelope.h"
#include "SoapXml.h"
#include "platform/VelmarError.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace {

const QString ReplyName = QStringLiteral("The reply");

// A character outside the base64 alphabet, given to the decoder for it to refuse as it
// refuses one the text holds itself.
constexpr char NotBase64 = '&';

} // namespace

SoapReplyStream::SoapReplyStream(QString serviceNamespace, QString operation, QString resultElement,
                                 Sink sink, std::shared_ptr<KnownFrame> known)
    : m_namespace(std::move(serviceNamespace))
    , m_response(std::move(operation) + QStringLiteral("Response"))
    , m_result(std::move(resultElement))
    , m_decoder(std::make_unique<Base64Decoder>(std::move(sink)))
    , m_transcoder(ReplyName)
    , m_known(std::move(known))
    , m_following(m_known && m_known->document && !m_known->before.isEmpty())
{
    if (!m_following) {
        m_reader = std::make_unique<QXmlStreamReader>();
        m_tree = std::make_unique<XmlTreeBuilder>(ReplyName);
    }
}

bool SoapReplyStream::followKnown(QByteArrayView &bytes)
{
    const qsizetype kept = m_envelope.size();
    const bool before = m_payloadAt < 0;
    const QByteArray &frame = before ? m_known->before : m_known->after;
    const qsizetype at = before ? kept : kept - m_payloadAt;
    const qsizetype size = std::min(bytes.size(), frame.size() - at);
    // Past the frame's end, or other bytes than its own.
    if (size < (before ? 1 : bytes.size())
        || bytes.first(size) != QByteArrayView(frame).sliced(at, size))
        return false;
    m_envelope.append(bytes.first(size));
    bytes = bytes.sliced(size);
    if (before && m_envelope.size() == frame.size()) {
        m_payloadAt = m_envelope.size();
        m_inPayload = true;
        m_payloadSeen = true;
    }
    return true;
}

void SoapReplyStream::readTakenMarkup()
{
    m_following = false;
    m_reader = std::make_unique<QXmlStreamReader>();
    m_tree = std::make_unique<XmlTreeBuilder>(ReplyName);
    const QByteArray taken = std::exchange(m_envelope, {});
    const bool payloadEnded = m_payloadAt >= 0 && !m_inPayload;
    m_inPayload = m_payloadSeen = false;
    if (m_payloadAt < 0) {
        feedMarkup(taken);
        return;
    }
    // As the markup came: up to the payload's start tag, then, once the payload has ended,
    // what followed it.
    feedMarkup(QByteArrayView(taken).first(m_payloadAt));
    if (payloadEnded) {
        m_inPayload = false;
        m_afterPayload = true;
        feedMarkup(QByteArrayView(taken).sliced(m_payloadAt));
    }
}

SoapReplyStream::~SoapReplyStream() = default;

qint64 SoapReplyStream::payloadBytes() const
{
    return m_decoder->decodedBytes();
}

void SoapReplyStream::feed(QByteArrayView bytes)
{
    read(m_transcoder.feed(bytes));
}

void SoapReplyStream::read(QByteArrayView bytes)
{
    m_textBytes += bytes.size();
    while (!bytes.isEmpty()) {
        if (m_following && !m_inPayload) {
            if (followKnown(bytes))
                continue;
            readTakenMarkup();
            continue;
        }
        if (m_inPayload) {
            // Base64 text never holds "<", so the first one ends the payload.
            const qsizetype markup = bytes.indexOf('<');
            if (markup < 0) {
                feedPayload(bytes);
                return;
            }
            feedPayload(bytes.first(markup));
            if (m_reference)
                refuseCharacter(); // a reference without its end
            m_decoder->finish();
            m_inPayload = false;
            m_afterPayload = true;
            m_payloadWasText = true;
            bytes = bytes.sliced(markup);
            continue;
        }
        // Markup goes to the reader in runs of whole tags that follow each other directly,
        // each run up to a ">" with text after it, or up to the last ">" that has come: the
        // start tag of the payload element is then reported before any byte of the payload,
        // or of a tag cut short, has been given to the reader. A reply takes few runs, each of
        // which costs the reader a restart.
        qsizetype size = bytes.size();
        for (qsizetype at = bytes.indexOf('>'); at >= 0;) {
            size = at + 1;
            const qsizetype next = bytes.indexOf('>', size);
            if (size == bytes.size() || bytes[size] != '<' || next < 0)
                break;
            at = next;
        }
        feedMarkup(bytes.first(size));
        bytes = bytes.sliced(size);
    }
}

// The payload's text, with the characters its references stand for (a sender may write line
// breaks as "&#13;&#10;"), to the decoder. Plain base64 goes to it as it came.
void SoapReplyStream::feedPayload(QByteArrayView text)
{
    while (!text.isEmpty()) {
        if (!m_reference) {
            const qsizetype taken = m_decoder->feedUntil(text, '&');
            if (taken == text.size())
                return;
            m_reference = Reference();
            text = text.sliced(taken + 1);
            continue;
        }
        Reference &reference = *m_reference;
        const char c = text.front();
        text = text.sliced(1);
        if (!reference.hash) {
            // Only character references may stand for base64: the predefined entities stand for
            // characters outside the alphabet.
            if (c != '#')
                refuseCharacter();
            reference.hash = true;
        } else if (c == 'x' && !reference.hex && reference.digits == 0) {
            reference.hex = true;
        } else if (c == ';' && reference.digits > 0) {
            if (reference.value >= 0x80)
                refuseCharacter();
            const char character = char(reference.value);
            m_reference.reset();
            m_decoder->feed(QByteArrayView(&character, 1));
        } else {
            const char lower = char(c | 0x20);
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (reference.hex && lower >= 'a' && lower <= 'f')
                digit = lower - 'a' + 10;
            if (digit < 0)
                refuseCharacter();
            // Leading zeros make it as long as they like; a value past the last character stays
            // past it.
            reference.value =
                std::min<char32_t>(reference.value * (reference.hex ? 16 : 10) + char32_t(digit),
                                   QChar::LastValidCodePoint + 1);
            ++reference.digits;
        }
    }
}

void SoapReplyStream::refuseCharacter()
{
    m_decoder->feed(QByteArrayView(&NotBase64, 1));
    Q_UNREACHABLE();
}

void SoapReplyStream::feedMarkup(QByteArrayView bytes)
{
    if (m_envelope.size() + bytes.size() > MaxEnvelopeSize) {
        if (!m_scanning)
            return; // not SOAP anyway: what was kept is enough to tell so
        throw VelmarError(QStringLiteral("The reply holds more than %1 bytes besides its payload.")
                              .arg(MaxEnvelopeSize));
    }
    m_envelope.append(bytes);
    if (!m_scanning)
        return;
    m_reader->addData(bytes.toByteArray());
    scanTokens();
}

void SoapReplyStream::scanTokens()
{
    for (;;) {
        const auto token = m_reader->readNext();
        if (token == QXmlStreamReader::Invalid) {
            // Waiting for more data, or not XML: the final parse will say what is wrong.
            if (m_reader->error() != QXmlStreamReader::PrematureEndOfDocumentError)
                m_scanning = false;
            return;
        }
        if (!m_tree->take(*m_reader)) {
            m_scanning = false; // a second root: the final parse will say so
            return;
        }
        // Markup right after the payload's start tag came with it: anything but its end tag
        // is more than a payload, as after a payload's text.
        const bool inResult = (m_inPayload || m_afterPayload) && m_depth == 4;
        if (inResult && token != QXmlStreamReader::EndElement) {
            throw VelmarError(QStringLiteral("The reply's %1 element holds more than base64 text.")
                                  .arg(m_result));
        }
        if (token == QXmlStreamReader::StartElement) {
            // Envelope, Body, the response and the result, each in its namespace.
            const QStringView names[] = {u"Envelope", u"Body", m_response, m_result};
            if (m_matched == m_depth && m_depth < 4
                && m_reader->namespaceUri() == (m_depth < 2 ? SoapEnvelope::Namespace : m_namespace)
                && m_reader->name() == names[m_depth]) {
                ++m_matched;
            }
            ++m_depth;
            if (m_depth == 4 && m_matched == 4) {
                if (m_payloadSeen) {
                    throw VelmarError(
                        QStringLiteral("The reply holds more than one %1 element.").arg(m_result));
                }
                m_inPayload = true;
                m_payloadSeen = true;
                m_payloadAt = m_envelope.size();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // An empty element (<result/>) ends in the same tag that started it.
            m_inPayload = false;
            if (m_depth > 0)
                --m_depth;
            m_matched = std::min(m_matched, m_depth);
            m_afterPayload = false;
        }
    }
}

QByteArray SoapReplyStream::finish()
{
    read(m_transcoder.finish());
    // A reply that stopped short of the known frame's end is read for what it is.
    if (m_following
        && (m_payloadAt < 0 || m_inPayload
            || m_envelope.size() - m_payloadAt != m_known->after.size()))
        readTakenMarkup();
    if (m_inPayload)
        throw VelmarError(QStringLiteral("%1 ended before it was complete.").arg(ReplyName));
    return m_envelope;
}

std::optional<XmlElement> SoapReplyStream::takeDocument()
{
    if (m_following)
        return m_known->document;
    if (!m_scanning || !m_tree->complete())
        return std::nullopt;
    // Read whole around one payload: the frame that the next replies are likely to bring.
    // Only a frame whose payload came as text: after an empty element (<result/>) what follows
    // is markup, which a reader that took the frame as known would take for payload.
    if (m_known && m_payloadWasText && m_payloadAt >= 0) {
        m_known->before = m_envelope.first(m_payloadAt);
        m_known->after = m_envelope.sliced(m_payloadAt);
        m_known->document = m_tree->root();
    }
    return std::move(m_tree->root());
}
