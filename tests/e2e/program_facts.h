// What each windowed program shows, view by view, as a user sees it in the window: the number of
// views, the colours that are the same in every run, and the pixel facts of each view.
#pragma once

#include "support/image.h"
#include "view_checks.h"

#include <string>
#include <vector>

struct ProgramFacts {
    std::string name;
    int view_count;
    // white, black and the Palette or index colours that never change from run to run; every other
    // colour in a view comes from a random Palette entry.
    std::vector<Rgb> fixed_colours;
    // Checks view number view (0 for the first) of a run whose views so far are views.
    void (*check_view)(const std::vector<Image> &views, int view, Findings &findings);
};

const std::vector<ProgramFacts> &windowed_program_facts();
