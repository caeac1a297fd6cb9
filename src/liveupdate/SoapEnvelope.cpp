/*
 * Writes and checks SOAP 1.1 document/literal messages. request() and response() share message():
 * startEnvelope opens Envelope and Body, startOperation the operation element, the caller's
 * BodyWriter fills it through SoapWriter, and writeEndDocument closes every element still open.
 * RequestTemplate runs request() once with marker values and cuts its bytes at the markers, so
 * that fill() only splices escaped values between the pieces; responseFrame() splits a reply
 * around its result text the same way. On the reading side bodyContent() finds the body's first
 * element, and responseElement() turns a fault into a ServiceFault whose code namespace comes from
 * the declarations along the fault's path.
 */
#include "SoapEnvelope.h"

#include "ServiceFault.h"
#include "platform/VelmarError.h"

#include <QXmlStreamWriter>

#include <algorithm>
#include <iterator>

namespace SoapEnvelope {

namespace {

const QString XsiNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString XsdNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema");

// Namespaces written before a start element are declared on that element, so soap, xsi and xsd all
// land on Envelope and hold for the whole message.
void startEnvelope(QXmlStreamWriter &xml)
{
    xml.writeStartDocument();
    xml.writeNamespace(Namespace, QStringLiteral("soap"));
    xml.writeNamespace(XsiNamespace, QStringLiteral("xsi"));
    xml.writeNamespace(XsdNamespace, QStringLiteral("xsd"));
    xml.writeStartElement(Namespace, QStringLiteral("Envelope"));
    xml.writeStartElement(Namespace, QStringLiteral("Body"));
}

// The operation element declares the service namespace as the default one, so that its
// children (qualified, as the schema's elementFormDefault says) carry no prefixes.
void startOperation(QXmlStreamWriter &xml, const QString &serviceNamespace, const QString &name)
{
    xml.writeDefaultNamespace(serviceNamespace);
    xml.writeStartElement(serviceNamespace, name);
}

// The writer appends straight into `bytes`; writeEndDocument closes the operation element, Body
// and Envelope in turn, so `writeContent` must leave no element of its own open.
QByteArray message(const QString &serviceNamespace, const QString &element,
                   const BodyWriter &writeContent)
{
    QByteArray bytes;
    // Room for a usual message at once, rather than growing it tag by tag.
    bytes.reserve(1024);
    QXmlStreamWriter xml(&bytes);
    startEnvelope(xml);
    startOperation(xml, serviceNamespace, element);
    SoapWriter writer(xml, serviceNamespace);
    writeContent(writer);
    xml.writeEndDocument();
    return bytes;
}

// Shows a name as "{namespace}name", or bare when it has no namespace, for error messages.
QString describe(const XmlElement &element)
{
    return element.namespaceUri.isEmpty()
               ? element.name
               : QStringLiteral("{%1}%2").arg(element.namespaceUri, element.name);
}

// Only the body's first element is returned; any elements after it are not looked at here.
const XmlElement &bodyContent(const XmlElement &document, const QString &what)
{
    if (document.namespaceUri != Namespace || document.name != u"Envelope")
        throw VelmarError(QStringLiteral("%1 is not a SOAP 1.1 envelope: it starts with %2.")
                              .arg(what, describe(document)));
    const XmlElement *body = document.child(u"Body");
    if (!body)
        throw VelmarError(QStringLiteral("%1 has no SOAP body.").arg(what));
    const XmlElement *content = body->firstChild();
    if (!content)
        throw VelmarError(QStringLiteral("%1 has an empty SOAP body.").arg(what));
    return *content;
}

// Fault children are unqualified in SOAP 1.1; some stacks qualify them all the same.
const XmlElement *faultPart(const XmlElement &fault, QStringView name)
{
    for (const XmlElement &child : fault.children) {
        if (child.name == name)
            return &child;
    }
    return nullptr;
}

// A missing part and a part holding only whitespace both give an empty string.
QString faultText(const XmlElement *part)
{
    return part ? part->text.trimmed() : QString();
}

// The namespace that the prefix of the qualified name `name` stands for inside the last of
// `path`, the elements that lead to it from the root; the default namespace for a name without
// one.
QString namespaceOf(QStringView name, std::initializer_list<const XmlElement *> path)
{
    // For "soap:Server" the prefix is "soap"; with no colon indexOf gives -1, clamped to 0, so the
    // prefix is empty and matches a default namespace declaration. The path is walked from its
    // last element back to the root, so the nearest declaration wins, and a prefix declared
    // nowhere gives an empty string.
    const QStringView prefix = name.first(std::max<qsizetype>(name.indexOf(u':'), 0));
    for (auto element = std::rbegin(path); element != std::rend(path); ++element) {
        for (const auto &[declared, uri] : (*element)->namespaceDeclarations) {
            if (declared == prefix)
                return uri;
        }
    }
    return QString();
}

} // namespace

QByteArray soapAction(const QString &serviceNamespace, const QString &operation)
{
    return '"' + (serviceNamespace + operation).toUtf8() + '"';
}

QByteArray request(const QString &serviceNamespace, const QString &operation,
                   const BodyWriter &writeParameters)
{
    return message(serviceNamespace, operation, writeParameters);
}

RequestTemplate::RequestTemplate(const QString &serviceNamespace, const QString &operation,
                                 const QStringList &parameters)
{
    // Each value's place is marked by a character of the private use area, which the writer
    // passes through and no namespace or name of the service holds.
    const auto marker = [](qsizetype index) {
        // A distinct character per index, so each marker can be found and cut on its own, in the
        // parameters' order.
        return QString(QChar(0xE000 + int(index)));
    };
    QByteArray whole = request(serviceNamespace, operation, [&](SoapWriter &writer) {
        for (qsizetype i = 0; i < parameters.size(); ++i)
            writer.text(parameters[i], marker(i));
    });
    // The writer writes the parameters in order, so each marker comes after the one before it:
    // piece i is what precedes marker i, and the bytes up to and including that marker are dropped
    // before the next search.
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        const QByteArray place = marker(i).toUtf8();
        // A namespace that holds such characters itself leaves every request to the writer.
        if (whole.count(place) != 1) {
            // An empty m_pieces makes every fill() return none, since values.size() + 1 is never
            // zero.
            m_pieces.clear();
            return;
        }
        const qsizetype at = whole.indexOf(place);
        m_pieces.push_back(whole.left(at));
        whole.remove(0, at + place.size());
    }
    m_pieces.push_back(whole);
}

