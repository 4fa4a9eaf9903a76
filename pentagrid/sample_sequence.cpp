#include "pentagrid.h"

float next_sample(float s, double step)
{
    // The sum is exact in the 64-bit significand for these sequences; it is rounded once, to single
    // precision, and that rounding is the drift.
    return static_cast<float>(static_cast<long double>(s) + step);
}

int sample_sequence(float start, double step, float stop, float values[], int capacity)
{
    if (capacity < 1) {
        return 0;
    }
    int count = 0;
    values[count++] = start;
    // The test is made on each new value after its rounding to single precision.
    for (float s = next_sample(start, step); s < stop && count < capacity; s = next_sample(s, step)) {
        values[count++] = s;
    }
    return count;
}
