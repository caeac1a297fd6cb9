// The mirror's request reader: the requests read from a connection's bytes must not depend on
// how the bytes arrive, must stay within the reader's bounds, and no input may crash it, the
// SOAP reader that takes their bodies or the reading of the codings they accept.

#include "FuzzSplit.h"
#include "liveupdate/LiveUpdateSettings.h"
#include "liveupdate/SoapEnvelope.h"
#include "liveupdate/SoapXml.h"
#include "liveupdate_mirror/HttpRequestReader.h"
#include "liveupdate_mirror/ReplyCompression.h"
#include "platform/VelmarError.h"

#include <QList>

namespace {

// What a connection makes of its bytes: the requests, then the refusal's status or 0.
struct Reading
{
    QList<HttpRequest> requests;
    int refusal = 0;
};

bool sameRequest(const HttpRequest &a, const HttpRequest &b)
{
    return a.method == b.method && a.target == b.target && a.version == b.version
           && a.headers == b.headers && a.body == b.body;
}

Reading read(const std::vector<QByteArrayView> &pieces)
{
    Reading reading;
    HttpRequestReader reader;
    try {
        for (QByteArrayView piece : pieces) {
            reader.append(piece);
            while (std::optional<HttpRequest> request = reader.next())
                reading.requests.append(std::move(*request));
        }
    } catch (const HttpRefusal &refusal) {
        fuzzCheck(refusal.status >= 400 && refusal.status < 600);
        reading.refusal = refusal.status;
    }
    return reading;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const std::vector<QByteArrayView> pieces = fuzzPieces(data, size);
    const Reading split = read(pieces);
    const Reading whole =
        read({QByteArrayView(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1)});
    fuzzCheck(split.refusal == whole.refusal);
    fuzzCheck(split.requests.size() == whole.requests.size());
    for (qsizetype i = 0; i < split.requests.size(); ++i) {
        const HttpRequest &request = split.requests[i];
        fuzzCheck(sameRequest(request, whole.requests[i]));
        fuzzCheck(request.body.size() <= HttpRequestReader::MaxBodySize);
        // Whatever a client says it accepts, a mirror told never to compress does not.
        ReplyCompression compression(ReplyCompression::Mode::Always);
        const bool gzip = compression.gzip(QHostAddress(QHostAddress::LocalHost), request);
        compression.setMode(ReplyCompression::Mode::Off);
        fuzzCheck(!compression.gzip(QHostAddress(QHostAddress::LocalHost), request));
        fuzzCheck(!gzip || !request.header("Accept-Encoding").isNull());
        try {
            const XmlElement document =
                parseXmlDocument(request.body, QStringLiteral("The request"));
            const XmlElement &operation =
                SoapEnvelope::requestElement(document, LiveUpdateSettings::DefaultNamespace);
            for (const XmlElement &parameter : operation.children) {
                readText(parameter);
                readLong(parameter);
            }
        } catch (const VelmarError &) {
        }
    }
    return 0;
}
