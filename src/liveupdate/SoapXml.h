#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <utility>
#include <vector>

class QXmlStreamReader;
class QXmlStreamWriter;

// A parsed XML element: enough of a tree to read SOAP messages, which are small once the large
// stream payloads are taken out of them (see SoapReplyStream).
struct XmlElement
{
    QString namespaceUri;
    QString name;
    QString text;     // the character data directly inside, CDATA included
    bool nil = false; // xsi:nil="true": reads as absent
    std::vector<std::pair<QString, QString>> attributes; // the unqualified ones, name and value
    // The namespaces its start tag declares, by prefix (empty for the default namespace): what
    // a qualified name in its text, such as a fault's code, stands for.
    std::vector<std::pair<QString, QString>> namespaceDeclarations;
    std::vector<XmlElement> children;

    // The value of an unqualified attribute, or a null string.
    QString attribute(QStringView attributeName) const;

    // The first child with this name in this element's namespace (the contract qualifies
    // every element with the service namespace), or null.
    const XmlElement *child(QStringView childName) const;
    const XmlElement *child(QStringView childNamespace, QStringView childName) const;
    // The first child element, or null.
    const XmlElement *firstChild() const;
};

// Bounds of a parsed document, far above what the contract's messages need (a folder tree
// nests two elements per level). Listings, which hold far more elements, are not read into a
// tree but into a dir_info, within bounds of their own (ListingReply).
constexpr qsizetype MaxXmlDepth = 512;
constexpr qint64 MaxXmlElements = 250000;
// The longest text a text field of the contract may hold; the longest of them are names,
// which are path components.
constexpr qsizetype MaxTextLength = 32768;

// Parses a whole document, in UTF-8 or UTF-16 or UTF-32 (XmlTranscoder). Refuses a document
// type declaration (and with it every entity but the predefined ones), and a document deeper or
// larger than the bounds above; tells a document that stops early from one that is not
// well-formed. `what` names the document in messages ("the reply", "the request").
XmlElement parseXmlDocument(const QByteArray &document, const QString &what);

// Why the reader stopped short of the end of a document: the message parseXmlDocument raises.
QString readFailure(const QXmlStreamReader &reader, const QString &what);

// Keeps the tokens of a reader that its owner drives within the bounds: refuses a document type
// declaration, a document deeper than MaxXmlDepth and one with more elements than `maxElements`.
class XmlBounds
{
public:
    XmlBounds(QString what, qint64 maxElements);

    // Takes the token the reader is at; raises VelmarError past the bounds.
    void take(const QXmlStreamReader &reader);

private:
    QString m_what;
    qint64 m_maxElements;
    qsizetype m_depth = 0;
    qint64 m_elements = 0;
};

// Builds the tree of a document from the tokens of a reader that its owner drives, within the
// bounds above: what parseXmlDocument does, for a reader fed as the document arrives.
class XmlTreeBuilder
{
public:
    explicit XmlTreeBuilder(QString what);

    // Takes the token the reader is at; raises VelmarError past the bounds. Returns false at
    // the start of a second root element, which the reader then reports as an error.
    bool take(const QXmlStreamReader &reader);
    // The root element has ended.
    bool complete() const { return m_haveRoot && m_open.empty(); }
    XmlElement &root() { return m_root; }

private:
    XmlBounds m_bounds;
    XmlElement m_root;
    // The open elements, innermost last. Built without recursion, so that a deep document
    // cannot exhaust the stack; the depth is capped anyway, since every reader of the tree
    // walks it recursively.
    std::vector<XmlElement *> m_open;
    bool m_haveRoot = false;
};

// Throws when the reader met a document type declaration; call after each readNext().
void refuseDtd(const QXmlStreamReader &reader, const QString &what);

// Whether the start tag the reader is at says xsi:nil="true": the element reads as absent.
bool isNilElement(const QXmlStreamReader &reader);

// Readers of the schema's simple types. Each raises VelmarError naming the element when its
// text is not a valid value of the type, or (readText) is longer than MaxTextLength.
QString readText(const XmlElement &element);
int readInt(const XmlElement &element);
qint64 readLong(const XmlElement &element);
double readDouble(const XmlElement &element);
QDateTime readDateTime(const XmlElement &element);
QByteArray readBase64(const XmlElement &element);
// The same checks for the text of an element read by other means than into a tree.
void checkTextLength(QStringView name, qsizetype length);
qint64 readLongText(QStringView name, QStringView text);

// Writes elements of one namespace, each child with the XML form of its schema type.
class SoapWriter
{
public:
    SoapWriter(QXmlStreamWriter &writer, QString namespaceUri);

    void begin(const QString &name);
    void end();

    void text(const QString &name, const QString &value);
    void boolean(const QString &name, bool value);
    void int32(const QString &name, int value);
    void int64(const QString &name, qint64 value);
    void real(const QString &name, double value);
    void dateTime(const QString &name, const QDateTime &value);
    void base64(const QString &name, const QByteArray &value);

    const QString &namespaceUri() const { return m_namespace; }

private:
    void simple(const QString &name, const QString &value);

    QXmlStreamWriter &m_writer;
    QString m_namespace;
};

// The XML form of the schema's simple types, shared by the writer and the tests.
namespace XsdText {
QString fromBoolean(bool value);
QString fromDouble(double value);
QString fromDateTime(const QDateTime &value);
} // namespace XsdText
