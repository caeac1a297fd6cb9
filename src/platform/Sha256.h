#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

// SHA-256 of bytes given a piece at a time, by the system's own implementation (Windows's CNG,
// OpenSSL's libcrypto elsewhere), which uses the processor's SHA instructions where it has
// them: several times faster than QCryptographicHash's, so that hashing every file as it
// arrives keeps up with a fast network.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(QByteArrayView bytes);
    // The 32 bytes of the hash of all that was added; the hash is done with then.
    QByteArray result();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
