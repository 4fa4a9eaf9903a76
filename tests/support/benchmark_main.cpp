#include "rasterkit.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

// The benchmarks draw on the real Screen of the dummy video driver, opened once before they run.
int main(int argc, char **argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    open_display("benchmark");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
