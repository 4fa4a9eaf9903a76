// The shortcut table: one action per key, and every shortcut listed in the README as the Help window
// lists it.
#include "shortcuts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

TEST(Shortcuts, NoKeyOrActionIsTakenTwice)
{
    std::set<std::string> accelerators;
    std::set<std::string> actions;
    for (const explorer::Shortcut &shortcut : explorer::shortcuts()) {
        EXPECT_TRUE(accelerators.insert(shortcut.accelerator).second) << shortcut.accelerator;
        EXPECT_TRUE(actions.insert(shortcut.action).second) << shortcut.action;
    }
}

TEST(Shortcuts, TheReadmeListsEachAsTheHelpWindowDoes)
{
    std::ifstream file(README_PATH);
    const std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(readme.empty()) << README_PATH;
    for (const explorer::Shortcut &shortcut : explorer::shortcuts()) {
        const std::string row = std::string("| `") + shortcut.keys + "` | " + shortcut.description + " |";
        EXPECT_NE(readme.find(row), std::string::npos) << "README.md lacks the row " << row;
    }
}

} // namespace
