// The floor the PNG encoder is measured against: the same rows filtered the same way (each byte less
// the one to its left) and deflated with plain zlib at the same level, in the same pieces of rows, each
// piece on its own on a pool of threads; no chunks, no checksums, nothing overlapped with drawing.
#pragma once

#include <cstdint>
#include <vector>

struct PlainPicture {
    const std::uint8_t *pixels; // opaque ARGB32, rows of width * 4 bytes
    int width;
    int height;
};

// The deflated pieces in order (threads 0: every core).
std::vector<std::vector<std::uint8_t>> plain_deflate(const PlainPicture &picture, int threads);
