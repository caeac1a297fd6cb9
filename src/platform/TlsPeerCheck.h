#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// The check of the certificate a TLS server shows, where the TLS library leaves it to its
// caller: Schannel's manual validation, which is also all that Wine's Schannel offers, since
// its automatic one takes any certificate. The system builds the chain (fetching roots and
// intermediates it lacks, and asking about revocation where it can; a revocation server that
// cannot be reached does not stop the connection, as in browsers); it must end in a root the
// system trusts or one of the site's own authorities, be valid now and for servers, and name
// the host that was asked for. Where the TLS library checks by itself (OpenSSL), there is
// nothing to check here. Used by one thread at a time.
class TlsPeerCheck
{
public:
    // True where the TLS library is to leave the check to this class.
    static bool replacesLibraryCheck();

    // `authorities`: PEM certificates trusted besides the system's.
    explicit TlsPeerCheck(const QByteArray &authorities);
    ~TlsPeerCheck();
    TlsPeerCheck(const TlsPeerCheck &) = delete;
    TlsPeerCheck &operator=(const TlsPeerCheck &) = delete;

    // `connection`: the TLS library's handle of an established connection (Schannel's
    // CtxtHandle); `host`: the name or address asked for, in ASCII. Returns why the server's
    // certificate is not accepted, or an empty string. A certificate once accepted for a host
    // is not checked again.
    QString check(const void *connection, const QString &host);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
