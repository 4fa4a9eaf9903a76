/*
 * Runs the tiling on this program's fixed configuration; its result becomes the exit status.
 */
#include "config.h"

int main()
{
    return run_tiling(PENTAGRID_TILING_CONFIG);
}
