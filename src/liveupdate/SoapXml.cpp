/*
 * Reads SOAP messages into small XML trees and writes request elements. parseXmlDocument converts
 * a whole document to UTF-8 with XmlTranscoder, drives a QXmlStreamReader and hands each token to
 * an XmlTreeBuilder. The builder first passes every token through XmlBounds, which refuses
 * document type declarations and entity references and caps depth and element count, and then adds
 * elements, attributes and text to the tree. The read* functions turn an element's text into a
 * schema simple type, raising VelmarError that names the element. SoapWriter and XsdText write the
 * matching text forms for outgoing elements.
 */
#include "SoapXml.h"

#include "Base64Decoder.h"
#include "XmlTranscoder.h"
#include "platform/VelmarError.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <limits>

namespace {

const QString XsiNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// Only the first 64 characters of the bad text go into the message, so a huge invalid value cannot
// bloat it.
[[noreturn]] void invalidValue(QStringView name, QStringView text, QStringView type)
{
    throw VelmarError(
        QStringLiteral("The reply is malformed: element \"%1\" holds \"%2\", which is "
                       "not a valid %3.")
            .arg(name, text.left(64), type));
}

[[noreturn]] void invalidValue(const XmlElement &element, QStringView type)
{
    invalidValue(element.name, element.text, type);
}

QStringView trimmed(const XmlElement &element)
{
    // The simple types of XML Schema collapse surrounding whitespace.
    return QStringView(element.text).trimmed();
}

// The attributes this reader keeps of the start tag the reader is at.
void readAttributes(const QXmlStreamReader &reader, XmlElement &element)
{
    for (const QXmlStreamAttribute &attribute : reader.attributes()) {
        // Only unqualified attributes are kept. A namespaced one such as xsi:nil is dropped here,
        // which is why the nil flag is read separately below.
        if (attribute.namespaceUri().isEmpty())
            element.attributes.emplace_back(attribute.name().toString(),
                                            attribute.value().toString());
    }
    element.nil = isNilElement(reader);
}

} // namespace

const XmlElement *XmlElement::child(QStringView childName) const
{
    return child(namespaceUri, childName);
}

// A linear search that returns the first match; any later child with the same name and namespace
// is never found.
const XmlElement *XmlElement::child(QStringView childNamespace, QStringView childName) const
{
    for (const XmlElement &c : children) {
        if (c.name == childName && c.namespaceUri == childNamespace)
            return &c;
    }
    return nullptr;
}

// Returns the first pair with this name, or a null QString when there is none.
QString XmlElement::attribute(QStringView attributeName) const
{
    for (const auto &[name, value] : attributes) {
        if (name == attributeName)
            return value;
    }
    return QString();
}

const XmlElement *XmlElement::firstChild() const
{
    return children.empty() ? nullptr : &children.front();
}

void refuseDtd(const QXmlStreamReader &reader, const QString &what)
{
    // The check works token by token, so it must run after every readNext(); a skipped token could
    // let a DTD through unnoticed.
    if (reader.tokenType() == QXmlStreamReader::DTD
        || reader.tokenType() == QXmlStreamReader::EntityReference)
        throw VelmarError(QStringLiteral("%1 carries a document type declaration or an entity, "
                                         "which is refused.")
                              .arg(what));
}

bool isNilElement(const QXmlStreamReader &reader)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    const QStringView nil = attributes.value(XsiNamespace, QStringLiteral("nil"));
    // An absent attribute gives an empty view and so reads as not nil. Only the exact texts "true"
    // and "1" count, without trimming.
    return nil == u"true" || nil == u"1";
}

XmlBounds::XmlBounds(QString what, qint64 maxElements)
    : m_what(std::move(what))
    , m_maxElements(maxElements)
{
}

