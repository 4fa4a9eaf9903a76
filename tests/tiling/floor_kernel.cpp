// K_k = ceil(a_k·n_r + b_k·n_s + c_k) (e_k = a_k·e_r + b_k·e_s) for four crossings of a row at a time, one
// per lane, clamped to the patch; the base, vertex index and key summed family by family in the lanes.
#include "floor_kernel.h"

#include <immintrin.h>

#include <algorithm>
#include <vector>

namespace {

// Coefficients of the families other than r and s for one pair, stored as parallel arrays: entry i
// of each belongs to the same family, in ascending order with r and s skipped.
struct Lanes {
    std::vector<double> a, b, c, ex, ey;
    std::vector<double> reference; // here: the family's star sign, 0 without a vertex index
    // Holds the bits of the unsigned key step as a signed value, since the intrinsic that
    // broadcasts it takes a signed integer.
    std::vector<std::int64_t> step;
};

// Builds one set of coefficients per family pair, then walks the pair's rows, summing position,
// index and key in the lanes and writing the results out one rhombus at a time. The target
// attribute enables AVX2 for this function alone, so the rest of the file still runs on processors
// without it.
__attribute__((target("avx2"))) std::uint64_t patch(const tiling::PreparedGrid &grid, std::int64_t lines,
                                                    const RhombusBatchSink &sink)
{
    const int n = grid.families;
    // With 5 lines the numbers run from -2 to 2, with 4 from -2 to 1.
    const std::int64_t first = -(lines / 2);
    const std::int64_t last = first + lines - 1;
    // Half the patch width along every normal. Positions sum (K_k - first)·e_k, so subtracting
    // this centres the range first .. last + 1 of K: for 5 lines K runs from -2 to 3 and the sum
    // uses K - 0.5, for 4 lines it uses K itself.
    double residual_x = 0, residual_y = 0;
    for (const tiling::Vec2 e : grid.normals) {
        residual_x += e.x * (static_cast<double>(lines) / 2);
        residual_y += e.y * (static_cast<double>(lines) / 2);
    }
    // A group is added only while size is below 4096, so the four spare entries take the overshoot
    // before the next flush.
    std::vector<tiling::Rhombus> batch(4096 + 4);
    std::size_t size = 0;
    std::uint64_t delivered = 0;
    const __m256d low = _mm256_set1_pd(static_cast<double>(first));
    const __m256d high = _mm256_set1_pd(static_cast<double>(last + 1));
    const __m256d magic = _mm256_set1_pd(0x1.8p52); // K + 1.5·2^52 holds K in its low bits
    const bool star = !grid.star_signs.empty();
    for (int r = 0; r < n; ++r) {
        for (int s = r + 1; s < n; ++s) {
            const tiling::Vec2 er = grid.normals[static_cast<std::size_t>(r)];
            const tiling::Vec2 es = grid.normals[static_cast<std::size_t>(s)];
            const double crs = er.x * es.y - er.y * es.x;
            Lanes lanes;
            std::int64_t reversed = 0;
            for (int k = 0; k < n; ++k) {
                if (k == r || k == s) {
                    continue;
                }
                const tiling::Vec2 e = grid.normals[static_cast<std::size_t>(k)];
                // Cramer's rule for e = a·e_r + b·e_s. It divides by the cross product of the two
                // normals, so no two families may be parallel.
                const double a = (e.x * es.y - e.y * es.x) / crs;
                const double b = (er.x * e.y - er.y * e.x) / crs;
                lanes.a.push_back(a);
                lanes.b.push_back(b);
                // At the crossing lambda_r = n_r and lambda_s = n_s, so lambda_k = a·(n_r - g_r) +
                // b·(n_s - g_s) + g_k for offsets g; this is the part that depends on neither line
                // number.
                lanes.c.push_back(grid.grid.offsets[static_cast<std::size_t>(k)] -
                                  a * grid.grid.offsets[static_cast<std::size_t>(r)] -
                                  b * grid.grid.offsets[static_cast<std::size_t>(s)]);
                lanes.ex.push_back(e.x);
                lanes.ey.push_back(e.y);
                const int sign = star ? grid.star_signs[static_cast<std::size_t>(k)] : 0;
                lanes.reference.push_back(sign);
                // A negative sign contributes 1 - K, which the lanes sum as -K; the ones are
                // counted here and added once per rhombus. For K = 3 that is -3 + 1 = -2.
                reversed += sign < 0 ? 1 : 0;
                lanes.step.push_back(
                    static_cast<std::int64_t>(grid.vertex_key_steps[static_cast<std::size_t>(k)]));
            }
            const std::size_t m = lanes.a.size();
            std::vector<double> row_c(m);
            const std::uint64_t step_r = grid.vertex_key_steps[static_cast<std::size_t>(r)];
            const std::uint64_t step_s = grid.vertex_key_steps[static_cast<std::size_t>(s)];
            // Index share of families r and s, which the lanes leave out because their K is the
            // line number itself.
            const auto term = [&](int k, std::int64_t kk) {
                return !star ? 0 : grid.star_signs[static_cast<std::size_t>(k)] > 0 ? kk : 1 - kk;
            };
            for (std::int64_t n_r = first; n_r <= last; ++n_r) {
                // Along a row only n_s changes, so everything else in lambda is folded into one
                // constant per family.
                for (std::size_t i = 0; i < m; ++i) {
                    row_c[i] = lanes.a[i] * static_cast<double>(n_r) + lanes.c[i];
                }
                const double row_x = static_cast<double>(n_r - first) * er.x - residual_x;
                const double row_y = static_cast<double>(n_r - first) * er.y - residual_y;
                // Four crossings of the row at a time, one per lane.
                for (std::int64_t n_s = first; n_s <= last; n_s += 4) {
                    // _mm256_set_pd takes the highest lane first, so lane i holds n_s + i, as the
                    // unpacking loop expects.
                    const __m256d ns =
                        _mm256_add_pd(_mm256_set1_pd(static_cast<double>(n_s)), _mm256_set_pd(3, 2, 1, 0));
                    const __m256d from_s = _mm256_sub_pd(ns, low);
                    __m256d x =
                        _mm256_add_pd(_mm256_set1_pd(row_x), _mm256_mul_pd(from_s, _mm256_set1_pd(es.x)));
                    __m256d y =
                        _mm256_add_pd(_mm256_set1_pd(row_y), _mm256_mul_pd(from_s, _mm256_set1_pd(es.y)));
                    __m256d index = _mm256_setzero_pd();
                    __m256i key = _mm256_setzero_si256();
                    for (std::size_t i = 0; i < m; ++i) {
                        const __m256d lambda = _mm256_add_pd(_mm256_set1_pd(row_c[i]),
                                                             _mm256_mul_pd(_mm256_set1_pd(lanes.b[i]), ns));
                        // Past the patch's outermost lines K stops changing, hence the clamp to
                        // first .. last + 1. With 5 lines, lambda = 7.2 rounds up to 8 and becomes
                        // 3, and -4.5 rounds to -4 and becomes -2.
                        const __m256d kk = _mm256_min_pd(
                            _mm256_max_pd(_mm256_round_pd(lambda, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC),
                                          low),
                            high);
                        const __m256d d = _mm256_sub_pd(kk, low);
                        x = _mm256_add_pd(x, _mm256_mul_pd(d, _mm256_set1_pd(lanes.ex[i])));
                        y = _mm256_add_pd(y, _mm256_mul_pd(d, _mm256_set1_pd(lanes.ey[i])));
                        index = _mm256_add_pd(index, _mm256_mul_pd(_mm256_set1_pd(lanes.reference[i]), kk));
                        // Subtracting the bit patterns leaves K as a 64-bit integer, negative
                        // values included, as long as its size stays below 2^51.
                        const __m256i ki = _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(kk, magic)),
                                                            _mm256_castpd_si256(magic));
                        const __m256i step = _mm256_set1_epi64x(lanes.step[i]);
                        // AVX2 has no 64-bit multiply, so the low 64 bits of K·step are assembled
                        // from 32-bit halves: the two cross products shifted up by 32, plus the
                        // product of the low halves. The high halves' product would fall outside
                        // 64 bits. Wrapping is intended and agrees with the unsigned arithmetic
                        // used for r and s below.
                        const __m256i cross =
                            _mm256_add_epi64(_mm256_mul_epu32(ki, _mm256_srli_epi64(step, 32)),
                                             _mm256_mul_epu32(_mm256_srli_epi64(ki, 32), step));
                        key = _mm256_add_epi64(
                            key, _mm256_add_epi64(_mm256_mul_epu32(ki, step), _mm256_slli_epi64(cross, 32)));
                    }
                    alignas(32) double xs[4], ys[4], indices[4];
                    alignas(32) std::uint64_t keys[4];
                    _mm256_store_pd(xs, x);
                    _mm256_store_pd(ys, y);
                    _mm256_store_pd(indices, index);
                    _mm256_store_si256(reinterpret_cast<__m256i *>(keys), key);
                    // The last group of a row may reach past the last line; those lanes are
                    // computed but dropped. With 5 lines the second group starts at 2 and keeps
                    // one lane.
                    const int count = static_cast<int>(std::min<std::int64_t>(4, last - n_s + 1));
                    for (int lane = 0; lane < count; ++lane) {
                        const std::int64_t line = n_s + lane;
                        batch[size++] = {{xs[lane], ys[lane]},
                                         n_r,
                                         line,
                                         term(r, n_r) + term(s, line) + reversed +
                                             static_cast<std::int64_t>(indices[lane]),
                                         keys[lane] + static_cast<std::uint64_t>(n_r) * step_r +
                                             static_cast<std::uint64_t>(line) * step_s,
                                         static_cast<std::int16_t>(r),
                                         static_cast<std::int16_t>(s),
                                         false};
                    }
                    // The span points into the batch, which is overwritten afterwards, so the sink
                    // must copy what it wants to keep. Batches may end in the middle of a row.
                    if (size >= 4096) {
                        sink({batch.data(), size});
                        delivered += size;
                        size = 0;
                    }
                }
            }
        }
    }
    // Delivers the remainder; a patch without lines never calls the sink and returns 0.
    if (size > 0) {
        sink({batch.data(), size});
        delivered += size;
    }
    return delivered;
}

} // namespace

bool floor_kernel_available()
{
    return __builtin_cpu_supports("avx2");
}

// Enters the AVX2 code without asking floor_kernel_available, so the caller has to ask first.
std::uint64_t floor_kernel_patch(const tiling::PreparedGrid &grid, std::int64_t lines,
                                 const RhombusBatchSink &sink)
{
    return patch(grid, lines, sink);
}
