#include "ListingReply.h"

#include "SoapEnvelope.h"
#include "liveUpdateXml.h"
#include "platform/VelmarError.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace {

const QString ReplyName = QStringLiteral("The reply");

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

ListingReply::ListingReply(QString serviceNamespace, QString operation)
    : m_namespace(std::move(serviceNamespace))
    , m_response(operation + QStringLiteral("Response"))
    , m_result(operation + QStringLiteral("Result"))
    , m_transcoder(ReplyName)
    , m_reader(std::make_unique<QXmlStreamReader>())
    , m_bounds(ReplyName, MaxElements)
    , m_tree(ReplyName)
{
}

ListingReply::~ListingReply() = default;

void ListingReply::feed(QByteArrayView bytes)
{
    if (!m_sawText)
        m_sawText = !bytes.trimmed().isEmpty();
    read(m_transcoder.feed(bytes));
}

std::optional<XmlElement> ListingReply::finish(QString &failure)
{
    read(m_transcoder.finish());
    if (!m_sawText)
        failure = QStringLiteral("%1 is empty.").arg(ReplyName);
    else if (!m_failure.isEmpty())
        failure = m_failure;
    else if (!m_ended)
        failure = readFailure(*m_reader, ReplyName);
    if (!failure.isEmpty())
        return std::nullopt;
    return std::move(m_tree.root());
}

dir_info ListingReply::takeListing()
{
    if (!m_invalid.isEmpty())
        throw VelmarError(m_invalid);
    return std::move(m_listing);
}

void ListingReply::read(QByteArrayView utf8)
{
    if (utf8.isEmpty() || !m_failure.isEmpty())
        return;
    if (m_ended) {
        // The reader takes nothing past the end of the document, which it sees wherever the
        // root element's end is the last that came: blanks may follow it, nothing else.
        if (!std::all_of(utf8.begin(), utf8.end(), isBlank)) {
            m_failure = QStringLiteral("%1 is not well-formed XML: more follows its root element.")
                            .arg(ReplyName);
        }
        return;
    }
    m_reader->addData(utf8.toByteArray());
    m_unfinished += utf8.size();
    for (;;) {
        const QXmlStreamReader::TokenType token = m_reader->readNext();
        if (token == QXmlStreamReader::Invalid) {
            if (m_reader->error() != QXmlStreamReader::PrematureEndOfDocumentError)
                m_failure = readFailure(*m_reader, ReplyName);
            else if (m_unfinished > MaxTokenSize)
                throw VelmarError(
                    QStringLiteral("%1 holds a text, comment or tag of more than %2 bytes.")
                        .arg(ReplyName)
                        .arg(MaxTokenSize));
            return;
        }
        // The rest of these bytes may all belong to the next token.
        m_unfinished = utf8.size();
        if (token == QXmlStreamReader::EndDocument) {
            m_ended = true;
            return;
        }
        take();
    }
}

// The token the reader is at: to the listing when it is inside the result element, else to
// the tree.
void ListingReply::take()
{
    const QXmlStreamReader &reader = *m_reader;
    m_bounds.take(reader);
    if (!m_open.empty()) {
        switch (reader.tokenType()) {
        case QXmlStreamReader::StartElement:
            startListed();
            return;
        case QXmlStreamReader::Characters:
            if (m_open.back().kind == Open::Kind::Text
                || m_open.back().kind == Open::Kind::Number) {
                // Past the longest text accepted, only its length is kept, for the message.
                m_textLength += reader.text().size();
                if (m_textLength <= MaxTextLength)
                    m_text += reader.text();
            }
            return;
        case QXmlStreamReader::EndElement:
            if (m_open.size() > 1) {
                endListed();
                return;
            }
            m_open.clear(); // the result element's own end, which the tree takes
            break;
        default:
            return;
        }
    }
    if (!m_tree.take(reader))
        return; // a second root element, which the reader refuses itself
    followPath();
}

