// PNG written here rather than through libpng: libpng deflates on one thread, and on a poster that
// was 85% of the run. The picture is cut into pieces of rows, each deflated on its own thread as raw
// deflate data ending on a byte boundary (a sync flush), and the pieces are written in order as IDAT
// chunks of one zlib stream whose Adler-32 is combined from the pieces'. Any PNG decoder reads it.
#include "writers.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <zlib.h>

namespace tiling {

namespace {

// A tiling compresses little better at higher levels; rows filtered by their left neighbour (SUB)
// turn flat colour runs into zeros.
constexpr int ZLIB_LEVEL = 2;
constexpr int ROWS_PER_PIECE = 16;
// Pieces compressed ahead of the one being written, per worker: bounds the memory held in them.
constexpr int PIECES_AHEAD_PER_WORKER = 2;
constexpr std::uint8_t FILTER_SUB = 1;

void put_u32(std::vector<std::uint8_t> &out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void write_chunk(std::FILE *stream, const char *type, const std::uint8_t *data, std::size_t size)
{
    std::vector<std::uint8_t> head;
    put_u32(head, static_cast<std::uint32_t>(size));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(type), 4);
    if (size > 0) {
        crc = crc32(crc, data, static_cast<uInt>(size));
    }
    std::vector<std::uint8_t> tail;
    put_u32(tail, static_cast<std::uint32_t>(crc));
    std::fwrite(head.data(), 1, head.size(), stream);
    if (size > 0) {
        std::fwrite(data, 1, size, stream);
    }
    std::fwrite(tail.data(), 1, tail.size(), stream);
}

struct Piece {
    std::vector<std::uint8_t> compressed;
    std::uint32_t adler = 1;
    std::size_t raw_bytes = 0;
    bool ok = false;
    bool done = false;
};

void compress_piece(const PixelBuffer &buffer, int piece_index, bool last, Piece &piece)
{
    int y_begin = piece_index * ROWS_PER_PIECE;
    int y_end = std::min(buffer.height, y_begin + ROWS_PER_PIECE);
    std::size_t row_bytes = 1 + static_cast<std::size_t>(buffer.width) * 3;
    std::vector<std::uint8_t> raw(row_bytes * static_cast<std::size_t>(y_end - y_begin));
    std::uint8_t *out = raw.data();
    for (int y = y_begin; y < y_end; ++y) {
        const auto *pixel = reinterpret_cast<const std::uint32_t *>(
            buffer.pixels + static_cast<std::ptrdiff_t>(y) * buffer.stride);
        *out++ = FILTER_SUB;
        std::uint32_t previous = 0;
        for (int x = 0; x < buffer.width; ++x) {
            std::uint32_t p = pixel[x];
            // Opaque pixels: premultiplied is plain RGB.
            *out++ = static_cast<std::uint8_t>((p >> 16) - (previous >> 16));
            *out++ = static_cast<std::uint8_t>((p >> 8) - (previous >> 8));
            *out++ = static_cast<std::uint8_t>(p - previous);
            previous = p;
        }
    }
    piece.raw_bytes = raw.size();
    piece.adler = static_cast<std::uint32_t>(adler32(1, raw.data(), static_cast<uInt>(raw.size())));
    z_stream z{};
    if (deflateInit2(&z, ZLIB_LEVEL, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return;
    }
    piece.compressed.resize(deflateBound(&z, static_cast<uLong>(raw.size())) + 16);
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = piece.compressed.data();
    z.avail_out = static_cast<uInt>(piece.compressed.size());
    int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    piece.ok = (last ? status == Z_STREAM_END : status == Z_OK) && z.avail_in == 0;
    piece.compressed.erase(piece.compressed.begin() + static_cast<std::ptrdiff_t>(z.total_out),
                           piece.compressed.end());
    deflateEnd(&z);
}

} // namespace

bool write_png(std::FILE *stream, const PixelBuffer &buffer, const std::string &command, int threads,
               const std::atomic<bool> *cancel)
{
    static const std::uint8_t SIGNATURE[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    std::fwrite(SIGNATURE, 1, sizeof SIGNATURE, stream);
    std::vector<std::uint8_t> header;
    put_u32(header, static_cast<std::uint32_t>(buffer.width));
    put_u32(header, static_cast<std::uint32_t>(buffer.height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, deflate, adaptive filters, no interlace
    write_chunk(stream, "IHDR", header.data(), header.size());
    std::vector<std::uint8_t> text = {'C', 'o', 'm', 'm', 'a', 'n', 'd', 0};
    text.insert(text.end(), command.begin(), command.end());
    write_chunk(stream, "tEXt", text.data(), text.size());
    const std::uint8_t ZLIB_HEADER[2] = {0x78, 0x01}; // deflate, 32 KiB window, check bits
    write_chunk(stream, "IDAT", ZLIB_HEADER, 2);

    int pieces = (buffer.height + ROWS_PER_PIECE - 1) / ROWS_PER_PIECE;
    std::vector<Piece> done(static_cast<std::size_t>(pieces));
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<int> next{0};
    int written = 0; // under the mutex
    int workers = std::max(1, threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency()));
    auto stopped = [cancel] { return cancel != nullptr && cancel->load(); };
    auto work = [&] {
        for (int i = next++; i < pieces; i = next++) {
            {
                std::unique_lock lock(mutex);
                // Timed: a signal sets the flag without waking anyone.
                while (!(i < written + PIECES_AHEAD_PER_WORKER * workers || stopped())) {
                    finished.wait_for(lock, std::chrono::milliseconds(20));
                }
            }
            if (stopped()) {
                i = pieces; // the writer below sees the flag
            } else {
                Piece piece;
                compress_piece(buffer, i, i == pieces - 1, piece);
                std::lock_guard lock(mutex);
                done[static_cast<std::size_t>(i)] = std::move(piece);
                done[static_cast<std::size_t>(i)].done = true;
            }
            finished.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < workers; ++t) {
        pool.emplace_back(work);
    }
    bool ok = true;
    std::uint32_t adler = 1;
    for (int i = 0; i < pieces && ok; ++i) {
        Piece piece;
        {
            std::unique_lock lock(mutex);
            while (!(done[static_cast<std::size_t>(i)].done || stopped())) {
                finished.wait_for(lock, std::chrono::milliseconds(20));
            }
            if (!done[static_cast<std::size_t>(i)].done) {
                ok = false;
                break;
            }
            piece = std::move(done[static_cast<std::size_t>(i)]);
        }
        ok = piece.ok;
        adler = static_cast<std::uint32_t>(
            adler32_combine(adler, piece.adler, static_cast<z_off_t>(piece.raw_bytes)));
        write_chunk(stream, "IDAT", piece.compressed.data(), piece.compressed.size());
        {
            std::lock_guard lock(mutex);
            ++written;
        }
        finished.notify_all();
    }
    if (!ok) {
        std::lock_guard lock(mutex);
        next = pieces; // the others stop after their piece
        written = pieces;
    }
    finished.notify_all();
    for (std::thread &worker : pool) {
        worker.join();
    }
    if (!ok) {
        return false;
    }
    std::vector<std::uint8_t> check;
    put_u32(check, adler);
    write_chunk(stream, "IDAT", check.data(), check.size());
    write_chunk(stream, "IEND", nullptr, 0);
    return true;
}

} // namespace tiling
