// Prints the pentagrid index of every point of the 101 x 101 lattice around the origin as one run of
// "%d " numbers, x the outer coordinate, then waits for one character of input.
#include "pentagrid.h"

#include <array>
#include <cstdio>

namespace {

constexpr float TABLE_START = -5.0f;
constexpr double TABLE_STEP = 0.1;
constexpr float TABLE_STOP = 5.0f;
constexpr int MAX_TABLE_SAMPLES = 128; // the sequence has 101 values

std::array<float, MAX_TABLE_SAMPLES> coordinates; // the same values for x and for y

} // namespace

int main()
{
    make_pentagrid_directions();
    const int count =
        sample_sequence(TABLE_START, TABLE_STEP, TABLE_STOP, coordinates.data(), MAX_TABLE_SAMPLES);
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < count; ++k) {
            std::printf("%d ", pentagrid_index(coordinates[i], coordinates[k]));
        }
    }
    // A terminal shows the whole run before the wait anyway; this makes a pipe or a file see it too.
    std::fflush(stdout);
    std::getchar();
    return 0;
}
