/*
 * Compares captured images with expected colours and turns broken expectations into readable text.
 * Most of the expect functions scan an area or a whole image, count what is wrong and pass one
 * summary with an example position to Findings::add; expect_colours_present adds one finding per
 * missing colour instead. Findings stores the first texts and a total, which text() joins for a
 * failure message. Areas include both corners and are not clipped here, so callers must keep them
 * inside the image.
 */
#include "view_checks.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

constexpr int SHOWN_FINDINGS = 8;

std::string at(int x, int y)
{
    // Two int values of up to 11 characters, the punctuation and the final null need 27 bytes, so
    // the text always fits.
    char text[32];
    std::snprintf(text, sizeof text, "(%d, %d)", x, y);
    return text;
}

bool contains(const std::vector<Rgb> &colours, Rgb colour)
{
    return std::find(colours.begin(), colours.end(), colour) != colours.end();
}

// The pixels of area whose colour is wrong: how many, and the first of them row by row.
struct WrongPixels {
    long count = 0;
    int first_x = 0;
    int first_y = 0;
};

// Calls wrong on each colour of the area and expects true for a bad one. An area whose end lies
// before its start has no pixels and gives a count of 0, which the callers take as a pass.
template <typename Wrong> WrongPixels wrong_pixels(const Image &view, Area area, Wrong wrong)
{
    WrongPixels found;
    for (int y = area.y0; y <= area.y1; ++y) {
        for (int x = area.x0; x <= area.x1; ++x) {
            // The count rises only when wrong returned true, and the old value is 0 just once, so
            // the position recorded is that of the first bad pixel.
            if (wrong(view.at(x, y)) && found.count++ == 0) {
                found.first_x = x;
                found.first_y = y;
            }
        }
    }
    return found;
}

} // namespace

void Findings::add(const std::string &finding)
{
    // Further findings are counted but their text is dropped, which keeps a badly broken view's
    // message short.
    if (count < SHOWN_FINDINGS) {
        shown.push_back(finding);
    }
    ++count;
}

std::string Findings::text() const
{
    std::string result;
    for (const std::string &finding : shown) {
        result += "  " + finding + "\n";
    }
    // Ten findings, for example, give eight lines followed by "... and 2 more".
    if (count > SHOWN_FINDINGS) {
        result += "  ... and " + std::to_string(count - SHOWN_FINDINGS) + " more\n";
    }
    return result;
}

void expect_pixel(const Image &view, int x, int y, Rgb colour, const std::string &what, Findings &findings)
{
    if (view.at(x, y) != colour) {
        findings.add(what + ": pixel " + at(x, y) + " is " + describe(view.at(x, y)) + ", expected " +
                     describe(colour));
    }
}

void expect_area(const Image &view, Area area, Rgb colour, const std::string &what, Findings &findings)
{
    const WrongPixels wrong = wrong_pixels(view, area, [colour](Rgb shown) { return shown != colour; });
    if (wrong.count != 0) {
        findings.add(what + ": " + std::to_string(wrong.count) + " pixels of " + at(area.x0, area.y0) +
                     " to " + at(area.x1, area.y1) + " are not " + describe(colour) + "; the first, " +
                     at(wrong.first_x, wrong.first_y) + ", is " +
                     describe(view.at(wrong.first_x, wrong.first_y)));
    }
}

void expect_area_without(const Image &view, Area area, Rgb colour, const std::string &what,
                         Findings &findings)
{
    const WrongPixels wrong = wrong_pixels(view, area, [colour](Rgb shown) { return shown == colour; });
    if (wrong.count != 0) {
        findings.add(what + ": " + std::to_string(wrong.count) + " pixels of " + at(area.x0, area.y0) +
                     " to " + at(area.x1, area.y1) + " are " + describe(colour) + "; the first is " +
                     at(wrong.first_x, wrong.first_y));
    }
}

void expect_colours_within(const Image &view, Area area, const std::vector<Rgb> &allowed, int random_colours,
                           const std::string &what, Findings &findings)
{
    std::set<Rgb> others;
    int first_x = -1;
    int first_y = -1;
    for (int y = area.y0; y <= area.y1; ++y) {
        for (int x = area.x0; x <= area.x1; ++x) {
            const Rgb colour = view.at(x, y);
            // insert(...).second is true only for a colour not met before, so the position is
            // recorded once, at the first colour beyond the tolerance. With random_colours 5 that
            // is the sixth different one; with 0 it is the first.
            if (!contains(allowed, colour) && others.insert(colour).second &&
                static_cast<int>(others.size()) == random_colours + 1) {
                first_x = x;
                first_y = y;
            }
        }
    }
    // The set grows by one colour at a time, so a size above the tolerance means the position was
    // recorded and the initial -1 is never used as a coordinate.
    if (static_cast<int>(others.size()) > random_colours) {
        findings.add(what + ": " + std::to_string(others.size()) +
                     " colours other than the fixed ones (at most " + std::to_string(random_colours) +
                     " expected), e.g. " + describe(view.at(first_x, first_y)) + " at " +
                     at(first_x, first_y));
    }
}

void expect_colours_present(const Image &view, const std::vector<Rgb> &colours, const std::string &what,
                            Findings &findings)
{
    const std::set<Rgb> seen(view.pixels.begin(), view.pixels.end());
    for (Rgb colour : colours) {
        if (seen.count(colour) == 0) {
            findings.add(what + ": no pixel is " + describe(colour));
        }
    }
}

void expect_drawn_over(const Image &before, const Image &after, const std::vector<Rgb> &drawn_colours,
                       int random_colours, const std::string &what, Findings &findings)
{
    std::set<Rgb> others;
    long wrong = 0;
    int first_x = 0;
    int first_y = 0;
    // The loops use the size of after, so before must be at least as large.
    for (int y = 0; y < after.height; ++y) {
        for (int x = 0; x < after.width; ++x) {
            const Rgb colour = after.at(x, y);
            if (colour == before.at(x, y) || contains(drawn_colours, colour)) {
                continue;
            }
            // Other colours are admitted in scan order until random_colours of them are known.
            // With 1, the first new colour is accepted wherever it occurs and pixels of a second
            // one count as wrong. WHITE is never admitted this way, because a pixel turned white
            // was erased rather than drawn over, and it must not use up the tolerance.
            if (colour != WHITE &&
                (others.count(colour) != 0 || static_cast<int>(others.size()) < random_colours)) {
                others.insert(colour);
                continue;
            }
            if (wrong++ == 0) {
                first_x = x;
                first_y = y;
            }
        }
    }
    if (wrong != 0) {
        findings.add(what + ": " + std::to_string(wrong) +
                     " pixels changed to a colour nothing draws there; the first, " + at(first_x, first_y) +
                     ", went from " + describe(before.at(first_x, first_y)) + " to " +
                     describe(after.at(first_x, first_y)));
    }
}
