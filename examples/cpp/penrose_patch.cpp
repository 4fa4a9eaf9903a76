// Counts the rhombi of a Penrose patch with the tiling library, then writes its picture as
// multigrid_render would, from the same options.
#include <tiling/multigrid_version.h>
#include <tiling/tiling.h>
#include <tiling/tiling_draw.h>

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

// Builds one tiling twice by separate routes: first a grid set up directly and run through
// generate to count rhombi, then a parameter record parsed from a fixed argument list and handed
// to write_picture. The two share no data, so a change to the families or line count in one must
// be repeated in the other. Each stage returns on its first failure, so the counts can already be
// printed when the picture is refused.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: penrose_patch OUTPUT.png|.svg|.pdf\n");
        return 2;
    }

    // The tiling itself: five families at the default offsets, ten lines each.
    const tiling::Multigrid grid{tiling::regular_multigrid(5, 0).directions, tiling::default_offsets(5)};
    if (std::string reason = tiling::check_multigrid(grid); !reason.empty()) {
        std::fprintf(stderr, "penrose_patch: %s\n", reason.c_str());
        return 1;
    }
    const tiling::PreparedGrid prepared = tiling::prepare_grid(grid);
    const tiling::Region patch = tiling::complete_patch(10);
    std::uint64_t thin = 0;
    const tiling::GenerateResult result =
        tiling::generate(prepared, patch, {}, [&](int, std::span<const tiling::Rhombus> batch) {
            for (const tiling::Rhombus &rhombus : batch) {
                const int shape = tiling::shape_class(prepared, rhombus.family_r, rhombus.family_s);
                // Any limit between 36 and 72 separates the two shapes, so no exact comparison of
                // angles is needed.
                thin += tiling::shape_class_angle(prepared, shape) < 45 ? 1 : 0; // 36 degrees, not 72
            }
        });
    std::printf("rhombi %llu thin %llu singular points %zu\n", static_cast<unsigned long long>(result.rhombi),
                static_cast<unsigned long long>(thin), result.singular_points.size());

    // Its picture: the record multigrid_render fills from its command line.
    CLI::App app;
    tiling::TilingParameters parameters;
    tiling::add_tiling_options(app, parameters);
    const char *const words[] = {"penrose_patch", "--preset", "penrose", "--lines", "10", "-o", argv[1]};
    try {
        // The count includes the program name in words[0] and must change with the list.
        app.parse(7, words);
    } catch (const CLI::ParseError &error) {
        std::fprintf(stderr, "penrose_patch: %s\n", error.what());
        return 2;
    }
    std::string message = tiling::finish_parameters(app, parameters);
    // An empty message means success, so the limits are checked only on a record that was
    // completed, and the first refusal is the one reported.
    if (message.empty()) {
        message = tiling::check_request(parameters);
    }
    if (!message.empty()) {
        std::fprintf(stderr, "penrose_patch: %s\n", message.c_str());
        return 2;
    }
    const tiling::RenderResult written = tiling::write_picture(parameters, {});
    // A nonzero status becomes the exit code unchanged.
    if (written.status != 0) {
        std::fprintf(stderr, "penrose_patch: %s\n", written.message.c_str());
        return written.status;
    }
    std::printf("wrote %s (%s)\n", argv[1], MULTIGRID_VERSION);
    return 0;
}
