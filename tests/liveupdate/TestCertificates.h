#pragma once

#include <QString>

// Certificates for the tests that speak https, made at run time with the openssl command so
// that none expires in the source tree: a certificate authority and a server certificate it
// signed.
namespace TestCertificates {

// The openssl program, or an empty string when this machine has none.
QString openssl();

// Writes ca.pem (the authority), server.pem and server.key into `folder`; the server
// certificate is for `subjectAltName` in openssl's form ("IP:127.0.0.1", "DNS:host").
// Returns what failed, or an empty string.
QString make(const QString &folder, const QString &subjectAltName);

} // namespace TestCertificates
