#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Whether a server certificate's names cover the host a connection was made to, by the rules
// browsers and curl follow: an address only by an address entry (4 or 16 bytes), a name only by
// a DNS entry, compared without regard to case; "*" as the whole first label of an entry stands
// for exactly one label, and never in an entry of fewer than three labels.
bool certificate_names_host(const QString &host, const QStringList &dnsNames,
                            const QList<QByteArray> &addresses);
