/*
 * Checks a TLS server's certificate on Windows after Schannel's handshake. The constructor loads
 * the site's PEM authorities into an in-memory store and also keeps their DER bytes. check() takes
 * the peer certificate from the connection and returns at once if that certificate was already
 * accepted for the same host. Otherwise it builds a chain through the server's own store and the
 * site's store, and clears revocation-unknown flags, and the untrusted-root flag when the root is
 * one of the site's authorities. It then matches the host against the subject alternative names
 * and remembers each accepted certificate and host pair for the object's lifetime.
 */
#include "TlsPeerCheck.h"

#include "CertificateNames.h"

#include <QList>
#include <QScopeGuard>
#include <QSet>
#include <QStringList>

#define SECURITY_WIN32
#include <windows.h>

#include <schannel.h>
#include <security.h>
#include <wincrypt.h>

namespace {

// DER bytes of a certificate, compared by value with the site's authorities to recognise a chain's
// root.
QByteArray encoded(PCCERT_CONTEXT certificate)
{
    return QByteArray(reinterpret_cast<const char *>(certificate->pbCertEncoded),
                      qsizetype(certificate->cbCertEncoded));
}

// The DER certificates of a PEM text.
QList<QByteArray> pemCertificates(const QByteArray &pem)
{
    static const QByteArray Begin = "-----BEGIN CERTIFICATE-----";
    static const QByteArray End = "-----END CERTIFICATE-----";
    QList<QByteArray> certificates;
    // Each search resumes after the previous End marker, so text between blocks is ignored; a
    // Begin with no End after it ends the loop and that block is dropped.
    for (qsizetype at = pem.indexOf(Begin); at >= 0; at = pem.indexOf(Begin, at)) {
        const qsizetype from = at + Begin.size();
        const qsizetype to = pem.indexOf(End, from);
        if (to < 0)
            break;
        // Line breaks are not base64 and are skipped.
        certificates << QByteArray::fromBase64(pem.mid(from, to - from));
        at = to + End.size();
    }
    return certificates;
}

// Why a chain is not trusted, from the flags the system set; the first that applies.
QString chainProblem(DWORD errors)
{
    // The order is the priority: a chain that is both revoked and expired is reported as revoked.
    const std::pair<DWORD, const char *> reasons[] = {
        {CERT_TRUST_IS_REVOKED, "it has been revoked"},
        {CERT_TRUST_IS_NOT_TIME_VALID, "it has expired or is not valid yet"},
        {CERT_TRUST_IS_UNTRUSTED_ROOT, "it was issued by an authority that is not trusted"},
        {CERT_TRUST_IS_PARTIAL_CHAIN, "the authority that issued it could not be found"},
        {CERT_TRUST_IS_NOT_VALID_FOR_USAGE, "it is not meant for a server"},
        {CERT_TRUST_IS_NOT_SIGNATURE_VALID, "its signature is not valid"},
    };
    for (const auto &[flag, reason] : reasons) {
        if (errors & flag)
            return QString::fromLatin1(reason);
    }
    // Flags absent from the table are shown as unpadded hexadecimal.
    return QStringLiteral("the system does not trust it (0x%1)").arg(errors, 0, 16);
}

// The DNS names and addresses of the certificate's subject alternative names.
void alternativeNames(PCCERT_CONTEXT certificate, QStringList &names, QList<QByteArray> &addresses)
{
    const CERT_INFO *info = certificate->pCertInfo;
    const CERT_EXTENSION *extension =
        CertFindExtension(szOID_SUBJECT_ALT_NAME2, info->cExtension, info->rgExtension);
    if (!extension)
        return;
    // With CRYPT_DECODE_ALLOC_FLAG the system allocates `decoded`, which is released with
    // LocalFree below; if decoding fails, no names are collected.
    CERT_ALT_NAME_INFO *decoded = nullptr;
    DWORD size = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData,
                             extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &decoded,
                             &size))
        return;
    for (DWORD i = 0; i < decoded->cAltEntry; ++i) {
        const CERT_ALT_NAME_ENTRY &entry = decoded->rgAltEntry[i];
        // Entries of any other kind are skipped. Addresses stay as raw bytes: 4 for IPv4, 16 for
        // IPv6.
        if (entry.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME)
            names << QString::fromWCharArray(entry.pwszDNSName);
        else if (entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS)
            addresses << QByteArray(reinterpret_cast<const char *>(entry.IPAddress.pbData),
                                    qsizetype(entry.IPAddress.cbData));
    }
    LocalFree(decoded);
}

} // namespace

struct TlsPeerCheck::Private
{
    // Stays null if the memory store cannot be opened; then no site authorities take part.
    HCERTSTORE authorities = nullptr; // the site's own, in memory
    // Holds only the certificates the store took, so a root can be matched against them byte for
    // byte.
    QList<QByteArray> authorityCertificates;
    // Each key is the SHA-1 hash, a '\0', and the lower-cased host in UTF-8, so "Example.COM" and
    // "example.com" share one entry.
    QSet<QByteArray> accepted; // a certificate's hash and the host it was accepted for
};

