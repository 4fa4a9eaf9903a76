#include "shortcuts.h"

#include <array>

namespace explorer {

namespace {

constexpr std::array SHORTCUTS = {
    Shortcut{"undo", "<Control>z", "Ctrl+Z", "undo the last parameter change"},
    Shortcut{"redo", "<Control><Shift>z", "Ctrl+Shift+Z", "redo"},
    Shortcut{"more-families", "Page_Up", "Page Up", "one family more"},
    Shortcut{"fewer-families", "Page_Down", "Page Down", "one family fewer"},
    Shortcut{"equal-offsets", "<Control>e", "Ctrl+E", "all offsets equal to the first"},
    Shortcut{"random-offsets", "<Control>r", "Ctrl+R", "random offsets with the next seed"},
    Shortcut{"toggle-fill", "l", "L", "complete patch of L lines / fill the view"},
    Shortcut{"next-colour", "c", "C", "next colouring mode"},
    Shortcut{"next-palette", "p", "P", "next palette"},
    Shortcut{"toggle-stroke", "s", "S", "stroke on or off"},
    Shortcut{"view-tiling", "1", "1", "show the tiling"},
    Shortcut{"view-grid", "2", "2", "show the grid lines"},
    Shortcut{"view-crossings", "3", "3", "show the grid lines and their crossings"},
    Shortcut{"view-overlay", "4", "4", "grid lines over the tiling, scaled to match"},
    Shortcut{"view-side-by-side", "5", "5", "grid and tiling side by side"},
    Shortcut{"reset-view", "Home", "Home", "reset the view (scale, centre, rotation)"},
    Shortcut{"zoom-in", "plus", "+", "zoom in about the window centre"},
    Shortcut{"zoom-out", "minus", "-", "zoom out"},
    Shortcut{"rotate-left", "bracketleft", "[", "rotate the view 15 degrees anticlockwise"},
    Shortcut{"rotate-right", "bracketright", "]", "rotate the view 15 degrees clockwise"},
    Shortcut{"play", "space", "Space", "play or pause the construction walk"},
    Shortcut{"step-forward", "period", ".", "lay the next rhombus"},
    Shortcut{"step-back", "comma", ",", "take back the last rhombus"},
    Shortcut{"export", "<Control>s", "Ctrl+S", "export the view to PNG, SVG or PDF"},
    Shortcut{"copy-command", "<Control><Shift>c", "Ctrl+Shift+C", "copy the multigrid_render command line"},
    Shortcut{"help", "F1", "F1", "this list"},
    Shortcut{"quit", "<Control>q", "Ctrl+Q", "quit"},
};

} // namespace

std::span<const Shortcut> shortcuts()
{
    return SHORTCUTS;
}

} // namespace explorer
