/*
 * Lets drawing tests run on a surface laid over a vector, with guard rows before and after the
 * pixels that reveal writes outside the Screen's memory. SetUp points the global Screen at this
 * surface; TearDown puts the real one back and then inspects the guards. The helpers work on
 * whatever Screen points at and turn its pixels into copies, sets, text pictures or difference
 * reports, where an empty report means equal. A write past the side of a row usually lands in a
 * neighbouring row, so only comparing pixels finds it.
 */
#include "guarded_screen.h"

#include "support/screen.h"

#include <algorithm>
#include <cstddef>
#include <sstream>

namespace {

// Each guard is 4 * 800 = 3200 words, so a write more than four rows away misses it.
constexpr int GUARD_ROWS = 4;
constexpr Color GUARD_WORD = 0xa5c3e1f0;
constexpr int SCREEN_WORDS = SCREEN_WIDTH * SCREEN_HEIGHT;

// Looks Screen up on each call, so it follows the swaps made by SetUp and TearDown.
Color *screen_words()
{
    return static_cast<Color *>(Screen->pixels);
}

// The inverse of colour_of for the five named colours. Any other value becomes '?', which
// colour_of rejects.
char legend(Color c)
{
    if (c == white) {
        return '.';
    }
    if (c == black) {
        return '#';
    }
    if (c == RED) {
        return 'r';
    }
    if (c == GREEN) {
        return 'g';
    }
    if (c == BLUE) {
        return 'b';
    }
    return '?';
}

Color colour_of(char c)
{
    switch (c) {
    case '.':
        return white;
    case '#':
        return black;
    case 'r':
        return RED;
    case 'g':
        return GREEN;
    case 'b':
        return BLUE;
    default:
        // Marks the test as failed but carries on, so a colour must still be returned.
        ADD_FAILURE() << "no colour for '" << c << "' in a test picture";
        return white;
    }
}

std::string describe(const Pixel &p)
{
    std::ostringstream out;
    out << "(" << p.x << ", " << p.y << ")";
    return out.str();
}

} // namespace

void GuardedScreenTest::SetUp()
{
    open_test_screen();
    real_screen_ = Screen;
    // The guarded surface reuses this pitch, and the word arithmetic in this code needs rows
    // without padding.
    ASSERT_EQ(real_screen_->pitch, 4 * SCREEN_WIDTH);
    memory_.assign(static_cast<std::size_t>(SCREEN_WORDS + 2 * GUARD_ROWS * SCREEN_WIDTH), GUARD_WORD);
    const SDL_PixelFormat *format = real_screen_->format;
    // SDL neither copies nor owns these pixels, so memory_ must not be resized or freed while
    // guarded_ is in use. The surface starts at word 3200, after the upper guard, and takes the
    // real masks so that mapped colours keep their meaning.
    guarded_ = SDL_CreateRGBSurfaceFrom(memory_.data() + GUARD_ROWS * SCREEN_WIDTH, SCREEN_WIDTH,
                                        SCREEN_HEIGHT, 32, real_screen_->pitch, format->Rmask, format->Gmask,
                                        format->Bmask, format->Amask);
    ASSERT_NE(guarded_, nullptr) << SDL_GetError();
    // Swapped only once the surface exists, so a failed SetUp leaves the real Screen in place.
    Screen = guarded_;
    clear_screen();
}