void XmlBounds::take(const QXmlStreamReader &reader)
{
    refuseDtd(reader, m_what);
    // An end tag only lowers the depth; all other tokens that are not start tags pass unchecked.
    if (reader.tokenType() == QXmlStreamReader::EndElement) {
        --m_depth;
        return;
    }
    if (reader.tokenType() != QXmlStreamReader::StartElement)
        return;
    // The depth is checked before it is raised. The first start tag is checked at 0, so the
    // element that would open inside 512 open ones is refused, and at most MaxXmlDepth elements
    // nest.
    if (m_depth >= MaxXmlDepth) {
        throw VelmarError(
            QStringLiteral("%1 nests elements more than %2 deep.").arg(m_what).arg(MaxXmlDepth));
    }
    // The count is raised before the test, so exactly maxElements start tags pass. With 250000,
    // the 250001st throws.
    if (++m_elements > m_maxElements) {
        throw VelmarError(
            QStringLiteral("%1 holds more than %2 elements.").arg(m_what).arg(m_maxElements));
    }
    ++m_depth;
}

XmlTreeBuilder::XmlTreeBuilder(QString what)
    : m_bounds(std::move(what), MaxXmlElements)
{
}

bool XmlTreeBuilder::take(const QXmlStreamReader &reader)
{
    // A second root is turned away before the bounds see it, so it is neither counted nor checked.
    if (reader.tokenType() == QXmlStreamReader::StartElement && m_open.empty() && m_haveRoot)
        return false;
    m_bounds.take(reader);
    switch (reader.tokenType()) {
    case QXmlStreamReader::StartElement: {
        XmlElement *element = &m_root;
        if (!m_open.empty())
            element = &m_open.back()->children.emplace_back();
        // The first start tag fills m_root itself, and every later one becomes a child of the
        // innermost open element.
        m_haveRoot = true;
        element->namespaceUri = reader.namespaceUri().toString();
        element->name = reader.name().toString();
        readAttributes(reader, *element);
        for (const QXmlStreamNamespaceDeclaration &declaration : reader.namespaceDeclarations())
            element->namespaceDeclarations.emplace_back(declaration.prefix().toString(),
                                                        declaration.namespaceUri().toString());
        m_open.push_back(element);
        break;
    }
    case QXmlStreamReader::EndElement:
        if (!m_open.empty())
            m_open.pop_back();
        break;
    case QXmlStreamReader::Characters:
        if (!m_open.empty())
            m_open.back()->text += reader.text();
        break;
    default:
        break;
    }
    return true;
}

XmlElement parseXmlDocument(const QByteArray &document, const QString &what)
{
    // A blank document gets its own message instead of the reader's premature-end error.
    if (document.trimmed().isEmpty())
        throw VelmarError(QStringLiteral("%1 is empty.").arg(what));
    QXmlStreamReader reader(XmlTranscoder::toUtf8(document, what));
    XmlTreeBuilder tree(what);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!tree.take(reader))
            break; // a second root element: the reader reports it as an error below
    }
    if (reader.hasError())
        throw VelmarError(readFailure(reader, what));
    // The tree is moved out of the builder, which goes away at return.
    return std::move(tree.root());
}

QString readFailure(const QXmlStreamReader &reader, const QString &what)
{
    // A reply cut off in transit is reported as incomplete rather than with the reader's position
    // and error text.
    if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return QStringLiteral("%1 ended before it was complete.").arg(what);
    return QStringLiteral("%1 is not well-formed XML (line %2, column %3: %4).")
        .arg(what)
        .arg(reader.lineNumber())
        .arg(reader.columnNumber())
        .arg(reader.errorString());
}

void checkTextLength(QStringView name, qsizetype length)
{
    if (length > MaxTextLength) {
        throw VelmarError(QStringLiteral("The element \"%1\" holds a text of %2 characters; at "
                                         "most %3 are accepted.")
                              .arg(name)
                              .arg(length)
                              .arg(MaxTextLength));
    }
}

QString readText(const XmlElement &element)
{
    // The length is counted in QString UTF-16 units.
    checkTextLength(element.name, element.text.size());
    return element.text;
}

int readInt(const XmlElement &element)
{
    bool ok = false;
    // Values outside the int range fail the conversion too: "2147483648" is refused as an invalid
    // xs:int.
    const int value = trimmed(element).toInt(&ok);
    if (!ok)
        invalidValue(element, u"xs:int");
    return value;
}

