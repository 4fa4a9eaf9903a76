// What the drawing fuzz targets share: reading the input (fuzz_input.h), opening the Screen, and
// failing loudly.
#pragma once

#include "fuzz_failure.h"
#include "fuzz_input.h"
#include "rasterkit.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
