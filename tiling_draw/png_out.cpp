// PNG written here rather than through libpng: libpng deflates on one thread, and on a poster that
// was 85% of the run. The picture is cut into pieces of rows, each deflated on its own thread as raw
// deflate data ending on a byte boundary (a sync flush), and the pieces are written in order as IDAT
// chunks of one zlib stream whose Adler-32 is combined from the pieces'. Any PNG decoder reads it.
// A piece is deflated on the thread that gives its rows, as soon as they are final, so encoding runs
// while the picture is drawn, band by band, and the picture need never be whole in memory.
#include "private/writers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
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

// One row as PNG bytes: the filter type, then each RGB byte less the one to its left.
void filter_row(const std::uint32_t *pixel, int width, std::uint8_t *out)
{
    *out++ = FILTER_SUB;
    std::uint32_t previous = 0;
    for (int x = 0; x < width; ++x) {
        std::uint32_t p = pixel[x];
        // Opaque pixels: premultiplied is plain RGB.
        *out++ = static_cast<std::uint8_t>((p >> 16) - (previous >> 16));
        *out++ = static_cast<std::uint8_t>((p >> 8) - (previous >> 8));
        *out++ = static_cast<std::uint8_t>(p - previous);
        previous = p;
    }
}

// One thread's deflating of pieces: the zlib state, a row buffer and a scratch buffer of a piece's
// worst case, kept from piece to piece rather than made, zeroed and given back to the heap (under one
// lock for every thread) for each of a poster's 270 pieces.
class Deflater {
  public:
    Deflater() = default;
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;
    ~Deflater()
    {
        if (ready_) {
            deflateEnd(&z_);
        }
    }

    // Rows are filtered one at a time into the row buffer and deflated into the scratch, so a piece
    // waiting to be written holds only its compressed bytes. The stream is reset for each piece,
    // which zlib makes the same as a fresh one: the same bytes come out.
    void compress(const std::uint8_t *pixels, int stride, int width, int rows, bool last, Piece &piece)
    {
        if (ready_ ? deflateReset(&z_) != Z_OK
                   : deflateInit2(&z_, ZLIB_LEVEL, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            return;
        }
        ready_ = true;
        std::size_t row_bytes = 1 + static_cast<std::size_t>(width) * 3;
        row_.resize(row_bytes);
        piece.raw_bytes = row_bytes * static_cast<std::size_t>(rows);
        std::size_t bound = deflateBound(&z_, static_cast<uLong>(piece.raw_bytes)) + 16;
        if (scratch_.size() < bound) {
            scratch_.resize(bound);
        }
        z_.next_out = scratch_.data();
        z_.avail_out = static_cast<uInt>(scratch_.size());
        uLong adler = adler32(0, nullptr, 0);
        bool ok = true;
        for (int y = 0; y < rows && ok; ++y) {
            filter_row(
                reinterpret_cast<const std::uint32_t *>(pixels + static_cast<std::ptrdiff_t>(y) * stride),
                width, row_.data());
            adler = adler32(adler, row_.data(), static_cast<uInt>(row_bytes));
            z_.next_in = row_.data();
            z_.avail_in = static_cast<uInt>(row_bytes);
            int flush = y + 1 < rows ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
            int status = deflate(&z_, flush);
            ok = (flush == Z_FINISH ? status == Z_STREAM_END : status == Z_OK) && z_.avail_in == 0;
        }
        piece.adler = static_cast<std::uint32_t>(adler);
        piece.ok = ok;
        piece.compressed.assign(scratch_.begin(),
                                scratch_.begin() + static_cast<std::ptrdiff_t>(z_.total_out));
    }

  private:
    z_stream z_{};
    bool ready_ = false;
    std::vector<std::uint8_t> row_;
    std::vector<std::uint8_t> scratch_;
};

} // namespace

struct PngEncoder::Shared {
    std::FILE *stream;
    int width;
    int height;
    const std::atomic<bool> *cancel;
    int pieces;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Piece> done; // under the mutex
    // Deflaters not in use (under the mutex): as many are made as threads deflate at once.
    std::vector<std::unique_ptr<Deflater>> spare;
    // Rows given to deflate_rows, their pieces taken one at a time by the thread that gave them and
    // by threads that help (under the mutex); in_hand counts pieces being deflated from them, which the
    // giving thread waits for before its rows go.
    struct Offer {
        const PixelBuffer *rows;
        int row_begin;
        int next_piece;
        int end_piece;
        int in_hand = 0;
    };
    std::vector<Offer *> offers;
    int pieces_taken = 0;
    bool stop = false; // under the mutex: a failure, or the encoder given up
    bool ok = true;    // the writer's verdict, read after it is joined
    std::uint32_t adler = 1;
    std::thread writer;

