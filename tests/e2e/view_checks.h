// Pixel facts about a captured view, each adding a readable finding when it does not hold.
#pragma once

#include "support/image.h"

#include <string>
#include <vector>

// The findings of one view; only the first few are spelled out.
class Findings {
  public:
    void add(const std::string &finding);
    bool empty() const
    {
        return count == 0;
    }
    std::string text() const;

  private:
    std::vector<std::string> shown;
    int count = 0;
};

// An inclusive rectangle of pixels.
struct Area {
    int x0;
    int y0;
    int x1;
    int y1;
};

void expect_pixel(const Image &view, int x, int y, Rgb colour, const std::string &what, Findings &findings);
// Every pixel of the area has the colour.
void expect_area(const Image &view, Area area, Rgb colour, const std::string &what, Findings &findings);
// No pixel of the area has the colour.
void expect_area_without(const Image &view, Area area, Rgb colour, const std::string &what,
                         Findings &findings);
// Every pixel of the area has one of the allowed colours or one of at most random_colours others.
void expect_colours_within(const Image &view, Area area, const std::vector<Rgb> &allowed, int random_colours,
                           const std::string &what, Findings &findings);
// Each of the colours occurs somewhere in the view.
void expect_colours_present(const Image &view, const std::vector<Rgb> &colours, const std::string &what,
                            Findings &findings);
// A view drawn over the one before it: every pixel that changed now has one of the colours.
void expect_drawn_over(const Image &before, const Image &after, const std::vector<Rgb> &drawn_colours,
                       int random_colours, const std::string &what, Findings &findings);

constexpr Area whole_window = {0, 0, 799, 599};