qint64 readLong(const XmlElement &element)
{
    return readLongText(element.name, element.text);
}

qint64 readLongText(QStringView name, QStringView text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        invalidValue(name, text, u"xs:long");
    return value;
}

double readDouble(const XmlElement &element)
{
    const QStringView text = trimmed(element);
    if (text == u"INF")
        return std::numeric_limits<double>::infinity();
    if (text == u"-INF")
        return -std::numeric_limits<double>::infinity();
    if (text == u"NaN")
        return std::numeric_limits<double>::quiet_NaN();
    bool ok = false;
    const double value = text.toDouble(&ok);
    // toDouble() also accepts spellings of infinity that xs:double does not.
    if (!ok || !std::isfinite(value))
        invalidValue(element, u"xs:double");
    return value;
}

QDateTime readDateTime(const XmlElement &element)
{
    // An empty or partial text gives an invalid QDateTime and is refused.
    const QDateTime value = QDateTime::fromString(trimmed(element).toString(), Qt::ISODateWithMs);
    if (!value.isValid())
        invalidValue(element, u"xs:dateTime");
    return value;
}

QByteArray readBase64(const XmlElement &element)
{
    // The text is narrowed to Latin-1 before decoding, and whether the characters are valid base64
    // is left to Base64Decoder.
    return Base64Decoder::decode(element.text.toLatin1());
}

SoapWriter::SoapWriter(QXmlStreamWriter &writer, QString namespaceUri)
    : m_writer(writer)
    , m_namespace(std::move(namespaceUri))
{
}

void SoapWriter::begin(const QString &name)
{
    m_writer.writeStartElement(m_namespace, name);
}

void SoapWriter::end()
{
    m_writer.writeEndElement();
}

void SoapWriter::simple(const QString &name, const QString &value)
{
    // A literal CR would be read back as a line feed (XML normalizes line ends), so it goes
    // out as a character reference.
    m_writer.writeStartElement(m_namespace, name);
    // Each CR splits the value. "a\r\nb" becomes "a", then &#13;, then "\nb". A value with no CR
    // is written in one piece, and the start and end tags are written even for an empty value.
    const QList<QStringView> lines = QStringView(value).split(u'\r');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            m_writer.writeEntityReference(QStringLiteral("#13"));
        m_writer.writeCharacters(lines[i].toString());
    }
    m_writer.writeEndElement();
}

void SoapWriter::text(const QString &name, const QString &value)
{
    simple(name, value);
}

void SoapWriter::boolean(const QString &name, bool value)
{
    simple(name, XsdText::fromBoolean(value));
}

void SoapWriter::int32(const QString &name, int value)
{
    simple(name, QString::number(value));
}

void SoapWriter::int64(const QString &name, qint64 value)
{
    simple(name, QString::number(value));
}

void SoapWriter::real(const QString &name, double value)
{
    simple(name, XsdText::fromDouble(value));
}

void SoapWriter::dateTime(const QString &name, const QDateTime &value)
{
    simple(name, XsdText::fromDateTime(value));
}

void SoapWriter::base64(const QString &name, const QByteArray &value)
{
    // toBase64 yields only ASCII, so converting it from Latin-1 loses nothing.
    simple(name, QString::fromLatin1(value.toBase64()));
}

namespace XsdText {

QString fromBoolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString fromDouble(double value)
{
    // These spellings are the ones readDouble accepts, so every double, NaN and the infinities
    // included, reads back.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // The shortest text that reads back as the same double.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString fromDateTime(const QDateTime &value)
{
    // A date-time field is always written; an unset one goes out as the smallest dateTime
    // value, as .NET services write an unset DateTime.
    if (!value.isValid())
        return QStringLiteral("0001-01-01T00:00:00");
    // A local time goes out with its offset, or the service could not tell which time it is.
    if (value.timeSpec() == Qt::LocalTime)
        return value.toOffsetFromUtc(value.offsetFromUtc()).toString(Qt::ISODateWithMs);
    // Times in UTC or with a fixed offset keep their spec, so the ISO text carries a Z or their
    // offset.
    return value.toString(Qt::ISODateWithMs);
}

} // namespace XsdText
