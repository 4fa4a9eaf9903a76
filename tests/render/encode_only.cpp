// encode_only PIXELS WIDTH HEIGHT OUT: the encoder-only process the poster's run is measured against.
// Reads a drawn picture (raw opaque ARGB32 rows), deflates it as plain_deflate does on every core and
// writes the pieces in order to OUT.
#include "plain_deflate.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: encode_only PIXELS WIDTH HEIGHT OUT\n");
        return 2;
    }
    int width = std::atoi(argv[2]);
    int height = std::atoi(argv[3]);
    std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[bytes]);
    std::FILE *in = std::fopen(argv[1], "rb");
    if (in == nullptr || std::fread(pixels.get(), 1, bytes, in) != bytes) {
        std::fprintf(stderr, "encode_only: cannot read %s\n", argv[1]);
        return 1;
    }
    std::fclose(in);
    std::vector<std::vector<std::uint8_t>> pieces = plain_deflate({pixels.get(), width, height}, 0);
    std::FILE *out = std::fopen(argv[4], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "encode_only: cannot write %s\n", argv[4]);
        return 1;
    }
    for (const std::vector<std::uint8_t> &piece : pieces) {
        std::fwrite(piece.data(), 1, piece.size(), out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
