/*
 * Splits a picture into bands of rows and compresses them in parallel, each band into a complete
 * raw deflate stream of its own. Workers claim band numbers from a shared atomic counter and store
 * each result in the slot of that number, so the output order doesn't depend on which thread
 * finishes first.
 */
#include "plain_deflate.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <zlib.h>

namespace {

// As the PNG encoder: 16 rows a piece, zlib level 2.
constexpr int ROWS_PER_PIECE = 16;
constexpr int LEVEL = 2;

std::vector<std::uint8_t> deflate_piece(const PlainPicture &picture, int y_begin, int y_end)
{
    // One filter byte, then three colour bytes a pixel; alpha is dropped.
    std::size_t row_bytes = 1 + static_cast<std::size_t>(picture.width) * 3;
    std::vector<std::uint8_t> raw(row_bytes * static_cast<std::size_t>(y_end - y_begin));
    std::uint8_t *out = raw.data();
    for (int y = y_begin; y < y_end; ++y) {
        const auto *pixel = reinterpret_cast<const std::uint32_t *>(
            picture.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) * 4);
        *out++ = 1;
        // Each row starts from zero, so its first pixel is stored unchanged.
        std::uint32_t previous = 0;
        for (int x = 0; x < picture.width; ++x) {
            // Differences wrap modulo 256: 0x10 after 0x20 gives 0xF0.
            std::uint32_t p = pixel[x];
            *out++ = static_cast<std::uint8_t>((p >> 16) - (previous >> 16));
            *out++ = static_cast<std::uint8_t>((p >> 8) - (previous >> 8));
            *out++ = static_cast<std::uint8_t>(p - previous);
            previous = p;
        }
    }
    z_stream z{};
    // Negative window bits leave out the zlib header and checksum.
    deflateInit2(&z, LEVEL, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // This bound is large enough for a single Z_FINISH call to complete.
    std::vector<std::uint8_t> compressed(deflateBound(&z, static_cast<uLong>(raw.size())));
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = compressed.data();
    z.avail_out = static_cast<uInt>(compressed.size());
    deflate(&z, Z_FINISH);
    compressed.resize(z.total_out);
    deflateEnd(&z);
    return compressed;
}

} // namespace

std::vector<std::vector<std::uint8_t>> plain_deflate(const PlainPicture &picture, int threads)
{
    // Rounds up: 33 rows make 3 pieces, the last of one row.
    int pieces = (picture.height + ROWS_PER_PIECE - 1) / ROWS_PER_PIECE;
    std::vector<std::vector<std::uint8_t>> out(static_cast<std::size_t>(pieces));
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next++; i < pieces; i = next++) {
            out[static_cast<std::size_t>(i)] = deflate_piece(
                picture, i * ROWS_PER_PIECE, std::min(picture.height, (i + 1) * ROWS_PER_PIECE));
        }
    };
    // hardware_concurrency may return 0, hence the minimum of one.
    int workers = threads > 0 ? threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    // Counting starts at 1 because the calling thread works too.
    for (int t = 1; t < workers; ++t) {
        pool.emplace_back(work);
    }
    work();
    // The workers use this function's locals by reference, so all must end before it returns.
    for (std::thread &thread : pool) {
        thread.join();
    }
    return out;
}
