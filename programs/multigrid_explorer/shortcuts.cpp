/*
 * Holds the table of keyboard shortcuts and hands it out as a read-only span. A row ties an action
 * name to its accelerator, the key text and description for the user, and the flag that decides
 * who sees the key first. The table is a compile-time constant that lives as long as the program,
 * so the span and its strings stay valid for any caller.
 */
#include "shortcuts.h"

#include <array>

namespace explorer {

namespace {

// Plain letters, digits and punctuation have the flag false, so they can still be typed into an
// entry; the Ctrl combinations, F1 and Space have it true. The bar in the help row separates two
// alternative keys, so the accelerator field may hold more than one.
constexpr std::array SHORTCUTS = {
    Shortcut{"undo", "<Control>z", "Ctrl+Z", "undo the last parameter change", true},
    Shortcut{"redo", "<Control><Shift>z", "Ctrl+Shift+Z", "redo", true},
    Shortcut{"more-families", "Page_Up", "Page Up", "one family more", false},
    Shortcut{"fewer-families", "Page_Down", "Page Down", "one family fewer", false},
    Shortcut{"equal-offsets", "<Control>e", "Ctrl+E", "all offsets equal to the first", true},
    Shortcut{"random-offsets", "<Control>r", "Ctrl+R", "random offsets with the next seed", true},
    Shortcut{"toggle-fill", "l", "L", "complete patch of L lines / fill the view", false},
    Shortcut{"next-colour", "c", "C", "next colouring mode", false},
    Shortcut{"next-palette", "p", "P", "next palette", false},
    Shortcut{"toggle-stroke", "s", "S", "stroke on or off", false},
    Shortcut{"view-tiling", "1", "1", "show the tiling", false},
    Shortcut{"view-grid", "2", "2", "show the grid lines", false},
    Shortcut{"view-crossings", "3", "3", "show the grid lines and their crossings", false},
    Shortcut{"view-overlay", "4", "4", "grid lines over the tiling, scaled to match", false},
    Shortcut{"view-side-by-side", "5", "5", "grid and tiling side by side", false},
    Shortcut{"reset-view", "Home", "Home", "reset the view (scale, centre, rotation)", false},
    Shortcut{"zoom-in", "plus", "+", "zoom in about the window centre", false},
    Shortcut{"zoom-out", "minus", "-", "zoom out", false},
    Shortcut{"rotate-left", "bracketleft", "[", "rotate the view 15 degrees anticlockwise", false},
    Shortcut{"rotate-right", "bracketright", "]", "rotate the view 15 degrees clockwise", false},
    Shortcut{"play", "space", "Space", "play or pause the construction walk", true},
    Shortcut{"step-forward", "period", ".", "lay the next rhombus", false},
    Shortcut{"step-back", "comma", ",", "take back the last rhombus", false},
    Shortcut{"export", "<Control>s", "Ctrl+S", "export the view, or the pieces to cut", true},
    Shortcut{"copy-command", "<Control><Shift>c", "Ctrl+Shift+C", "copy the multigrid_render command line",
             true},
    Shortcut{"help", "F1|<Control>question", "F1, Ctrl+?", "the keyboard shortcuts", true},
    Shortcut{"quit", "<Control>q", "Ctrl+Q", "quit", true},
};

} // namespace

// The length travels with the span, so a row can be added above without a count to update.
std::span<const Shortcut> shortcuts()
{
    return SHORTCUTS;
}

} // namespace explorer
