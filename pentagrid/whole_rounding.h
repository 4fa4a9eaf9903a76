// Rounding an extended-precision value to a whole number without an x87 rounding-mode switch.
#pragma once

// At 1.5·2^63 the 64-bit significand holds no fraction, so (v + M) − M is v rounded to a whole number
// (to nearest, the x87 default mode) for |v| < 2^62. A conversion that truncates instead switches the
// x87 rounding mode there and back, which costs several times the rest of the index.
constexpr long double WHOLE_ROUNDING_MAGIC = 0x1.8p63L;

inline long double round_to_whole(long double v)
{
    return (v + WHOLE_ROUNDING_MAGIC) - WHOLE_ROUNDING_MAGIC;
}

// v truncated toward zero (std::trunc without its mode switch), for |v| < 2^62.
inline long double truncate_to_whole(long double v)
{
    long double whole = round_to_whole(v);
    // Step back where rounding went past v.
    if (v > 0 && whole > v) {
        whole -= 1;
    } else if (v < 0 && whole < v) {
        whole += 1;
    }
    return whole;
}
