/*
 * Collects every certificate of the system's ROOT store as PEM text, one block per certificate.
 */
#include "SystemCertificates.h"

#include <windows.h>

#include <wincrypt.h>

QByteArray system_certificate_authorities()
{
    QByteArray pem;
    HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
    // With no store opened the result is empty, as if there were no authorities.
    if (!store)
        return pem;
    PCCERT_CONTEXT certificate = nullptr;
    while ((certificate = CertEnumCertificatesInStore(store, certificate))) {
        const QByteArray der(reinterpret_cast<const char *>(certificate->pbCertEncoded),
                             qsizetype(certificate->cbCertEncoded));
        pem += "-----BEGIN CERTIFICATE-----\n";
        const QByteArray base64 = der.toBase64();
        // The base64 text is cut into 64-character lines; a 1000-character encoding gives 15 full
        // lines and one of 40.
        for (qsizetype at = 0; at < base64.size(); at += 64)
            pem += base64.mid(at, 64) + '\n';
        pem += "-----END CERTIFICATE-----\n";
    }
    CertCloseStore(store, 0);
    return pem;
}
