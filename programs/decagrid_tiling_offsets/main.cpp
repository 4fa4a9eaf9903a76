/*
 * Runs the tiling with this folder's configuration and returns its result as the exit status.
 */
#include "config.h"

int main()
{
    return run_tiling(DECAGRID_TILING_OFFSETS_CONFIG);
}
