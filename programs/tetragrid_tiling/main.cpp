/*
 * Runs the tiling on the four-family configuration; its result becomes the exit status.
 */
#include "config.h"

int main()
{
    return run_tiling(TETRAGRID_TILING_CONFIG);
}
