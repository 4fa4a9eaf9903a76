// Drawing tests run on a stand-in Screen of the real Screen's size, pitch and format whose pixel
// memory lies between guard rows. A write just outside the Screen lands in a guard row (checked
// after every test), a write past the end of a row lands on the next row (caught by comparing the
// whole Screen with the expected picture), and anything further off is left to ASan.
#pragma once

#include "rasterkit.h"
#include "reference.h"
#include "support/screen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

inline std::ostream &operator<<(std::ostream &out, const Pixel &p)
{
    return out << "(" << p.x << ", " << p.y << ")";
}

// Colours that the drawing tests use besides white and black; none of them is the guard word.
constexpr Color RED = 0x00ff0000;
constexpr Color GREEN = 0x0000ff00;
constexpr Color BLUE = 0x000000ff;

class GuardedScreenTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

  private:
    SDL_Surface *real_screen_ = nullptr;
    SDL_Surface *guarded_ = nullptr;
    std::vector<Color> memory_;
};

// The whole pixel memory of the Screen, row by row, into a vector whose storage is reused
// (copy_screen() of the test support returns a new one).
void copy_screen(std::vector<Color> &into);
void paste_screen(const std::vector<Color> &pixels);

// Every pixel of the Screen that holds colour, and every pixel that does not.
PixelSet pixels_of(Color colour);
PixelSet pixels_other_than(Color colour);

// Only the pixels of set that lie on the Screen.
PixelSet on_screen(const PixelSet &set);

// Empty when the sets are equal; otherwise the sizes and the first pixel found in only one of them.
std::string set_difference_report(const PixelSet &expected, const PixelSet &actual);

// Empty when equal; otherwise the first differing pixel in row order and both colours.
std::string screen_difference_report(const std::vector<Color> &expected, const std::vector<Color> &actual);

// One character per pixel of the rectangle, one line per row: '.' white, '#' black, 'r', 'g', 'b'
// for RED, GREEN, BLUE and '?' for anything else.
std::string picture(int left, int top, int width, int height);

// Paints the rows of art with their top-left character at (left, top), with the legend of picture().
void paint_picture(int left, int top, const std::vector<std::string> &art);
