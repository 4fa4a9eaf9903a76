#include "support/test_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    // In-process tests open the real Screen through SDL's dummy video driver: no display needed.
    // A test that wants another driver sets it itself before opening the display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    testing::InitGoogleTest(&argc, argv);
    watch_test_folders();
    return RUN_ALL_TESTS();
}

// Stack traces for undefined behaviour found in the test executables themselves.
extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1";
}