void GuardedScreenTest::TearDown()
{
    // GoogleTest calls TearDown even after a fatal failure in SetUp; without a guarded surface
    // there is nothing to undo.
    if (guarded_ == nullptr) {
        return;
    }
    // Comes before the checks because a failed ASSERT returns at once and would leave Screen
    // pointing at the fixture's memory.
    Screen = real_screen_;
    // Frees the surface but not its pixels, so the guards can still be read below.
    SDL_FreeSurface(guarded_);
    guarded_ = nullptr;
    const int guard_words = GUARD_ROWS * SCREEN_WIDTH;
    for (int i = 0; i < guard_words; ++i) {
        // Skips the upper guard and the pixels: i = 0 is word 483200, reported as (0, 600), while
        // memory_[0] is reported as (0, -4).
        const std::size_t below = static_cast<std::size_t>(guard_words + SCREEN_WORDS + i);
        ASSERT_EQ(memory_[i], GUARD_WORD) << "written above the Screen, at the word of (" << i % SCREEN_WIDTH
                                          << ", " << i / SCREEN_WIDTH - GUARD_ROWS << ")";
        ASSERT_EQ(memory_[below], GUARD_WORD)
            << "written below the Screen, at the word of (" << i % SCREEN_WIDTH << ", "
            << SCREEN_HEIGHT + i / SCREEN_WIDTH << ")";
    }
}

// Reuses the vector's storage when it is already large enough.
void copy_screen(std::vector<Color> &into)
{
    into.assign(screen_words(), screen_words() + SCREEN_WORDS);
}

// Must get at most SCREEN_WORDS pixels, since a longer vector would run on into the lower guard.
void paste_screen(const std::vector<Color> &pixels)
{
    std::copy(pixels.begin(), pixels.end(), screen_words());
}

PixelSet pixels_of(Color colour)
{
    PixelSet set;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            if (get_pixel(x, y) == colour) {
                set.insert({x, y});
            }
        }
    }
    return set;
}

PixelSet pixels_other_than(Color colour)
{
    PixelSet set;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            if (get_pixel(x, y) != colour) {
                set.insert({x, y});
            }
        }
    }
    return set;
}

PixelSet on_screen(const PixelSet &set)
{
    PixelSet visible;
    for (const Pixel &p : set) {
        if (p.x >= 0 && p.x < SCREEN_WIDTH && p.y >= 0 && p.y < SCREEN_HEIGHT) {
            visible.insert(p);
        }
    }
    return visible;
}

std::string set_difference_report(const PixelSet &expected, const PixelSet &actual)
{
    if (expected == actual) {
        return {};
    }
    std::ostringstream out;
    out << expected.size() << " pixels expected, " << actual.size() << " drawn";
    // Equal sizes can hide a swap, so both directions are searched: (1, 1) expected and (2, 2)
    // drawn reports one missing and one unexpected pixel.
    for (const Pixel &p : expected) {
        if (!actual.contains(p)) {
            out << "; first missing " << describe(p);
            break;
        }
    }
    for (const Pixel &p : actual) {
        if (!expected.contains(p)) {
            out << "; first unexpected " << describe(p);
            break;
        }
    }
    return out.str();
}

std::string screen_difference_report(const std::vector<Color> &expected, const std::vector<Color> &actual)
{
    for (std::size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
        if (expected[i] != actual[i]) {
            std::ostringstream out;
            // Index 805 is reported as (5, 1). The position is written before std::hex, which
            // stays in force for both colours.
            out << "first difference at (" << i % SCREEN_WIDTH << ", " << i / SCREEN_WIDTH << "): expected 0x"
                << std::hex << expected[i] << ", got 0x" << actual[i];
            return out.str();
        }
    }
    // Reached only when the common part is equal.
    if (expected.size() != actual.size()) {
        return "pictures of different sizes";
    }
    return {};
}

// Every row, the last included, ends in a newline, so expected text must too.
std::string picture(int left, int top, int width, int height)
{
    std::string text;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            text += legend(get_pixel(x, y));
        }
        text += '\n';
    }
    return text;
}

// A '.' paints white rather than leaving the pixel alone. Rows may differ in length.
void paint_picture(int left, int top, const std::vector<std::string> &art)
{
    for (std::size_t row = 0; row < art.size(); ++row) {
        for (std::size_t column = 0; column < art[row].size(); ++column) {
            put_pixel(left + static_cast<int>(column), top + static_cast<int>(row),
                      colour_of(art[row][column]));
        }
    }
}