    bool stopped() const
    {
        return stop || (cancel != nullptr && cancel->load());
    }

    std::unique_ptr<Deflater> take_deflater()
    {
        {
            std::lock_guard lock(mutex);
            if (!spare.empty()) {
                std::unique_ptr<Deflater> deflater = std::move(spare.back());
                spare.pop_back();
                return deflater;
            }
        }
        return std::make_unique<Deflater>();
    }

    // Under the mutex: the next piece of an offer, which the caller then deflates, or -1 when none is
    // left or the encoder has stopped.
    int take_piece(Offer &offer)
    {
        if (stopped() || offer.next_piece == offer.end_piece) {
            return -1;
        }
        ++offer.in_hand;
        ++pieces_taken;
        return offer.next_piece++;
    }

    // Deflates piece i of an offer, not under the mutex, and hands it to the writer; a failure (memory)
    // stops the encoder, and the piece is let go of either way, so the giving thread never waits on it.
    void deflate_piece(Deflater &deflater, Offer &offer, int i)
    {
        int y = i * PNG_ROWS_PER_PIECE;
        Piece piece;
        try {
            deflater.compress(
                offer.rows->pixels + static_cast<std::ptrdiff_t>(y - offer.row_begin) * offer.rows->stride,
                offer.rows->stride, width, std::min(PNG_ROWS_PER_PIECE, height - y), i == pieces - 1, piece);
        } catch (...) {
            {
                std::lock_guard lock(mutex);
                stop = true;
                --offer.in_hand;
            }
            changed.notify_all();
            throw;
        }
        {
            std::lock_guard lock(mutex);
            done[static_cast<std::size_t>(i)] = std::move(piece);
            done[static_cast<std::size_t>(i)].done = true;
            --offer.in_hand;
        }
        changed.notify_all();
    }

    // Writes the pieces as IDAT chunks in order, each as soon as it is deflated. The waits are timed:
    // a signal sets the cancel flag without waking anyone.
    void write_pieces()
    {
        for (int i = 0; i < pieces; ++i) {
            Piece piece;
            {
                std::unique_lock lock(mutex);
                while (!(done[static_cast<std::size_t>(i)].done || stopped())) {
                    changed.wait_for(lock, std::chrono::milliseconds(20));
                }
                if (!done[static_cast<std::size_t>(i)].done || !done[static_cast<std::size_t>(i)].ok) {
                    ok = false;
                    stop = true;
                    break;
                }
                piece = std::move(done[static_cast<std::size_t>(i)]);
            }
            adler = static_cast<std::uint32_t>(
                adler32_combine(adler, piece.adler, static_cast<z_off_t>(piece.raw_bytes)));
            write_chunk(stream, "IDAT", piece.compressed.data(), piece.compressed.size());
            if (std::ferror(stream) != 0) {
                // A failed write (a full disk): the drawing threads see stop and end their work.
                std::lock_guard lock(mutex);
                ok = false;
                stop = true;
                break;
            }
        }
        changed.notify_all();
    }
};

PngEncoder::PngEncoder(std::FILE *stream, int width, int height, const std::string &command, double dpi,
                       const std::atomic<bool> *cancel)
    : shared_(std::make_unique<Shared>())
{
    static const std::uint8_t SIGNATURE[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    std::fwrite(SIGNATURE, 1, sizeof SIGNATURE, stream);
    std::vector<std::uint8_t> header;
    put_u32(header, static_cast<std::uint32_t>(width));
    put_u32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, deflate, adaptive filters, no interlace
    write_chunk(stream, "IHDR", header.data(), header.size());
    // Pixels per metre in x and in y, unit 1 (the metre): a reader shows the picture at its true size.
    std::vector<std::uint8_t> resolution;
    auto per_metre = static_cast<std::uint32_t>(std::lround(dpi / 0.0254));
    put_u32(resolution, per_metre);
    put_u32(resolution, per_metre);
    resolution.push_back(1);
    write_chunk(stream, "pHYs", resolution.data(), resolution.size());
    std::vector<std::uint8_t> text = {'C', 'o', 'm', 'm', 'a', 'n', 'd', 0};
    text.insert(text.end(), command.begin(), command.end());
    write_chunk(stream, "tEXt", text.data(), text.size());
    const std::uint8_t ZLIB_HEADER[2] = {0x78, 0x01}; // deflate, 32 KiB window, check bits
    write_chunk(stream, "IDAT", ZLIB_HEADER, 2);

    Shared &s = *shared_;
    s.stream = stream;
    s.width = width;
    s.height = height;
    s.cancel = cancel;
    s.pieces = (std::max(0, height) + PNG_ROWS_PER_PIECE - 1) / PNG_ROWS_PER_PIECE;
    s.done.resize(static_cast<std::size_t>(s.pieces));
    s.writer = std::thread([&s] { s.write_pieces(); });
}

PngEncoder::~PngEncoder()
{
    if (shared_->writer.joinable()) {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->stop = true;
        }
        shared_->changed.notify_all();
        shared_->writer.join();
    }
}

