// The reader of listings as they arrive (ListingReply): the listing must be the one that reading
// the whole reply into a tree gives, however the reply is split; and no input may crash, hang
// or take memory without bound.

#include "FuzzSplit.h"
#include "liveupdate/ListingReply.h"
#include "liveupdate/LiveUpdateSettings.h"
#include "liveupdate/SoapReply.h"
#include "liveupdate/liveUpdateXml.h"
#include "platform/VelmarError.h"

#include <QUrl>

#include <optional>
#include <vector>

namespace {

const QString Operation = QStringLiteral("get_install_files_information");
const QUrl Endpoint(QStringLiteral("http://127.0.0.1/"));

// The listing as the client read it before, from the tree of the whole reply; nothing when the
// reply is refused.
std::optional<dir_info> treeListing(const QByteArray &reply)
{
    try {
        const XmlElement response = SoapReply::interpret(
            reply, 200, "OK", Endpoint, LiveUpdateSettings::DefaultNamespace, Operation);
        const XmlElement *result = response.child(Operation + QStringLiteral("Result"));
        return result && !result->nil ? LiveUpdateXml::fromXml<dir_info>(*result) : dir_info();
    } catch (const VelmarError &) {
        return std::nullopt;
    }
}

std::optional<dir_info> streamedListing(const std::vector<QByteArrayView> &pieces)
{
    try {
        ListingReply reader(LiveUpdateSettings::DefaultNamespace, Operation);
        for (QByteArrayView piece : pieces)
            reader.feed(piece);
        QString failure;
        std::optional<XmlElement> document = reader.finish(failure);
        if (!document)
            return std::nullopt;
        SoapReply::interpret(QByteArray(), 200, "OK", Endpoint,
                             LiveUpdateSettings::DefaultNamespace, Operation, &*document);
        return reader.takeListing();
    } catch (const VelmarError &) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray reply(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    const std::optional<dir_info> whole = treeListing(reply);
    // Read in one piece, the reply gives what the tree gives.
    fuzzCheck(streamedListing({reply}) == whole);
    // In pieces, it may refuse more: the reader does not look at text after the document's end
    // that comes after the end, only at whether it is all blanks.
    if (const std::optional<dir_info> streamed = streamedListing(fuzzPieces(data, size)))
        fuzzCheck(streamed == whole);
    return 0;
}
