// The direct way's coefficients and its four-crossing kernels (private/direct.h).
#include "private/direct.h"

#include <immintrin.h>

#include <atomic>
#include <cmath>
#include <limits>

namespace tiling::detail {

namespace {

// Half an ulp of a double, and of a long double (which may be a double).
constexpr long double UNIT_DOUBLE = 0x1p-53L;
constexpr long double UNIT_LONG = std::numeric_limits<long double>::epsilon() / 2;

std::atomic<bool> forced_portable{false};

// The lanes (bits) with a side too close to call, and every lane's sums: the same operations in the
// same order as group_avx2, so both give the same bits.
int group_portable(const Group &g, double n_s, GroupSums &out)
{
    int doubtful = 0;
    for (int lane = 0; lane < 4; ++lane) {
        const double ns = n_s + lane;
        double x = g.row_x + (ns - g.reference_s) * g.esx;
        double y = g.row_y + (ns - g.reference_s) * g.esy;
        double index = 0;
        std::uint64_t key = 0;
        for (std::size_t i = 0; i < g.families; ++i) {
            const PairTerm &term = g.terms[i];
            const double lambda = g.row_c[i] + term.b * ns;
            double kk = std::ceil(lambda);
            const double up = kk - lambda;
            if (up <= term.band || up >= 1 - term.band) {
                doubtful |= 1 << lane;
            }
            if (g.clamp) {
                kk = std::min(std::max(kk, g.low), g.high);
            }
            const double d = kk - term.reference;
            x = x + d * term.ex;
            y = y + d * term.ey;
            index = index + term.index_sign * kk;
            key += static_cast<std::uint64_t>(static_cast<std::int64_t>(kk)) * term.step;
        }
        out.x[lane] = x;
        out.y[lane] = y;
        out.index[lane] = index;
        out.key[lane] = key;
    }
    return doubtful;
}

__attribute__((target("avx2"))) int group_avx2(const Group &g, double n_s, GroupSums &out)
{
    const __m256d ns = _mm256_add_pd(_mm256_set1_pd(n_s), _mm256_set_pd(3, 2, 1, 0));
    const __m256d from_s = _mm256_sub_pd(ns, _mm256_set1_pd(g.reference_s));
    __m256d x = _mm256_add_pd(_mm256_set1_pd(g.row_x), _mm256_mul_pd(from_s, _mm256_set1_pd(g.esx)));
    __m256d y = _mm256_add_pd(_mm256_set1_pd(g.row_y), _mm256_mul_pd(from_s, _mm256_set1_pd(g.esy)));
    __m256d index = _mm256_setzero_pd();
    __m256i key = _mm256_setzero_si256();
    __m256d doubtful = _mm256_setzero_pd();
    const __m256d one = _mm256_set1_pd(1);
    const __m256d low = _mm256_set1_pd(g.low);
    const __m256d high = _mm256_set1_pd(g.high);
    // K as a 64-bit integer: the low bits of K + 1.5·2^52 (|K| < 2^51).
    const __m256d magic = _mm256_set1_pd(0x1.8p52);
    for (std::size_t i = 0; i < g.families; ++i) {
        const PairTerm &term = g.terms[i];
        const __m256d lambda =
            _mm256_add_pd(_mm256_set1_pd(g.row_c[i]), _mm256_mul_pd(_mm256_set1_pd(term.b), ns));
        __m256d kk = _mm256_round_pd(lambda, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
        const __m256d up = _mm256_sub_pd(kk, lambda);
        const __m256d band = _mm256_set1_pd(term.band);
        doubtful =
            _mm256_or_pd(doubtful, _mm256_or_pd(_mm256_cmp_pd(up, band, _CMP_LE_OQ),
                                                _mm256_cmp_pd(up, _mm256_sub_pd(one, band), _CMP_GE_OQ)));
        if (g.clamp) {
            kk = _mm256_min_pd(_mm256_max_pd(kk, low), high);
        }
        const __m256d d = _mm256_sub_pd(kk, _mm256_set1_pd(term.reference));
        x = _mm256_add_pd(x, _mm256_mul_pd(d, _mm256_set1_pd(term.ex)));
        y = _mm256_add_pd(y, _mm256_mul_pd(d, _mm256_set1_pd(term.ey)));
        index = _mm256_add_pd(index, _mm256_mul_pd(_mm256_set1_pd(term.index_sign), kk));
        const __m256i k64 =
            _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(kk, magic)), _mm256_castpd_si256(magic));
        const __m256i step = _mm256_set1_epi64x(static_cast<long long>(term.step));
        const __m256i cross = _mm256_add_epi64(_mm256_mul_epu32(k64, _mm256_srli_epi64(step, 32)),
                                               _mm256_mul_epu32(_mm256_srli_epi64(k64, 32), step));
        key = _mm256_add_epi64(key,
                               _mm256_add_epi64(_mm256_mul_epu32(k64, step), _mm256_slli_epi64(cross, 32)));
    }
    _mm256_storeu_pd(out.x, x);
    _mm256_storeu_pd(out.y, y);
    _mm256_storeu_pd(out.index, index);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out.key), key);
    return _mm256_movemask_pd(doubtful);
}

} // namespace

