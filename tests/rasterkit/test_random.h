// The tests' own random numbers (splitmix64): the same sequence for a seed on every platform and
// library, so a failing case can be replayed from its printed inputs.
#pragma once

#include <cstdint>

struct TestRandom {
    std::uint64_t state;
};

inline std::uint64_t next_random(TestRandom &random)
{
    std::uint64_t z = (random.state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// A whole number from low to high, both included (high - low well below 2^32).
inline int random_between(TestRandom &random, int low, int high)
{
    const auto span = static_cast<std::uint64_t>(static_cast<long long>(high) - low + 1);
    return static_cast<int>(low + static_cast<long long>(next_random(random) % span));
}