bool TlsPeerCheck::replacesLibraryCheck()
{
    return true;
}

TlsPeerCheck::TlsPeerCheck(const QByteArray &authorities)
    : d(std::make_unique<Private>())
{
    d->authorities = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    for (const QByteArray &certificate : pemCertificates(authorities)) {
        // If the store did not open, nothing is added and the list stays empty, which keeps the
        // list and the store in step.
        if (d->authorities
            && CertAddEncodedCertificateToStore(
                d->authorities, X509_ASN_ENCODING,
                reinterpret_cast<const BYTE *>(certificate.constData()), DWORD(certificate.size()),
                CERT_STORE_ADD_USE_EXISTING, nullptr))
            d->authorityCertificates << certificate;
    }
}

TlsPeerCheck::~TlsPeerCheck()
{
    if (d->authorities)
        CertCloseStore(d->authorities, 0);
}

QString TlsPeerCheck::check(const void *connection, const QString &host)
{
    PCCERT_CONTEXT certificate = nullptr;
    // QueryContextAttributesW takes a non-const handle, although the caller passes a const
    // pointer.
    auto *context = const_cast<CtxtHandle *>(static_cast<const CtxtHandle *>(connection));
    if (QueryContextAttributesW(context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate) != SEC_E_OK
        || !certificate)
        return QStringLiteral("the server showed no certificate");
    // The guard frees the peer certificate on every return below.
    const auto freeCertificate =
        qScopeGuard([certificate] { CertFreeCertificateContext(certificate); });

    BYTE hash[20];
    DWORD hashSize = sizeof(hash);
    // Without a hash, hashSize is 0: the cache is neither read nor written, and the certificate is
    // checked in full every time.
    if (!CertGetCertificateContextProperty(certificate, CERT_SHA1_HASH_PROP_ID, hash, &hashSize))
        hashSize = 0;
    const QByteArray acceptance =
        QByteArray(reinterpret_cast<const char *>(hash), qsizetype(hashSize)) + '\0'
        + host.toLower().toUtf8();
    if (hashSize > 0 && d->accepted.contains(acceptance))
        return QString();

    // The intermediates the server sent, and the site's authorities, besides the system's.
    HCERTSTORE extra = CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr);
    if (!extra)
        return QStringLiteral("the system could not check it");
    const auto closeExtra = qScopeGuard([extra] { CertCloseStore(extra, 0); });
    // The certificate's own store holds the intermediates the server sent during the handshake.
    if (certificate->hCertStore)
        CertAddStoreToCollection(extra, certificate->hCertStore, 0, 0);
    if (d->authorities)
        CertAddStoreToCollection(extra, d->authorities, 0, 0);

    CERT_CHAIN_PARA parameters = {};
    parameters.cbSize = sizeof(parameters);
    LPSTR serverUsage = const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH);
    // With AND and a single identifier, a chain not valid for server authentication gets
    // CERT_TRUST_IS_NOT_VALID_FOR_USAGE and is refused.
    parameters.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    parameters.RequestedUsage.Usage.cUsageIdentifier = 1;
    parameters.RequestedUsage.Usage.rgpszUsageIdentifier = &serverUsage;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    // A null engine means the default chain engine with the system's roots. Revocation is checked
    // for every certificate except the root.
    if (!CertGetCertificateChain(nullptr, certificate, nullptr, extra, &parameters,
                                 CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT, nullptr, &chain)
        || !chain)
        return QStringLiteral("the system could not build its chain (error %1)")
            .arg(GetLastError());
    const auto freeChain = qScopeGuard([chain] { CertFreeCertificateChain(chain); });

    DWORD errors = chain->TrustStatus.dwErrorStatus;
    // Revocation that cannot be asked about does not stop the connection.
    errors &= ~DWORD(CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION);
    // The last element of the first simple chain is its root, or the topmost certificate that was
    // found.
    const CERT_SIMPLE_CHAIN *simple = chain->cChain > 0 ? chain->rgpChain[0] : nullptr;
    if (simple && simple->cElement > 0) {
        const PCCERT_CONTEXT root = simple->rgpElement[simple->cElement - 1]->pCertContext;
        // Only the untrusted-root flag is cleared, so a site root that has expired is still
        // refused.
        if (d->authorityCertificates.contains(encoded(root)))
            errors &= ~DWORD(CERT_TRUST_IS_UNTRUSTED_ROOT);
    }
    if (errors != 0)
        return chainProblem(errors);

    QStringList names;
    QList<QByteArray> addresses;
    alternativeNames(certificate, names, addresses);
    if (!certificate_names_host(host, names, addresses)) {
        for (const QByteArray &address : std::as_const(addresses))
            names << QString::fromLatin1(address.toHex(address.size() == 4 ? '.' : ':'));
        return QStringLiteral("it is for %1, not for %2")
            .arg(names.isEmpty() ? QStringLiteral("no host") : names.join(QStringLiteral(", ")),
                 host);
    }
    // A pair is cached only once the chain and the name have both passed.
    if (hashSize > 0)
        d->accepted.insert(acceptance);
    return QString();
}