std::optional<QByteArray> RequestTemplate::fill(std::initializer_list<QStringView> values) const
{
    // A count of values other than the template's parameters gives none rather than a shifted
    // request.
    if (values.size() + 1 != m_pieces.size())
        return std::nullopt;
    QByteArray bytes;
    // UTF-8 takes at most three bytes per UTF-16 unit (a pair of surrogates takes four for two),
    // and 64 more leaves room for a few entities; more escaping just grows the array.
    qsizetype size = 0;
    for (const QByteArray &piece : m_pieces)
        size += piece.size();
    for (QStringView value : values)
        size += value.size() * 3;
    bytes.reserve(size + 64);
    auto piece = m_pieces.cbegin();
    for (QStringView value : values) {
        bytes += *piece++;
        for (const QChar c : value) {
            // Every surrogate unit is refused, paired or not, so a character outside the Basic
            // Multilingual Plane also sends the caller to request(); so does any control
            // character, tab and line feed included.
            if (c.unicode() < 0x20 || c.isSurrogate() || c.isNonCharacter())
                return std::nullopt;
        }
        // As the writer escapes text.
        for (const char c : value.toUtf8()) {
            // Bytes of multibyte UTF-8 sequences all have the high bit set, so they never match
            // these cases and are copied unchanged; an apostrophe is not escaped either.
            switch (c) {
            case '<':
                bytes += "&lt;";
                break;
            case '>':
                bytes += "&gt;";
                break;
            case '&':
                bytes += "&amp;";
                break;
            case '"':
                bytes += "&quot;";
                break;
            default:
                bytes += c;
            }
        }
    }
    // The piece after the last value, or the only piece when there are no values.
    bytes += *piece;
    return bytes;
}

