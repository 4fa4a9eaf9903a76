#include "rasterkit.h"

#include <cstdint>

// The recursive procedure run here without recursion: a call on (x, y) returns at once when the
// pixel holds the border or the fill colour; otherwise it paints the pixel, scans left and then
// right painting up to the border, and then, for each column from the left scan's stop up to the
// right scan's stop (exclusive), calls itself on the pixel above and then on the pixel below.

namespace {

// One pending call of the recursive span fill, after its span has been painted: the row of the
// span, the next column of the span whose neighbours are still to be tried, the right scan's stop
// (exclusive), and whether the row above (0) or below (1) of that column comes next.
struct FillFrame {
    std::uint16_t y;
    std::uint16_t column;
    std::uint16_t end;
    std::uint16_t below;
};

// A frame is pushed only by a call whose seed pixel held neither the border nor the fill colour and
// which then painted it with fill. Pixels never lose the fill colour, so every frame pushed during
// one fill has a seed pixel of its own: no more frames than pixels are ever pushed, let alone held
// at once (8 bytes a frame, 3.84 MB in all).
constexpr int FILL_STACK_SIZE = SCREEN_WIDTH * SCREEN_HEIGHT;

FillFrame fill_stack[FILL_STACK_SIZE]; // explicit recursion of flood_fill, program-wide, never freed
int fill_depth = 0;

// The seed test of a call: whether it paints anything at all.
inline bool starts_fill(int x, int y, Color fill, Color border)
{
    const Color seed = get_pixel(x, y);
    return seed != border && seed != fill;
}

// The painting part of a call whose seed test passed: the seed, the left scan and the right scan,
// then the call's frame for its column loop.
void paint_span(int x, int y, Color fill, Color border)
{
    put_pixel(x, y, fill);

    // The left scan never looks at column 0: it stops on a border pixel's column or at i = 0.
    int i = x - 1;
    while (i > 0) {
        if (get_pixel(i, y) == border) {
            break;
        }
        put_pixel(i, y, fill);
        --i;
    }
    // Only the border colour stops a scan; pixels already holding fill are painted again.
    int j = x + 1;
    while (j < SCREEN_WIDTH) {
        if (get_pixel(j, y) == border) {
            break;
        }
        put_pixel(j, y, fill);
        ++j;
    }

    // The column loop runs from the left scan's stop (so it also tries the pixels beside the left border,
    // which touch the span only at a corner) up to, not including, the right scan's stop; never left
    // of column 0 (a seed in column 0 leaves i = -1).
    const int first = i < 0 ? 0 : i;
    fill_stack[fill_depth] = FillFrame{
        .y = static_cast<std::uint16_t>(y),
        .column = static_cast<std::uint16_t>(first),
        .end = static_cast<std::uint16_t>(j),
        .below = 0,
    };
    ++fill_depth;
}

} // namespace

void flood_fill(int x, int y, Color fill, Color border)
{
    fill_depth = 0;
    if (starts_fill(x, y, fill, border)) {
        paint_span(x, y, fill, border);
    }
    while (fill_depth > 0) {
        FillFrame &frame = fill_stack[fill_depth - 1];
        const int row = frame.y;
        int column = frame.column;
        bool below = frame.below != 0;
        // The column loop of the frame's call, resumed where its last nested call began. A nested call that
        // returns at once is only its seed test and stays in this loop; a call that paints is run
        // to its end (all frames above this one) before this frame is looked at again.
        for (;;) {
            if (column >= frame.end) {
                --fill_depth;
                break;
            }
            if (!below) {
                below = true;
                // Row 0 is never entered from another row: the upward call is made from rows above 1.
                if (row > 1 && starts_fill(column, row - 1, fill, border)) {
                    frame.column = static_cast<std::uint16_t>(column);
                    frame.below = 1;
                    paint_span(column, row - 1, fill, border);
                    break;
                }
            }
            below = false;
            const int k = column++;
            if (row < SCREEN_HEIGHT - 1 && starts_fill(k, row + 1, fill, border)) {
                frame.column = static_cast<std::uint16_t>(column);
                frame.below = 0;
                paint_span(k, row + 1, fill, border);
                break;
            }
        }
    }
}
