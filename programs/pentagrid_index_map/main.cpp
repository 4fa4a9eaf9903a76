// Colours the square from -3 to 3 by the pentagrid index, shows it once and waits for a key.
#include "index_map.h"

int main()
{
    open_display("pentagrid_index_map");
    draw_index_map();
    flip_screen();
    wait_key_or_quit();
    return 0;
}
