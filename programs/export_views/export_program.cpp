#include "export_program.h"

#include "png_writer.h"
#include "report.h"
#include "summary.h"
#include "svg_writer.h"
#include "tiling_record.h"
#include "write_failure.h"

#include "pentagrid_index_map/index_map.h"
#include "tiling_programs.h"

#include "multigrid.h"
#include "rasterkit.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Every pair of lines of different families crosses once: C(N, 2) * L * L rhombi.
constexpr int rhombi_of(const TilingConfig &config)
{
    return config.family_count * (config.family_count - 1) / 2 * config.lines_per_family *
           config.lines_per_family;
}

// Every tiling program fits the export's fixed tables.
constexpr bool tables_fit()
{
    for (const TilingConfig *config : TILING_PROGRAMS) {
        if (rhombi_of(*config) > MAX_EXPORT_RHOMBI || config->shape_candidates > MAX_SHAPE_CLASSES) {
            return false;
        }
    }
    return true;
}
static_assert(tables_fit(), "each tiling program must fit the export tables");

// The export under way: program-wide because the engine's hooks are plain function pointers.
struct ExportState {
    const char *folder;
    const char *program;
    bool every_flip;
    bool final_only;
    int views;
    int flips;
    bool failed; // a file could not be written; nothing more is written
};

ExportState state;
TilingRecord tiling;   // the rhombi of the tiling program being exported
TilingSummary summary; // of tiling

bool write_screen(const char *kind, int number)
{
    if (state.failed) {
        return false;
    }
    char name[256];
    if (number > 0) {
        std::snprintf(name, sizeof name, "%s-%s%d.png", state.program, kind, number);
    } else {
        std::snprintf(name, sizeof name, "%s.png", state.program);
    }
    state.failed = !export_screen_png(state.folder, name) || !report_file(state.folder, name);
    return !state.failed;
}

// Every flip of the program's drawing, those inside a view included (tetragrid_tiling flips after
// every crossing disc); writes the Screen when --every-flip asked for it.
void note_flip()
{
    ++state.flips;
    if (state.every_flip) {
        write_screen("flip", state.flips);
    }
}

// Where the program flips the Screen and waits for a key: the flip, and no wait.
void show_view()
{
    flip_screen();
    ++state.views;
    if (!state.final_only) {
        write_screen("view", state.views);
    }
}

void record_tile(const TileVisit &visit)
{
    // Each rhombus is visited from both of its lines; the visit from the lower family stands for it.
    if (visit.family > visit.crossing_family || state.failed) {
        return;
    }
    if (tiling.rhombus_count == MAX_EXPORT_RHOMBI) {
        std::fprintf(stderr, "export_views: %s has more than %d rhombi\n", state.program, MAX_EXPORT_RHOMBI);
        state.failed = true;
        return;
    }
    ExportRhombus &rhombus = tiling.rhombi[tiling.rhombus_count++];
    const WalkPoint corners[4] = {visit.a, visit.b, visit.b_next, visit.a_next};
    for (int k = 0; k < 4; ++k) {
        rhombus.x[k] = corners[k].x;
        // Formed in double, exact unless y had bits more than 53 places below 600's leading bit,
        // which no corner of these tilings has.
        rhombus.y[k] = 600.0 - static_cast<double>(corners[k].y);
    }
    rhombus.shape_class = visit.shape_class;
    // Before the first shape match there is no class, and the program leaves such a rhombus white.
    const Color colour = visit.shape_class >= 0 && visit.shape_class < ENGINE_PALETTE_SIZE
                             ? Palette[visit.shape_class]
                             : white;
    SDL_GetRGB(colour, Screen->format, &rhombus.red, &rhombus.green, &rhombus.blue);
}

bool export_tiling(const TilingConfig &config)
{
    tiling.family_count = config.family_count;
    tiling.lines_per_family = config.lines_per_family;
    tiling.rhombus_count = 0;
    run_tiling_views(config, TilingHooks{.show_view = show_view, .visit_tile = record_tile});
    if (state.final_only) {
        // The Screen still holds the last view: nothing is drawn after it.
        return write_screen("", 0);
    }
    if (state.failed) {
        return false;
    }
    char name[256];
    std::snprintf(name, sizeof name, "%s.svg", state.program);
    if (!export_svg(state.folder, name, state.program, tiling) || !report_file(state.folder, name)) {
        return false;
    }
    summarise_tiling(tiling, summary);
    std::snprintf(name, sizeof name, "%s.json", state.program);
    return export_summary(state.folder, name, state.program, summary) && report_file(state.folder, name);
}

} // namespace

bool prepare_output_folder(const char *folder)
{
    if (mkdir(folder, 0777) == 0) {
        return true;
    }
    const int reason = errno;
    struct stat status;
    if (reason == EEXIST && stat(folder, &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            return true;
        }
        report_write_failure(folder, std::strerror(ENOTDIR));
        return false;
    }
    report_write_failure(folder, std::strerror(reason));
    return false;
}

bool export_program(int program, const ExportOptions &options)
{
    const char *name = WINDOWED_PROGRAMS[program].data();
    state = ExportState{
        .folder = options.output_folder,
        .program = nullptr,
        .every_flip = options.every_flip,
        .final_only = options.final_only,
        .views = 0,
        .flips = 0,
        .failed = false,
    };
    open_display(name);
    if (options.seed_given) {
        std::srand(options.seed);
    }
    state.program = name;
    set_flip_observer(note_flip);

    const TilingConfig *config = tiling_config_of(name);
    if (config != nullptr) {
        return export_tiling(*config) && !state.failed;
    }
    draw_index_map();
    show_view(); // the map's one flip and wait
    if (state.final_only) {
        write_screen("", 0);
    }
    return !state.failed;
}
