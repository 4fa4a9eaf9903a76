// K_k = ceil(a_k·n_r + b_k·n_s + c_k) for four families at a time (e_k = a_k·e_r + b_k·e_s), clamped to
// the patch; the base, vertex index and key summed lane by lane and across the lanes at the end.
#include "floor_kernel.h"

#include <immintrin.h>

#include <algorithm>
#include <vector>

namespace {

struct Lanes {
    std::vector<double> a, b, c, ex, ey, reference;
    std::vector<std::int64_t> step;
};

__attribute__((target("avx2"))) double sum(__m256d v)
{
    const __m128d pair = _mm_add_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
    return _mm_cvtsd_f64(_mm_add_sd(pair, _mm_unpackhi_pd(pair, pair)));
}

__attribute__((target("avx2"))) std::uint64_t sum(__m256i v)
{
    const __m128i pair = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_add_epi64(pair, _mm_unpackhi_epi64(pair, pair))));
}

__attribute__((target("avx2"))) std::uint64_t patch(const tiling::PreparedGrid &grid, std::int64_t lines,
                                                    const RhombusBatchSink &sink)
{
    const int n = grid.families;
    const std::int64_t first = -(lines / 2);
    const std::int64_t last = first + lines - 1;
    double residual_x = 0, residual_y = 0;
    for (const tiling::Vec2 e : grid.normals) {
        residual_x += e.x * (static_cast<double>(lines) / 2);
        residual_y += e.y * (static_cast<double>(lines) / 2);
    }
    std::vector<tiling::Rhombus> batch;
    batch.reserve(4096);
    std::uint64_t delivered = 0;
    const __m256d low = _mm256_set1_pd(static_cast<double>(first));
    const __m256d high = _mm256_set1_pd(static_cast<double>(last + 1));
    for (int r = 0; r < n; ++r) {
        for (int s = r + 1; s < n; ++s) {
            const tiling::Vec2 er = grid.normals[static_cast<std::size_t>(r)];
            const tiling::Vec2 es = grid.normals[static_cast<std::size_t>(s)];
            const double crs = er.x * es.y - er.y * es.x;
            Lanes lanes;
            for (int k = 0; k < n; ++k) {
                if (k == r || k == s) {
                    continue;
                }
                const tiling::Vec2 e = grid.normals[static_cast<std::size_t>(k)];
                const double a = (e.x * es.y - e.y * es.x) / crs;
                const double b = (er.x * e.y - er.y * e.x) / crs;
                lanes.a.push_back(a);
                lanes.b.push_back(b);
                lanes.c.push_back(grid.grid.offsets[static_cast<std::size_t>(k)] -
                                  a * grid.grid.offsets[static_cast<std::size_t>(r)] -
                                  b * grid.grid.offsets[static_cast<std::size_t>(s)]);
                lanes.ex.push_back(e.x);
                lanes.ey.push_back(e.y);
                lanes.step.push_back(
                    static_cast<std::int64_t>(grid.vertex_key_steps[static_cast<std::size_t>(k)]));
            }
            // Padding lanes: lambda = first, so K - first is 0 and they add nothing but first to the index.
            std::size_t padding = 0;
            while (lanes.a.size() % 4 != 0) {
                lanes.a.push_back(0);
                lanes.b.push_back(0);
                lanes.c.push_back(static_cast<double>(first));
                lanes.ex.push_back(0);
                lanes.ey.push_back(0);
                lanes.step.push_back(0);
                ++padding;
            }
            const std::size_t vectors = lanes.a.size() / 4;
            std::vector<double> row_c(4 * vectors);
            const std::uint64_t step_r = grid.vertex_key_steps[static_cast<std::size_t>(r)];
            const std::uint64_t step_s = grid.vertex_key_steps[static_cast<std::size_t>(s)];
            for (std::int64_t n_r = first; n_r <= last; ++n_r) {
                const __m256d nr = _mm256_set1_pd(static_cast<double>(n_r));
                for (std::size_t v = 0; v < vectors; ++v) {
                    _mm256_storeu_pd(&row_c[4 * v],
                                     _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(&lanes.a[4 * v]), nr),
                                                   _mm256_loadu_pd(&lanes.c[4 * v])));
                }
                const double row_x = static_cast<double>(n_r - first) * er.x - residual_x;
                const double row_y = static_cast<double>(n_r - first) * er.y - residual_y;
                for (std::int64_t n_s = first; n_s <= last; ++n_s) {
                    const __m256d ns = _mm256_set1_pd(static_cast<double>(n_s));
                    __m256d bx = _mm256_setzero_pd();
                    __m256d by = _mm256_setzero_pd();
                    __m256d kk_sum = _mm256_setzero_pd();
                    __m256i key = _mm256_setzero_si256();
                    for (std::size_t v = 0; v < vectors; ++v) {
                        const __m256d lambda =
                            _mm256_add_pd(_mm256_loadu_pd(&row_c[4 * v]),
                                          _mm256_mul_pd(_mm256_loadu_pd(&lanes.b[4 * v]), ns));
                        const __m256d kk = _mm256_min_pd(
                            _mm256_max_pd(_mm256_round_pd(lambda, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC),
                                          low),
                            high);
                        const __m256d d = _mm256_sub_pd(kk, low);
                        bx = _mm256_add_pd(bx, _mm256_mul_pd(d, _mm256_loadu_pd(&lanes.ex[4 * v])));
                        by = _mm256_add_pd(by, _mm256_mul_pd(d, _mm256_loadu_pd(&lanes.ey[4 * v])));
                        kk_sum = _mm256_add_pd(kk_sum, kk);
                        // K·step mod 2^64 from 32-bit halves (K fits 32 bits).
                        const __m256i ki = _mm256_cvtepi32_epi64(_mm256_cvtpd_epi32(kk));
                        const __m256i step =
                            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(&lanes.step[4 * v]));
                        const __m256i low_part = _mm256_mul_epu32(ki, step);
                        const __m256i cross =
                            _mm256_add_epi64(_mm256_mul_epu32(ki, _mm256_srli_epi64(step, 32)),
                                             _mm256_mul_epu32(_mm256_srli_epi64(ki, 32), step));
                        key = _mm256_add_epi64(key, _mm256_add_epi64(low_part, _mm256_slli_epi64(cross, 32)));
                    }
                    const double x = row_x + static_cast<double>(n_s - first) * es.x + sum(bx);
                    const double y = row_y + static_cast<double>(n_s - first) * es.y + sum(by);
                    const auto index = static_cast<std::int64_t>(sum(kk_sum)) -
                                       static_cast<std::int64_t>(padding) * first + n_r + n_s;
                    const std::uint64_t k = sum(key) + static_cast<std::uint64_t>(n_r) * step_r +
                                            static_cast<std::uint64_t>(n_s) * step_s;
                    batch.push_back({{x, y},
                                     n_r,
                                     n_s,
                                     index,
                                     k,
                                     static_cast<std::int16_t>(r),
                                     static_cast<std::int16_t>(s),
                                     false});
                    if (batch.size() == 4096) {
                        sink(batch);
                        delivered += batch.size();
                        batch.clear();
                    }
                }
            }
        }
    }
    if (!batch.empty()) {
        sink(batch);
        delivered += batch.size();
    }
    return delivered;
}

} // namespace

bool floor_kernel_available()
{
    return __builtin_cpu_supports("avx2");
}

std::uint64_t floor_kernel_patch(const tiling::PreparedGrid &grid, std::int64_t lines,
                                 const RhombusBatchSink &sink)
{
    return patch(grid, lines, sink);
}
