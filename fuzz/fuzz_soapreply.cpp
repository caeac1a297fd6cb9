// The reply reader of get_stream: the payload decoded while the reply arrives must be what
// decoding the whole document gives, however the reply is split; and no input may crash,
// hang or take memory without bound.

#include "FuzzSplit.h"
#include "liveupdate/LiveUpdateSettings.h"
#include "liveupdate/SoapEnvelope.h"
#include "liveupdate/SoapReplyStream.h"
#include "liveupdate/SoapXml.h"
#include "platform/VelmarError.h"

#include <optional>
#include <vector>

namespace {

const QString Operation = QStringLiteral("get_stream");
const QString Result = QStringLiteral("get_streamResult");

// The payload as the whole document holds it, or nothing when the document is refused.
std::optional<QByteArray> wholeDocumentPayload(const QByteArray &document)
{
    try {
        const XmlElement root = parseXmlDocument(document, QStringLiteral("The reply"));
        const XmlElement &response =
            SoapEnvelope::responseElement(root, LiveUpdateSettings::DefaultNamespace, Operation);
        const XmlElement *result = response.child(Result);
        return result ? readBase64(*result) : QByteArray();
    } catch (const VelmarError &) {
        return std::nullopt;
    }
}

using KnownFrame = SoapReplyStream::KnownFrame;

std::optional<QByteArray> streamedPayload(const uint8_t *data, size_t size,
                                          std::shared_ptr<KnownFrame> known = nullptr)
{
    QByteArray payload;
    try {
        SoapReplyStream stream(
            LiveUpdateSettings::DefaultNamespace, Operation, Result,
            [&payload](QByteArrayView bytes) { payload.append(bytes); }, std::move(known));
        for (QByteArrayView piece : fuzzPieces(data, size))
            stream.feed(piece);
        const XmlElement root = parseXmlDocument(stream.finish(), QStringLiteral("The reply"));
        SoapEnvelope::responseElement(root, LiveUpdateSettings::DefaultNamespace, Operation);
        // The tree read as it came, known before or not, says what the text says.
        if (const std::optional<XmlElement> document = stream.takeDocument())
            SoapEnvelope::responseElement(*document, LiveUpdateSettings::DefaultNamespace,
                                          Operation);
        fuzzCheck(stream.payloadBytes() == payload.size());
    } catch (const VelmarError &) {
        return std::nullopt;
    }
    return payload;
}

// A frame as a plain reply leaves it.
std::shared_ptr<KnownFrame> plainFrame()
{
    auto known = std::make_shared<KnownFrame>();
    const QByteArray plain =
        QByteArray(1, '\0')
        + SoapEnvelope::responseFrame(LiveUpdateSettings::DefaultNamespace, Operation, Result)
              .prefix
        + "QUJD"
        + SoapEnvelope::responseFrame(LiveUpdateSettings::DefaultNamespace, Operation, Result)
              .suffix;
    streamedPayload(reinterpret_cast<const uint8_t *>(plain.constData()), size_t(plain.size()),
                    known);
    fuzzCheck(known->document.has_value());
    return known;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const std::optional<QByteArray> streamed = streamedPayload(data, size);
    // A reader that knows a frame, the input's own or a plain reply's, reads what one that
    // knows none reads.
    static const std::shared_ptr<KnownFrame> plain = plainFrame();
    const auto own = std::make_shared<KnownFrame>();
    streamedPayload(data, size, own);
    // Split otherwise than when the frame was read.
    std::vector<uint8_t> resplit(data, data + size);
    resplit[0] ^= 0x5A;
    for (const std::shared_ptr<KnownFrame> &known : {std::make_shared<KnownFrame>(*plain), own})
        fuzzCheck(streamedPayload(resplit.data(), size, known) == streamed);
    if (!streamed)
        return 0;
    // The stream is the stricter reader: what it accepts, the whole document must accept too,
    // with the same payload.
    const std::optional<QByteArray> whole = wholeDocumentPayload(
        QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1));
    fuzzCheck(whole.has_value());
    fuzzCheck(*whole == *streamed);
    return 0;
}