QByteArray response(const QString &serviceNamespace, const QString &operation,
                    const BodyWriter &writeResult)
{
    return message(serviceNamespace, operation + QStringLiteral("Response"), writeResult);
}

// Opens the same elements as response() does, but with the result element left open so that its
// text can be sent apart from these bytes.
Frame responseFrame(const QString &serviceNamespace, const QString &operation,
                    const QString &resultElement)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    startEnvelope(xml);
    startOperation(xml, serviceNamespace, operation + QStringLiteral("Response"));
    xml.writeStartElement(serviceNamespace, resultElement);
    // Without it the writer, reaching the end of the document, would close the result as an empty
    // "<result/>" and leave no place between start and end tags.
    xml.writeCharacters(QString()); // closes the start tag: the payload follows it
    Frame frame;
    frame.prefix = bytes;
    xml.writeEndDocument();
    // The prefix was copied before the end was written, so the suffix is exactly what
    // writeEndDocument added: the closing tags from the result element up to Envelope.
    frame.suffix = bytes.mid(frame.prefix.size());
    return frame;
}

// The fault children are written unqualified and no default namespace is declared, so they are in
// no namespace, as SOAP 1.1 has them; the envelope's children are closed by writeEndDocument.
QByteArray fault(const QString &faultCode, const QString &faultString)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    startEnvelope(xml);
    xml.writeStartElement(Namespace, QStringLiteral("Fault"));
    xml.writeTextElement(QStringLiteral("faultcode"), faultCode);
    xml.writeTextElement(QStringLiteral("faultstring"), faultString);
    xml.writeEmptyElement(QStringLiteral("detail"));
    xml.writeEndDocument();
    return bytes;
}

// Unlike bodyContent(), it never throws: anything that is not an envelope with a Fault as the
// body's first element gives false.
bool isFault(const XmlElement &document)
{
    if (document.namespaceUri != Namespace || document.name != u"Envelope")
        return false;
    const XmlElement *body = document.child(u"Body");
    const XmlElement *content = body ? body->firstChild() : nullptr;
    return content && content->namespaceUri == Namespace && content->name == u"Fault";
}

const XmlElement &responseElement(const XmlElement &document, const QString &serviceNamespace,
                                  const QString &operation)
{
    const XmlElement &content = bodyContent(document, QStringLiteral("The reply"));
    if (content.namespaceUri == Namespace && content.name == u"Fault") {
        // For faultcode "soap:Client" with soap declared on Envelope, the path from the document
        // down to faultcode resolves it to the envelope namespace, and ServiceFault marks the
        // fault as lasting.
        const XmlElement *codePart = faultPart(content, u"faultcode");
        const QString code = faultText(codePart);
        const QString codeNamespace =
            codePart ? namespaceOf(code, {&document, document.child(u"Body"), &content, codePart})
                     : QString();
        const QString text = faultText(faultPart(content, u"faultstring"));
        // An empty faultstring leaves only the code to show in the message.
        if (text.isEmpty()) {
            throw ServiceFault(
                code, codeNamespace,
                QStringLiteral("The live-update service reported a fault (%1).").arg(code));
        }
        throw ServiceFault(
            code, codeNamespace,
            QStringLiteral("The live-update service reported a fault: %1").arg(text));
    }
    const QString expected = operation + QStringLiteral("Response");
    // Both the namespace and the name must match exactly; a reply to another operation is refused
    // here even when well formed.
    if (content.namespaceUri != serviceNamespace || content.name != expected) {
        throw VelmarError(QStringLiteral("The reply holds %1 where {%2}%3 was expected.")
                              .arg(describe(content), serviceNamespace, expected));
    }
    return content;
}

const XmlElement &requestElement(const XmlElement &document, const QString &serviceNamespace)
{
    const XmlElement &content = bodyContent(document, QStringLiteral("The request"));
    // Only the namespace is checked; which operation the element names is left to the caller.
    if (content.namespaceUri != serviceNamespace) {
        throw VelmarError(QStringLiteral("The request holds %1, which is not in the service "
                                         "namespace %2.")
                              .arg(describe(content), serviceNamespace));
    }
    return content;
}

} // namespace SoapEnvelope
