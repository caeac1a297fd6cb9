/*
 * Table-driven test of certificate_names_host, which decides whether a host string is covered by a
 * certificate's list of names or its list of raw addresses. namesTheHost_data builds one row per
 * case: a host, the names, the addresses and the expected answer. namesTheHost fetches each row
 * and compares the call's result with that answer. The rows cover case folding, trailing dots, the
 * wildcard rules, hosts written as addresses (matched by address bytes only, never by name text)
 * and empty input.
 */
#include "platform/CertificateNames.h"

#include <QTest>

class tst_CertificateNames : public QObject
{
    Q_OBJECT

private slots:
    void namesTheHost_data();
    void namesTheHost();
};

void tst_CertificateNames::namesTheHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QByteArray>>("addresses");
    QTest::addColumn<bool>("named");

    // Addresses are raw bytes rather than text: four bytes for an IPv4 entry, sixteen for an IPv6
    // one.
    const QList<QByteArray> loopback = {QByteArray("\x7f\x00\x00\x01", 4)};
    // Sixteen zero bytes with only the last set to 1; the row "ipv6-address" expects it to match
    // "::1".
    QByteArray ipv6Loopback(16, '\0');
    ipv6Loopback[15] = 1;
    const QStringList mirror = {u"mirror.velmar.example"_qs};
    const QStringList wildcard = {u"*.velmar.example"_qs};

    QTest::newRow("same-name") << u"mirror.velmar.example"_qs << mirror << QList<QByteArray>()
                               << true;
    QTest::newRow("name-in-other-case")
        << u"Mirror.VELMAR.example"_qs << mirror << QList<QByteArray>() << true;
    QTest::newRow("trailing-dots")
        << u"mirror.velmar.example."_qs << QStringList{u"mirror.velmar.example."_qs}
        << QList<QByteArray>() << true;
    QTest::newRow("other-name") << u"other.velmar.example"_qs << mirror << QList<QByteArray>()
                                << false;
    QTest::newRow("longer-name") << u"mirror.velmar.example.evil"_qs << mirror
                                 << QList<QByteArray>() << false;
    // A wildcard stands for exactly one whole leftmost label, so "*.velmar.example" matches
    // "mirror.velmar.example" but neither "a.mirror.velmar.example" nor "velmar.example" itself.
    QTest::newRow("wildcard-one-label")
        << u"mirror.velmar.example"_qs << wildcard << QList<QByteArray>() << true;
    QTest::newRow("wildcard-not-two-labels")
        << u"a.mirror.velmar.example"_qs << wildcard << QList<QByteArray>() << false;
    QTest::newRow("wildcard-not-the-bare-domain")
        << u"velmar.example"_qs << wildcard << QList<QByteArray>() << false;
    // "*.example" has only one label after the star, and no host is matched by it.
    QTest::newRow("wildcard-not-for-a-top-level-domain")
        << u"velmar.example"_qs << QStringList{u"*.example"_qs} << QList<QByteArray>() << false;
    QTest::newRow("wildcard-only-as-a-whole-label")
        << u"mirror.velmar.example"_qs << QStringList{u"mir*.velmar.example"_qs}
        << QList<QByteArray>() << false;
    QTest::newRow("address") << u"127.0.0.1"_qs << QStringList() << loopback << true;
    QTest::newRow("other-address") << u"127.0.0.2"_qs << QStringList() << loopback << false;
    // An address is never matched by a name, however it is written.
    QTest::newRow("address-as-a-name")
        << u"127.0.0.1"_qs << QStringList{u"127.0.0.1"_qs} << QList<QByteArray>() << false;
    QTest::newRow("address-not-by-wildcard")
        << u"10.0.0.1"_qs << QStringList{u"*.0.0.1"_qs} << QList<QByteArray>() << false;
    QTest::newRow("ipv6-address") << u"::1"_qs << QStringList() << QList{ipv6Loopback} << true;
    QTest::newRow("ipv4-is-not-its-ipv6-form")
        << u"127.0.0.1"_qs << QStringList() << QList{ipv6Loopback} << false;
    QTest::newRow("no-names-at-all")
        << u"mirror.velmar.example"_qs << QStringList() << QList<QByteArray>() << false;
    // A null host against a list holding one null name must fail, so an empty value never matches
    // another empty value.
    QTest::newRow("empty-host") << QString() << QStringList{QString()} << QList<QByteArray>()
                                << false;
}

void tst_CertificateNames::namesTheHost()
{
    QFETCH(QString, host);
    QFETCH(QStringList, names);
    QFETCH(QList<QByteArray>, addresses);
    QFETCH(bool, named);
    // Each row runs separately, and a failure names the row, such as "wildcard-not-two-labels".
    QCOMPARE(certificate_names_host(host, names, addresses), named);
}

QTEST_GUILESS_MAIN(tst_CertificateNames)
#include "tst_certificatenames.moc"