void ListingReply::followPath()
{
    const QXmlStreamReader &reader = *m_reader;
    if (reader.isEndElement()) {
        m_matched = std::min(m_matched, --m_depth);
        return;
    }
    if (!reader.isStartElement())
        return;
    // Only a child of an element on the way may be on it.
    if (m_matched != m_depth++)
        return;
    // The elements that the judge of the tree (SoapEnvelope::responseElement()) and the reader
    // of its result look at, and no other of their names.
    const bool envelope = reader.namespaceUri() == SoapEnvelope::Namespace;
    const bool service = reader.namespaceUri() == m_namespace;
    bool onTheWay = false;
    switch (m_depth) {
    case 1:
        onTheWay = envelope && reader.name() == u"Envelope";
        break;
    case 2:
        onTheWay = !m_bodySeen && envelope && reader.name() == u"Body";
        m_bodySeen = m_bodySeen || onTheWay;
        break;
    case 3:
        onTheWay = !std::exchange(m_contentSeen, true) && service && reader.name() == m_response;
        break;
    case 4:
        onTheWay = !m_resultSeen && service && reader.name() == m_result;
        m_resultSeen = m_resultSeen || onTheWay;
        break;
    default:
        break;
    }
    if (!onTheWay)
        return;
    m_matched = m_depth;
    if (m_depth == 4) {
        // A nil result reads as an empty listing, whatever it holds.
        m_open.push_back(
            isNilElement(reader) ? Open() : Open{.kind = Open::Kind::Folder, .folder = &m_listing});
    }
}

void ListingReply::startListed()
{
    const QXmlStreamReader &reader = *m_reader;
    Open &parent = m_open.back();
    Open child;
    const QStringView name = reader.name();
    const bool nil = isNilElement(reader);
    // Fields and items are in the namespace of the element that holds them (FieldReader,
    // readItems()), which is the service's all the way down from the result element.
    const bool field = reader.namespaceUri() == m_namespace;
    switch (parent.kind) {
    case Open::Kind::Folder:
    case Open::Kind::File: {
        int place = 0;
        const auto visit = [&](QStringView fieldName, auto &...value) {
            const int bit = 1 << place++;
            // The first element of the field's name fills it, unless it is nil (FieldReader).
            if (!field || fieldName != name || (parent.seen & bit))
                return;
            parent.seen |= bit;
            if (!nil)
                child = opened(fieldName, value...);
        };
        if (parent.folder)
            LiveUpdateXml::eachField(*parent.folder, visit);
        else
            LiveUpdateXml::eachField(*parent.file, visit);
        break;
    }
    case Open::Kind::Folders:
    case Open::Kind::Files:
        // Every element of the items' name is one, a nil one empty (readItems()).
        if (!field || name != parent.name)
            break;
        if (parent.folders) {
            dir_info &item = parent.folders->emplace_back();
            if (!nil)
                child = {.kind = Open::Kind::Folder, .folder = &item};
        } else {
            file_information &item = parent.files->emplace_back();
            if (!nil)
                child = {.kind = Open::Kind::File, .file = &item};
        }
        break;
    default:
        break; // what a text, or an element ignored, holds is ignored
    }
    m_open.push_back(child);
}

void ListingReply::endListed()
{
    const Open open = m_open.back();
    m_open.pop_back();
    if (open.kind != Open::Kind::Text && open.kind != Open::Kind::Number)
        return;
    try {
        checkTextLength(open.name, m_textLength);
        if (open.text)
            *open.text = QString(m_text.constData(), m_text.size()); // without room to spare
        else
            *open.number = readLongText(open.name, m_text);
    } catch (const VelmarError &error) {
        // Raised once the reply is known to be one; a fault or an error status says more.
        if (m_invalid.isEmpty())
            m_invalid = error.message();
    }
    m_text.resize(0);
    m_textLength = 0;
}

ListingReply::Open ListingReply::opened(QStringView name, Specified<QString> &text)
{
    return {.kind = Open::Kind::Text, .text = &text, .name = name};
}

ListingReply::Open ListingReply::opened(QStringView name, qint64 &number)
{
    return {.kind = Open::Kind::Number, .number = &number, .name = name};
}

ListingReply::Open ListingReply::opened(QStringView, QStringView item,
                                        Specified<std::vector<dir_info>> &folders)
{
    return {.kind = Open::Kind::Folders, .folders = &folders.edit(), .name = item};
}

ListingReply::Open ListingReply::opened(QStringView, QStringView item,
                                        Specified<std::vector<file_information>> &files)
{
    return {.kind = Open::Kind::Files, .files = &files.edit(), .name = item};
}
