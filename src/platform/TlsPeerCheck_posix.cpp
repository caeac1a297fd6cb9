#include "TlsPeerCheck.h"

// OpenSSL checks the certificate itself, against the system's authorities and those it is given.
bool TlsPeerCheck::replacesLibraryCheck()
{
    return false;
}

struct TlsPeerCheck::Private
{
};

TlsPeerCheck::TlsPeerCheck(const QByteArray &) {}

TlsPeerCheck::~TlsPeerCheck() = default;

QString TlsPeerCheck::check(const void *, const QString &)
{
    return QString();
}
