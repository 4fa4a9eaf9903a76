// The floor the tiling benchmark measures the library against: the rhombi of a complete patch, each
// crossing's K-vector computed directly, K_k = ceil(lambda_k), four crossings at a time in AVX2 lanes,
// with no check of the rounding at all (so no exactness), delivered as the library delivers them.
#pragma once

#include "tiling.h"

#include <cstdint>
#include <functional>
#include <span>

using RhombusBatchSink = std::function<void(std::span<const tiling::Rhombus>)>;

// Every rhombus of complete_patch(lines) in pair, row and column order; the number delivered. Needs a
// processor with AVX2 (floor_kernel_available).
std::uint64_t floor_kernel_patch(const tiling::PreparedGrid &grid, std::int64_t lines,
                                 const RhombusBatchSink &sink);

bool floor_kernel_available();
