#include "palette.h"

#include <cstdlib>

std::array<Color, ENGINE_PALETTE_SIZE> Palette; // built once by build_palette, read-only afterwards

void build_palette(const TilingConfig &config)
{
    for (Color &entry : Palette) {
        // Three separate statements: the order of the rand() calls is part of the colours.
        const int blue = std::rand() % 256;
        const int green = std::rand() % 256;
        const int red = std::rand() % 256;
        entry = SDL_MapRGB(Screen->format, static_cast<Uint8>(red), static_cast<Uint8>(green),
                           static_cast<Uint8>(blue));
    }
    for (int k = 0; k < config.palette_override_count; ++k) {
        const PaletteOverride &fixed = config.palette_overrides[k];
        Palette[fixed.index] = SDL_MapRGB(Screen->format, static_cast<Uint8>(fixed.red),
                                          static_cast<Uint8>(fixed.green), static_cast<Uint8>(fixed.blue));
    }
}
