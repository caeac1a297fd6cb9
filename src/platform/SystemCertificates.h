#pragma once

#include <QByteArray>

// The certificate authorities the system trusts, as PEM, for a TLS library that trusts only
// what it is given once it is given anything (Schannel with authorities of a site's own).
// Empty where the TLS library keeps loading the system's own beside what it is given
// (OpenSSL's default locations).
QByteArray system_certificate_authorities();
