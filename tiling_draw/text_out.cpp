/*
 * Gathers output in one block of memory and passes it to the C stream in large writes. Numbers are
 * formatted on the stack and join through the same append as plain text, so bytes leave in call
 * order. The destructor sends the remainder, so the stream must stay open until then.
 */
#include "private/writers.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tiling {

namespace {
constexpr std::size_t BUFFER_BYTES = 1 << 20;
}

TextOut::TextOut(std::FILE *stream) : stream_(stream), buffer_(BUFFER_BYTES)
{
}

TextOut::~TextOut()
{
    flush();
}

void TextOut::flush()
{
    if (used_ > 0) {
        std::fwrite(buffer_.data(), 1, used_, stream_);
        used_ = 0;
    }
}

void TextOut::text(std::string_view text)
{
    if (used_ + text.size() > buffer_.size()) {
        flush();
        // A text larger than the whole buffer goes straight out, after the flush so that order
        // holds.
        if (text.size() > buffer_.size()) {
            std::fwrite(text.data(), 1, text.size(), stream_);
            return;
        }
    }
    std::memcpy(buffer_.data() + used_, text.data(), text.size());
    used_ += text.size();
}

void TextOut::integer(std::int64_t value)
{
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    (void)error;
    text(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void TextOut::number(double value)
{
    char digits[32];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    (void)error;
    text(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// Rounds once, as an integer, so carries reach the whole part: 0.9996 at 3 places gives 1000,
// written "1".
void TextOut::fixed(double value, int places)
{
    std::int64_t scale = 1;
    for (int i = 0; i < places; ++i) {
        scale *= 10;
    }
    std::int64_t v = std::llround(value * static_cast<double>(scale));
    char digits[40];
    char *p = digits;
    // The sign comes off first: -500 / 1000 is 0 and would lose it.
    if (v < 0) {
        *p++ = '-';
        v = -v;
    }
    auto [end, error] = std::to_chars(p, digits + 24, v / scale);
    (void)error;
    p = end;
    std::int64_t fraction = v % scale;
    if (fraction != 0) {
        *p++ = '.';
        // Stops when nothing remains, dropping trailing zeros: 1050 at scale 1000 gives "1.05".
        for (std::int64_t digit = scale / 10; fraction != 0; digit /= 10) {
            *p++ = static_cast<char>('0' + fraction / digit);
            fraction %= digit;
        }
    }
    text(std::string_view(digits, static_cast<std::size_t>(p - digits)));
}

} // namespace tiling
