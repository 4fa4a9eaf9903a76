// What the fuzz targets share: reading the input from the front in a plain little-endian layout
// (so the committed corpus can be written by hand), opening the Screen, and failing loudly.
#pragma once

#include "fuzz_failure.h"
#include "rasterkit.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

inline Color white_screen[SCREEN_WIDTH * SCREEN_HEIGHT]; // a whole Screen of white, to compare with

// The Screen through SDL's dummy driver, so the targets run without a display, cleared to white.
// Every input starts from and must return to the white Screen: a target draws, checks and erases
// what it expects, and then the whole pixel memory must be white again (one memcmp, since a loop of
// compares would be traced by libFuzzer, compare by compare).
inline void open_fuzz_screen(const char *program_name)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    open_display(program_name);
    clear_screen();
    for (Color &c : white_screen) {
        c = white;
    }
}

// Whether every pixel of the Screen is white; if not, names the first other one and what drew it.
inline void expect_white_screen(const char *what)
{
    const auto *pixels = static_cast<const Color *>(Screen->pixels);
    if (std::memcmp(pixels, white_screen, sizeof white_screen) == 0) {
        return;
    }
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) {
        if (pixels[i] != white) {
            fuzz_failure("%s also changed pixel (%d, %d) to 0x%x", what, i % SCREEN_WIDTH, i / SCREEN_WIDTH,
                         pixels[i]);
        }
    }
    fuzz_failure("%s: the Screen differs from white", what);
}
