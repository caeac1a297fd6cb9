// The streaming base64 decoder against Qt's own: any bytes, encoded, come back as they were
// however the text is split; and a text it accepts is one that Qt's strict decoder accepts
// too, with the same bytes. Long runs of the alphabet take the decoder's fast paths, the rest
// its exact one, so the two must agree wherever a run is cut. Text fed up to each "&", which
// the caller takes itself, decodes as the text without them. The vector path, where the
// processor has one, and the portable path decode or refuse alike.

#include "FuzzSplit.h"
#include "liveupdate/Base64Decoder.h"
#include "platform/VelmarError.h"

#include <optional>

namespace {

// `text` decoded in the pieces that `seed` chooses, or nothing when it is refused; each "&"
// is stepped over when `stops` says so.
std::optional<QByteArray> decodeInPieces(uint8_t seed, const QByteArray &text, bool stops = false)
{
    QByteArray input;
    input.reserve(text.size() + 1);
    input.append(char(seed));
    input.append(text);
    QByteArray out;
    try {
        Base64Decoder decoder([&out](QByteArrayView bytes) { out.append(bytes); });
        for (QByteArrayView piece : fuzzPieces(reinterpret_cast<const uint8_t *>(input.constData()),
                                               size_t(input.size()))) {
            if (!stops) {
                decoder.feed(piece);
                continue;
            }
            while (!piece.isEmpty())
                piece = piece.sliced(std::min(decoder.feedUntil(piece, '&') + 1, piece.size()));
        }
        decoder.finish();
        fuzzCheck(decoder.decodedBytes() == out.size());
    } catch (const VelmarError &) {
        return std::nullopt;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);

    const std::optional<QByteArray> roundTrip = decodeInPieces(data[0], input.toBase64());
    fuzzCheck(roundTrip && *roundTrip == input);

    QByteArray withoutStops = input;
    withoutStops.removeIf([](char c) { return c == '&'; });
    fuzzCheck(decodeInPieces(data[0], input, true) == decodeInPieces(data[0], withoutStops));

    if (const std::optional<QByteArray> decoded = decodeInPieces(data[0], input)) {
        QByteArray compact = input;
        compact.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
        const QByteArray::FromBase64Result qt =
            QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
        fuzzCheck(bool(qt));
        fuzzCheck(*qt == *decoded);
    }

    Base64Decoder::setVectorised(false);
    const std::optional<QByteArray> portable = decodeInPieces(data[0], input);
    Base64Decoder::setVectorised(true);
    fuzzCheck(portable == decodeInPieces(data[0], input));
    return 0;
}
