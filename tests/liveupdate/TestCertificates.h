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

// The folder of a certificate authority and a server certificate it signed for 127.0.0.1 and
// for `machineName` when it is not empty: those the test runner made when it names them in
// VELMAR_TEST_CERTIFICATES (under Wine, where no openssl can be run), else made in `scratch`.
// Empty, with `failure` set, when there are none to be had.
QString forThisMachine(const QString &scratch, const QString &machineName, QString *failure);

} // namespace TestCertificates
