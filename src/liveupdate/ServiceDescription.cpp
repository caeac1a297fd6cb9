/*
 * Builds the live-update contract from the WSDL resource compiled in, with the caller's namespace
 * and address put in place of the defaults, and reads the SOAP endpoint back out of a WSDL 1.1
 * description. document() works on the raw bytes by text replacement and never parses them, while
 * endpoint() parses the description into an XmlElement tree and walks definitions, service, port
 * and soap:address by name. Every failure in either reaches the caller as a VelmarError.
 */
#include "ServiceDescription.h"

#include "LiveUpdateSettings.h"
#include "SoapXml.h"
#include "platform/VelmarError.h"

#include <QFile>
#include <QUrl>

namespace ServiceDescription {

namespace {

const QString WsdlNamespace = QStringLiteral("http://schemas.xmlsoap.org/wsdl/");
const QString WsdlSoapNamespace = QStringLiteral("http://schemas.xmlsoap.org/wsdl/soap/");

// Escaped as the file writes attribute values, so that the text searched for matches the bytes
// there: an "&" in an address becomes "&amp;" on both sides of the replacement.
QByteArray attributeText(const QString &value)
{
    return value.toHtmlEscaped().toUtf8();
}

// Only direct children are searched, and the first one whose namespace, local name and name
// attribute all match wins; none gives null.
const XmlElement *namedChild(const XmlElement &parent, const QString &namespaceUri,
                             QStringView kind, const QString &name)
{
    for (const XmlElement &child : parent.children) {
        if (child.namespaceUri == namespaceUri && child.name == kind
            && child.attribute(u"name") == name)
            return &child;
    }
    return nullptr;
}

} // namespace

QByteArray document(const QString &serviceNamespace, const QString &address)
{
    QFile file(QStringLiteral(":/liveupdate/liveUpdate.wsdl"));
    if (!file.open(QIODevice::ReadOnly))
        throw VelmarError(QStringLiteral("The live-update service description is missing."));
    QByteArray text = file.readAll();
    // The file names the default namespace and endpoint only in attribute values.
    text.replace('"' + attributeText(LiveUpdateSettings::DefaultUrl) + '"',
                 '"' + attributeText(address) + '"');
    // Unlike the address, this pattern has no closing quote, so it also rewrites every attribute
    // value that merely starts with the default namespace and keeps the rest of that value.
    text.replace('"' + attributeText(LiveUpdateSettings::DefaultNamespace),
                 '"' + attributeText(serviceNamespace));
    return text;
}

QString endpoint(const QByteArray &description, const QString &service, const QString &port)
{
    const QString what = QStringLiteral("The service description");
    const XmlElement root = parseXmlDocument(description, what);
    if (root.namespaceUri != WsdlNamespace || root.name != u"definitions")
        throw VelmarError(QStringLiteral("%1 is not a WSDL 1.1 document.").arg(what));
    const XmlElement *serviceElement = namedChild(root, WsdlNamespace, u"service", service);
    // Each step is null when the one before it found nothing, so a missing service, port or
    // address all end in the one error below.
    const XmlElement *portElement =
        serviceElement ? namedChild(*serviceElement, WsdlNamespace, u"port", port) : nullptr;
    const XmlElement *address =
        portElement ? portElement->child(WsdlSoapNamespace, u"address") : nullptr;
    if (!address) {
        throw VelmarError(
            QStringLiteral("%1 has no SOAP address for port \"%2\" of service \"%3\".")
                .arg(what, port, service));
    }
    // A missing location attribute gives an empty string, which fails the check below like any
    // address that is not http or https; an accepted one is returned as written, not as QUrl would
    // reformat it.
    const QString location = address->attribute(u"location");
    const QUrl url(location);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")) {
        throw VelmarError(QStringLiteral("%1 gives \"%2\" as the service address, which is not an "
                                         "http or https address.")
                              .arg(what, location));
    }
    return location;
}

} // namespace ServiceDescription
