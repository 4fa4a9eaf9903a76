// The tiling programs and the configuration each one runs, in the order the programs are listed:
// the one table the export tool and the tests read. A program's name is its configuration's name.
#pragma once

#include "decagrid_tiling/config.h"
#include "decagrid_tiling_offsets/config.h"
#include "pentagrid_tiling/config.h"
#include "pentagrid_tiling_unshifted/config.h"
#include "tetragrid_tiling/config.h"

#include <array>
#include <string_view>

inline constexpr std::array<const TilingConfig *, 5> TILING_PROGRAMS = {
    &PENTAGRID_TILING_CONFIG, &PENTAGRID_TILING_UNSHIFTED_CONFIG, &TETRAGRID_TILING_CONFIG,
    &DECAGRID_TILING_CONFIG,  &DECAGRID_TILING_OFFSETS_CONFIG,
};

// The configuration of the tiling program named name; nullptr when name is no tiling program.
constexpr const TilingConfig *tiling_config_of(std::string_view name)
{
    for (const TilingConfig *config : TILING_PROGRAMS) {
        if (name == config->name) {
            return config;
        }
    }
    return nullptr;
}
