// Every keyboard shortcut of the explorer in one table: the window registers them, the shortcuts
// window lists them, the model's apply() takes their action names, and the README repeats them.
#pragma once

#include <span>

namespace explorer {

struct Shortcut {
    const char *action;      // the window action it triggers, "win.<action>"
    const char *accelerator; // GTK accelerator syntax
    const char *keys;        // as the Help window shows it
    const char *description;
    // Taken by the window before the focused control sees the key (undo is the window's even in a
    // text field); the others reach the focused control first, so typing into an entry stays typing.
    bool before_controls;
};

std::span<const Shortcut> shortcuts();

} // namespace explorer
