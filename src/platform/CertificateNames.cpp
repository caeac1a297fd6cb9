/*
 * Checks a host against a certificate's names. certificate_names_host() drops one trailing dot
 * from the host, and if the host parses as an address it compares the raw bytes with the address
 * entries. Otherwise it tests each DNS entry in turn with nameMatches().
 */
#include "CertificateNames.h"

#include <QHostAddress>

namespace {

bool nameMatches(QStringView host, QStringView entry)
{
    // An entry written with a trailing dot compares like one without it.
    if (entry.endsWith(u'.'))
        entry.chop(1);
    if (entry.compare(host, Qt::CaseInsensitive) == 0)
        return true;
    // For example "*.com" holds one dot and is refused, while "*.example.com" holds two.
    if (!entry.startsWith(u"*.") || entry.count(u'.') < 2)
        return false;
    const qsizetype firstDot = host.indexOf(u'.');
    // The wildcard stands for one label, which may not be empty.
    return firstDot > 0 && host.mid(firstDot).compare(entry.mid(1), Qt::CaseInsensitive) == 0;
}

QByteArray addressBytes(const QHostAddress &address)
{
    // An IPv4 address becomes 4 bytes, most significant first; any other address becomes its 16
    // bytes.
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 value = address.toIPv4Address();
        const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
        return QByteArray(bytes, 4);
    }
    const Q_IPV6ADDR value = address.toIPv6Address();
    return QByteArray(reinterpret_cast<const char *>(value.c), 16);
}

} // namespace

bool certificate_names_host(const QString &host, const QStringList &dnsNames,
                            const QList<QByteArray> &addresses)
{
    QStringView name(host);
    if (name.endsWith(u'.'))
        name.chop(1);
    if (name.isEmpty())
        return false;
    // An address is matched only against address entries, never against the DNS names.
    if (const QHostAddress address(name.toString()); !address.isNull())
        return addresses.contains(addressBytes(address));
    for (const QString &entry : dnsNames) {
        if (nameMatches(name, entry))
            return true;
    }
    return false;
}
