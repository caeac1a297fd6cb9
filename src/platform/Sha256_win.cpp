#include "Sha256.h"

#include "VelmarError.h"

#include <windows.h>

#include <bcrypt.h>

namespace {

// The provider is opened once for the process and shared by every hash, from any thread.
BCRYPT_ALG_HANDLE sha256_provider()
{
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        if (BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0)
            handle = nullptr;
        return handle;
    }();
    return provider;
}

} // namespace

struct Sha256::State
{
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~State()
    {
        if (hash)
            BCryptDestroyHash(hash);
    }
};

Sha256::Sha256()
    : m_state(std::make_unique<State>())
{
    // The hash keeps its working state in memory of the system's own (Windows 7 and later).
    const BCRYPT_ALG_HANDLE provider = sha256_provider();
    if (!provider || BCryptCreateHash(provider, &m_state->hash, nullptr, 0, nullptr, 0, 0) < 0)
        throw VelmarError(QStringLiteral("SHA-256 is not available."));
}

Sha256::~Sha256() = default;

void Sha256::addData(QByteArrayView bytes)
{
    // The system takes at most 4 GiB at once.
    constexpr qsizetype MaxPiece = 1 << 30;
    for (qsizetype at = 0; at < bytes.size(); at += MaxPiece) {
        const QByteArrayView piece = bytes.sliced(at, std::min(MaxPiece, bytes.size() - at));
        BCryptHashData(m_state->hash,
                       reinterpret_cast<PUCHAR>(const_cast<char *>(piece.data())),
                       ULONG(piece.size()), 0);
    }
}

QByteArray Sha256::result()
{
    QByteArray hash(32, Qt::Uninitialized);
    BCryptFinishHash(m_state->hash, reinterpret_cast<PUCHAR>(hash.data()), ULONG(hash.size()), 0);
    return hash;
}
