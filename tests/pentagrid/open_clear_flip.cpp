// The start-up the index map is measured against: open the display, clear it, flip, end.
#include "rasterkit.h"

int main()
{
    open_display("open_clear_flip");
    clear_screen();
    flip_screen();
    return 0;
}