GroupFunction group_function()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 && !forced_portable.load(std::memory_order_relaxed) ? group_avx2 : group_portable;
}

void force_portable_walk(bool portable)
{
    forced_portable.store(portable, std::memory_order_relaxed);
}

std::int64_t index_of_pair(const PreparedGrid &grid, const PairFamilies &p, int r, std::int64_t n_r, int s,
                           std::int64_t n_s)
{
    if (grid.star_signs.empty()) {
        return 0;
    }
    const auto term = [&](int k, std::int64_t kk) {
        return grid.star_signs[static_cast<std::size_t>(k)] > 0 ? kk : 1 - kk;
    };
    return term(r, n_r) + term(s, n_s) + p.reversed;
}

// The coefficients of family k at the pair (r, s) and the band of their double evaluation for lines
// up to nmax in size. The cross products come within 2^-104 of their exact values, so the long double
// a and b are within 5 long-double units of the exact ratios, c within 10 units of its terms; rounding
// them to double adds one unit of a double; evaluating a·n_r + c + b·n_s in doubles rounds four times.
void add_family(std::vector<PairTerm> &terms, PairFamilies &p, const PreparedGrid &grid,
                const RegionPlan &plan, int r, int s, int k)
{
    const auto offset = [&](int j) {
        return static_cast<long double>(grid.grid.offsets[static_cast<std::size_t>(j)]);
    };
    const double nmax = plan.line_bound;
    const long double crs = pair_cross_long(grid, r, s);
    const long double a = pair_cross_long(grid, k, s) / crs;
    const long double b = pair_cross_long(grid, r, k) / crs;
    const long double gr = offset(r);
    const long double gs = offset(s);
    const long double gk = offset(k);
    const long double c = gk - a * gr - b * gs;
    const auto ad = static_cast<double>(a);
    const auto bd = static_cast<double>(b);
    const auto cd = static_cast<double>(c);
    const long double ea = (UNIT_DOUBLE + 6 * UNIT_LONG) * std::abs(a);
    const long double eb = (UNIT_DOUBLE + 6 * UNIT_LONG) * std::abs(b);
    const long double ec_long = 10 * UNIT_LONG * (std::abs(gk) + std::abs(a * gr) + std::abs(b * gs));
    const long double ec = UNIT_DOUBLE * (std::abs(c) + ec_long) + ec_long;
    const long double magnitude = std::abs(ad) * nmax + std::abs(bd) * nmax + std::abs(cd);
    const long double error = (ea + eb) * nmax + ec + 4.1L * UNIT_DOUBLE * magnitude;
    // 2^-50: the rounding of ceil(lambda) - lambda and of 1 - band.
    const long double band = 2 * error + 0x1p-50L + SINGULAR_DISTANCE;
    const Vec2 e = grid.normals[static_cast<std::size_t>(k)];
    terms.push_back({ad, bd, cd, static_cast<double>(band), e.x, e.y,
                     static_cast<double>(plan.reference[static_cast<std::size_t>(k)]),
                     grid.star_signs.empty() ? 0.0 : grid.star_signs[static_cast<std::size_t>(k)],
                     grid.vertex_key_steps[static_cast<std::size_t>(k)], k});
    ++p.count;
    p.reversed += !grid.star_signs.empty() && grid.star_signs[static_cast<std::size_t>(k)] < 0 ? 1 : 0;
}

} // namespace tiling::detail
