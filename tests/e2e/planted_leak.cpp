// A windowed program in miniature for the leak-detection test: it opens the real display as every
// program does (so libX11's and SDL's own leaks are there), and with the argument "leak" also loses a
// block of its own, which the sanitizer build must report despite the suppressions.
#include "rasterkit.h"

#include <cstdlib>
#include <cstring>

namespace {

void *volatile kept; // stops the compiler from removing the allocation

[[gnu::noinline]] void lose_a_block()
{
    kept = std::malloc(48);
    kept = nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    open_display("planted_leak");
    flip_screen();
    if (argc > 1 && std::strcmp(argv[1], "leak") == 0) {
        lose_a_block();
    }
    return 0;
}
