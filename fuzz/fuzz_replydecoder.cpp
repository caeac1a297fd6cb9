// The decoder of compressed replies: whatever bytes a service sends as gzip or deflate, cut in
// whatever pieces the network makes, the decoder never hands over more than the room it was
// given, and decodes or refuses them alike however they were cut (a refusal may come after some
// bytes were handed over, as a checksum at the end shows them wrong: those agree as far as they
// go); and any bytes compressed either way come back as they were.

#include "FuzzSplit.h"
#include "liveupdate/ReplyDecoder.h"

#include <zlib.h>

#include <algorithm>
#include <optional>

namespace {

constexpr qsizetype Room = 4096;

struct Outcome
{
    QByteArray decoded;
    bool refused = false;
    bool ended = false;

    // Whether `other`, from the same bytes cut otherwise, agrees.
    bool agrees(const Outcome &other) const
    {
        if (refused != other.refused)
            return false;
        if (!refused)
            return decoded == other.decoded && ended == other.ended;
        const qsizetype common = std::min(decoded.size(), other.decoded.size());
        return decoded.first(common) == other.decoded.first(common);
    }
};

// `coded` decoded in the pieces that `seed` chooses, or in one piece without a seed.
Outcome decode(QByteArrayView coding, std::optional<uint8_t> seed, const QByteArray &coded)
{
    QByteArray input;
    input.append(char(seed.value_or(0)));
    input.append(coded);
    std::vector<QByteArrayView> pieces;
    if (seed)
        pieces =
            fuzzPieces(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
    else if (!coded.isEmpty())
        pieces.emplace_back(coded);
    ReplyDecoder decoder(coding);
    Outcome outcome;
    QByteArray piece;
    QByteArray output;
    for (const QByteArrayView next : pieces) {
        piece = next.toByteArray();
        decoder.feed(piece);
        while (decoder.pending()) {
            if (!decoder.decode(output, Room)) {
                outcome.refused = true;
                fuzzCheck(!decoder.problem().isEmpty() && output.isEmpty());
                return outcome;
            }
            fuzzCheck(output.size() <= Room);
            outcome.decoded += output;
        }
    }
    outcome.ended = decoder.ended();
    return outcome;
}

QByteArray compressed(const QByteArray &bytes, int windowBits)
{
    z_stream stream{};
    fuzzCheck(deflateInit2(&stream, 1, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) == Z_OK);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    fuzzCheck(deflate(&stream, Z_FINISH) == Z_STREAM_END);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView coding = data[0] & 1 ? QByteArrayView("deflate") : "gzip";
    const QByteArray input(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);

    fuzzCheck(decode(coding, data[0], input).agrees(decode(coding, std::nullopt, input)));

    for (const auto &[name, windowBits] :
         {std::pair{"gzip", 15 + 16}, std::pair{"deflate", 15}, std::pair{"deflate", -15}}) {
        const Outcome back = decode(name, data[0], compressed(input, windowBits));
        fuzzCheck(!back.refused && back.ended && back.decoded == input);
    }
    return 0;
}
