// The fuzz targets' input, read from the front in a plain little-endian layout, so that the committed
// corpus can be written by hand.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzInput {
    const std::uint8_t *data;
    std::size_t size;
};

// Past the end of the input every read gives 0.
inline std::uint8_t read_u8(FuzzInput &in)
{
    if (in.size == 0) {
        return 0;
    }
    const std::uint8_t value = *in.data;
    ++in.data;
    --in.size;
    return value;
}

inline std::uint16_t read_u16(FuzzInput &in)
{
    const unsigned low = read_u8(in);
    const unsigned high = read_u8(in);
    return static_cast<std::uint16_t>(low | high << 8);
}

inline std::int16_t read_i16(FuzzInput &in)
{
    return static_cast<std::int16_t>(read_u16(in));
}

inline std::int32_t read_i32(FuzzInput &in)
{
    const std::uint32_t low = read_u16(in);
    const std::uint32_t high = read_u16(in);
    return static_cast<std::int32_t>(low | high << 16);
}
