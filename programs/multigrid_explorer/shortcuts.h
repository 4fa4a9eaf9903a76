// Every keyboard shortcut of the explorer in one table: the window registers them, the Help window
// lists them, and the README repeats them.
#pragma once

#include <span>

namespace explorer {

struct Shortcut {
    const char *action;      // the window action it triggers, "win.<action>"
    const char *accelerator; // GTK accelerator syntax
    const char *keys;        // as the Help window shows it
    const char *description;
};

std::span<const Shortcut> shortcuts();

} // namespace explorer
