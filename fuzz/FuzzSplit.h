#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <cstdlib>
#include <vector>

// The fuzz targets feed their input the way a network delivers it, in pieces of any size.
// The first byte of the input chooses the sizes, so that libFuzzer can vary them.
inline std::vector<QByteArrayView> fuzzPieces(const uint8_t *data, size_t size)
{
    std::vector<QByteArrayView> pieces;
    if (size == 0)
        return pieces;
    uint32_t state = data[0] * 2654435761u + 1;
    const char *text = reinterpret_cast<const char *>(data + 1);
    size_t left = size - 1;
    while (left > 0) {
        state = state * 1103515245u + 12345u;
        const size_t piece = std::min<size_t>(left, 1 + (state >> 16) % 97);
        pieces.emplace_back(text, qsizetype(piece));
        text += piece;
        left -= piece;
    }
    return pieces;
}

// Ends the run as a finding when an invariant does not hold.
inline void fuzzCheck(bool holds)
{
    if (!holds)
        std::abort();
}