bool PngEncoder::deflate_rows(int row_begin, const PixelBuffer &rows)
{
    Shared &s = *shared_;
    std::unique_ptr<Deflater> deflater = s.take_deflater();
    int row_end = std::min(s.height, row_begin + rows.height);
    Shared::Offer offer{&rows, row_begin, row_begin / PNG_ROWS_PER_PIECE,
                        (row_end + PNG_ROWS_PER_PIECE - 1) / PNG_ROWS_PER_PIECE};
    {
        std::lock_guard lock(s.mutex);
        s.offers.push_back(&offer);
    }
    s.changed.notify_all();
    // The offer is withdrawn however this ends, once no helper holds a piece of it.
    struct Withdraw {
        Shared &s;
        Shared::Offer &offer;
        ~Withdraw()
        {
            std::unique_lock lock(s.mutex);
            offer.next_piece = offer.end_piece;
            s.changed.wait(lock, [this] { return offer.in_hand == 0; });
            s.offers.erase(std::find(s.offers.begin(), s.offers.end(), &offer));
        }
    } withdraw{s, offer};
    for (;;) {
        int i;
        {
            std::lock_guard lock(s.mutex);
            i = s.take_piece(offer);
        }
        if (i < 0) {
            break;
        }
        s.deflate_piece(*deflater, offer, i);
    }
    std::lock_guard lock(s.mutex);
    s.spare.push_back(std::move(deflater));
    return !s.stopped();
}

bool PngEncoder::help()
{
    Shared &s = *shared_;
    std::unique_ptr<Deflater> deflater = s.take_deflater();
    Shared::Offer *offer = nullptr;
    int i = -1;
    bool more = true;
    {
        std::unique_lock lock(s.mutex);
        auto find_piece = [&] {
            for (Shared::Offer *candidate : s.offers) {
                if ((i = s.take_piece(*candidate)) >= 0) {
                    offer = candidate;
                    return;
                }
            }
        };
        find_piece();
        if (i < 0 && !s.stopped() && s.pieces_taken < s.pieces) {
            // Nothing offered yet: a little wait for some. Timed: a signal sets the cancel flag
            // without waking anyone, and the caller has its own reasons to stop.
            s.changed.wait_for(lock, std::chrono::milliseconds(20));
            find_piece();
        }
        more = i >= 0 || !(s.stopped() || s.pieces_taken == s.pieces);
    }
    if (i >= 0) {
        s.deflate_piece(*deflater, *offer, i);
    }
    std::lock_guard lock(s.mutex);
    s.spare.push_back(std::move(deflater));
    return more;
}

bool PngEncoder::finish()
{
    Shared &s = *shared_;
    s.writer.join();
    if (!s.ok || (s.cancel != nullptr && s.cancel->load())) {
        return false;
    }
    std::vector<std::uint8_t> check;
    put_u32(check, s.adler);
    write_chunk(s.stream, "IDAT", check.data(), check.size());
    write_chunk(s.stream, "IEND", nullptr, 0);
    return true;
}

bool write_png(std::FILE *stream, const PixelBuffer &buffer, const std::string &command, double dpi,
               int threads, const std::atomic<bool> *cancel)
{
    PngEncoder encoder(stream, buffer.width, buffer.height, command, dpi, cancel);
    int pieces = (std::max(0, buffer.height) + PNG_ROWS_PER_PIECE - 1) / PNG_ROWS_PER_PIECE;
    // Pieces taken one at a time in order: a thread slowed by the machine's load holds up only its own.
    std::atomic<int> next{0};
    auto deflate_pieces = [&] {
        for (int i = next++; i < pieces; i = next++) {
            int y = i * PNG_ROWS_PER_PIECE;
            PixelBuffer rows{buffer.pixels + static_cast<std::ptrdiff_t>(y) * buffer.stride, buffer.width,
                             std::min(PNG_ROWS_PER_PIECE, buffer.height - y), buffer.stride};
            encoder.deflate_rows(y, rows);
        }
    };
    int workers = worker_threads(threads);
    std::vector<std::thread> pool;
    for (int t = 1; t < workers; ++t) {
        pool.emplace_back(deflate_pieces);
    }
    deflate_pieces();
    for (std::thread &thread : pool) {
        thread.join();
    }
    return encoder.finish();
}

} // namespace tiling
