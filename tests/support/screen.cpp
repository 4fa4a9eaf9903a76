#include "support/screen.h"

void open_test_screen()
{
    if (Screen == nullptr) {
        open_display("test");
    }
}

void fresh_white_screen()
{
    open_test_screen();
    clear_screen();
}
