// The side of a crossing relative to a third line when the walk's double value cannot prove it.
//
// At the crossing of (r, n_r) and (s, n_s), lambda_k - m = -D / C_rs for the triple function
// D = u_r·C_sk + u_s·C_kr + u_k·C_rs, u_j = n_j - g_j, C_ij = e_i x e_j (derived from
// x·e_r·C_sk + x·e_s·C_kr + x·e_k·C_rs = 0, which holds for any three plane vectors). D is evaluated in
// double-double arithmetic: the u_j exactly (two_diff), the C_ij to 2^-104 and every product and sum
// with a relative error below 2^-100, so |D - D_computed| <= 2^-90 · sum |u_j·C| (plus 2^-1000 for
// underflow) is a bound with a wide margin. Beyond it the sign is proven; within it (exact ties, and
// near misses of about 1e-25) the sign is computed in integers. A tie is broken by moving each offset
// g_j by eps^(j+1): D becomes D - eps^(r+1)·C_sk - eps^(s+1)·C_kr - eps^(k+1)·C_rs, whose lowest power
// decides, so the perturbed lines form one arrangement in which no three lines meet.
#include "private/side.h"

#include <gmp.h>

#include <array>
#include <cmath>

namespace tiling::detail {

namespace {

TwoDouble two_sum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

TwoDouble quick_two_sum(double a, double b) // |a| >= |b| or a == 0
{
    const double s = a + b;
    return {s, b - (s - a)};
}

// Veltkamp's split: hi holds the upper 26 bits, so products of halves are exact.
TwoDouble split(double a)
{
    const double t = 134217729.0 * a; // 2^27 + 1
    const double hi = t - (t - a);
    return {hi, a - hi};
}

// Dekker's exact product (no fused multiply-add: the build forbids contraction).
TwoDouble two_prod(double a, double b)
{
    const double p = a * b;
    const TwoDouble x = split(a);
    const TwoDouble y = split(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

TwoDouble add(TwoDouble a, TwoDouble b)
{
    TwoDouble s = two_sum(a.hi, b.hi);
    const TwoDouble t = two_sum(a.lo, b.lo);
    s = quick_two_sum(s.hi, s.lo + t.hi);
    return quick_two_sum(s.hi, s.lo + t.lo);
}

TwoDouble mul(TwoDouble a, TwoDouble b)
{
    const TwoDouble p = two_prod(a.hi, b.hi);
    return quick_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// n - g exactly when n fits a double's 53 bits, else to 2^-104 of it.
TwoDouble line_minus_offset(std::int64_t n, double g)
{
    const double hi = static_cast<double>(n);
    const auto rest = static_cast<double>(n - static_cast<std::int64_t>(hi));
    const TwoDouble u = two_sum(hi, -g);
    return rest == 0 ? u : add(u, {rest, 0});
}

struct Test {
    bool above; // lambda_k > m in the perturbed arrangement: K_k >= m + 1
    bool near;  // |lambda_k - m| <= SINGULAR_DISTANCE
};

// The crossing of (r, n_r) and (s, n_s), r < s, against the lines of a family k: the part of D that
// does not depend on the line, then each line's test.
struct Triple {
    const PreparedGrid &grid;
    int r, s, k;
    std::int64_t n_r, n_s;
    SideCounts &counts;
    double g_k;
    TwoDouble c_rs;
    TwoDouble p;
    double p_size;
    bool tie_above;

    Triple(const PreparedGrid &g, int r_, std::int64_t nr, int s_, std::int64_t ns, int k_, SideCounts &c)
        : grid(g), r(r_), s(s_), k(k_), n_r(nr), n_s(ns), counts(c)
    {
        g_k = grid.grid.offsets[static_cast<std::size_t>(k)];
        const TwoDouble u_r = line_minus_offset(n_r, grid.grid.offsets[static_cast<std::size_t>(r)]);
        const TwoDouble u_s = line_minus_offset(n_s, grid.grid.offsets[static_cast<std::size_t>(s)]);
        const TwoDouble c_sk = pair_cross(grid, s, k);
        const TwoDouble c_kr = pair_cross(grid, k, r);
        c_rs = pair_cross(grid, r, s);
        p = add(mul(u_r, c_sk), mul(u_s, c_kr));
        p_size = std::abs(u_r.hi * c_sk.hi) + std::abs(u_s.hi * c_kr.hi);
        // The tie rule: the lowest family among k and r (r < s) decides the perturbed sign of
        // lambda_k - m.
        tie_above = k < r || c_sk.hi * c_rs.hi > 0;
    }

    Test test(std::int64_t m) const
    {
        const TwoDouble u_k = line_minus_offset(m, g_k);
        const TwoDouble d = add(p, mul(u_k, c_rs));
        const double bound = 0x1p-89 * (p_size + std::abs(u_k.hi * c_rs.hi)) + 0x1p-1000;
        Test result{false, std::abs(d.hi) <= SINGULAR_DISTANCE * std::abs(c_rs.hi)};
        int sign = d.hi > bound ? 1 : d.hi < -bound ? -1 : 0;
        if (sign == 0) {
            ++counts.exact;
            sign = exact_triple_sign(grid, r, n_r, s, n_s, k, m);
        }
        // lambda_k - m = -D / C_rs.
        result.above = sign == 0 ? tie_above : (sign > 0) != (c_rs.hi > 0);
        return result;
    }
};

} // namespace

TwoDouble pair_cross(const PreparedGrid &grid, int i, int j)
{
    const auto at = 2 * static_cast<std::size_t>(i * grid.families + j);
    return {grid.pair_coefficients[at], grid.pair_coefficients[at + 1]};
}

long double pair_cross_long(const PreparedGrid &grid, int i, int j)
{
    const TwoDouble c = pair_cross(grid, i, j);
    return static_cast<long double>(c.hi) + c.lo;
}

TwoDouble cross_product(Vec2 a, Vec2 b)
{
    const TwoDouble p = two_prod(a.x, b.y);
    const TwoDouble q = two_prod(a.y, b.x);
    return add(p, {-q.hi, -q.lo});
}

Side exact_side(const PreparedGrid &grid, int r, std::int64_t n_r, int s, std::int64_t n_s, int k,
                SideCounts &counts)
{
    ++counts.refined;
    const Triple triple(grid, r, n_r, s, n_s, k, counts);
    const auto test = [&](std::int64_t m) { return triple.test(m); };
    const double g_k = triple.g_k;
    const TwoDouble p = triple.p;
    const TwoDouble c_rs = triple.c_rs;
    const double p_size = triple.p_size;

    // lambda_k = g_k - P / C_rs to within `error`.
    const double q = p.hi / c_rs.hi;
    const double lambda = g_k - q;
    const double error = 0x1p-50 * (std::abs(q) + std::abs(g_k)) + 0x1p-88 * p_size / std::abs(c_rs.hi);
    if (error < 0.25) {
        // The exact lambda_k lies within 0.75 of m, so K_k is m or m + 1.
        const std::int64_t m = std::llround(lambda);
        const Test t = test(m);
        return {t.above ? m + 1 : m, t.near, m};
    }
    // Lines far out and a pair near parallel: K_k is the least m in (low, high] that is not below
    // lambda_k.
    std::int64_t low = static_cast<std::int64_t>(std::floor(lambda - error)) - 1;
    std::int64_t high = static_cast<std::int64_t>(std::ceil(lambda + error)) + 1;
    while (high - low > 1) {
        const std::int64_t mid = low + (high - low) / 2;
        (test(mid).above ? low : high) = mid;
    }
    if (test(high).near) {
        return {high, true, high};
    }
    return {high, test(high - 1).near, high - 1};
}

LineSide line_side(const PreparedGrid &grid, int a, std::int64_t n_a, int b, std::int64_t n_b, int k,
                   std::int64_t m, SideCounts &counts)
{
    ++counts.refined;
    // The side is a property of the three lines: the crossing's two lines in either order.
    const Test t = a < b ? Triple(grid, a, n_a, b, n_b, k, counts).test(m)
                         : Triple(grid, b, n_b, a, n_a, k, counts).test(m);
    return {t.above, t.near};
}

int exact_triple_sign(const PreparedGrid &grid, int a, std::int64_t n_a, int b, std::int64_t n_b, int c,
                      std::int64_t n_c)
{
    // D expands into 12 monomials ±f0·f1·f2 of a line number or an offset and two normal components;
    // each is an integer (the product of the doubles' 53-bit mantissas) times a power of two, summed
    // exactly after scaling to the smallest power.
    struct Monomial {
        std::int64_t line; // f0 when offset is 0 and line given
        double offset;
        double f1, f2;
        int sign;
    };
    const int families[3] = {a, b, c};
    const std::int64_t lines[3] = {n_a, n_b, n_c};
    std::array<Monomial, 12> terms{};
    std::size_t count = 0;
    for (int t = 0; t < 3; ++t) {
        const Vec2 ej = grid.normals[static_cast<std::size_t>(families[(t + 1) % 3])];
        const Vec2 ek = grid.normals[static_cast<std::size_t>(families[(t + 2) % 3])];
        const double g = grid.grid.offsets[static_cast<std::size_t>(families[t])];
        // (n_t - g_t)·(x_j·y_k - y_j·x_k)
        terms[count++] = {lines[t], 0, ej.x, ek.y, 1};
        terms[count++] = {lines[t], 0, ej.y, ek.x, -1};
        terms[count++] = {0, g, ej.x, ek.y, -1};
        terms[count++] = {0, g, ej.y, ek.x, 1};
    }
    struct Scaled {
        std::int64_t m[3];
        long exponent;
        int sign;
    };
    std::array<Scaled, 12> scaled{};
    std::size_t used = 0;
    long least = 0;
    for (const Monomial &term : terms) {
        Scaled x{{0, 0, 0}, 0, term.sign};
        bool zero = false;
        int f = 0;
        if (term.offset != 0) {
            int e = 0;
            const double fraction = std::frexp(term.offset, &e);
            x.m[f++] = static_cast<std::int64_t>(std::ldexp(fraction, 53));
            x.exponent += e - 53;
        } else {
            zero = term.line == 0;
            x.m[f++] = term.line;
        }
        for (double v : {term.f1, term.f2}) {
            int e = 0;
            const double fraction = std::frexp(v, &e);
            zero = zero || v == 0;
            x.m[f++] = static_cast<std::int64_t>(std::ldexp(fraction, 53));
            x.exponent += e - 53;
        }
        if (zero) {
            continue;
        }
        least = used == 0 ? x.exponent : std::min(least, x.exponent);
        scaled[used++] = x;
    }
    mpz_t sum;
    mpz_t product;
    mpz_init(sum);
    mpz_init(product);
    for (std::size_t i = 0; i < used; ++i) {
        const Scaled &x = scaled[i];
        mpz_set_si(product, static_cast<long>(x.m[0]));
        mpz_mul_si(product, product, static_cast<long>(x.m[1]));
        mpz_mul_si(product, product, static_cast<long>(x.m[2]));
        mpz_mul_2exp(product, product, static_cast<mp_bitcnt_t>(x.exponent - least));
        if (x.sign > 0) {
            mpz_add(sum, sum, product);
        } else {
            mpz_sub(sum, sum, product);
        }
    }
    const int sign = mpz_sgn(sum);
    mpz_clear(product);
    mpz_clear(sum);
    return sign;
}

} // namespace tiling::detail
