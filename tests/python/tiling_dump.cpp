// tiling_dump FILE [multigrid_render's grid options] (--lines L | --cover X0,Y0,X1,Y1): the rhombi the
// library delivers in order, as the Python module's tests read them (little-endian, one column after
// another): rows (u64), corners (R x 8 f64), families (R x 2 i32), lines (R x 2 i64), index (R i64),
// shape class (R i32), corner-0 vertex key (R u64), singular points (u64). A plain loop over the
// library's own calls, apart from the module's code.
#include "tiling_params.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    CLI::App app{"tiling_dump"};
    tiling::TilingParameters parameters;
    tiling::add_tiling_options(app, parameters);
    std::string path;
    std::vector<double> cover;
    app.add_option("dump", path)->required();
    app.add_option("--cover", cover)->delimiter(',')->expected(4);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &error) {
        return app.exit(error);
    }
    if (std::string message = tiling::finish_parameters(app, parameters); !message.empty()) {
        std::fprintf(stderr, "tiling_dump: %s\n", message.c_str());
        return 2;
    }
    const tiling::PreparedGrid grid = tiling::prepare_grid(tiling::make_multigrid(parameters));
    const tiling::Region region = cover.empty() ? tiling::make_region(parameters)
                                                : tiling::cover_rect(cover[0], cover[1], cover[2], cover[3]);
    std::vector<double> corners;
    std::vector<std::int32_t> families, shape_class;
    std::vector<std::int64_t> lines, index;
    std::vector<std::uint64_t> keys;
    tiling::GenerateOptions options;
    options.threads = 4;
    const tiling::GenerateResult result =
        tiling::generate(grid, region, options, [&](int, std::span<const tiling::Rhombus> batch) {
            for (const tiling::Rhombus &rhombus : batch) {
                tiling::Vec2 c[4];
                tiling::rhombus_corners(grid, rhombus, c);
                for (const tiling::Vec2 &corner : c) {
                    corners.insert(corners.end(), {corner.x, corner.y});
                }
                families.insert(families.end(), {rhombus.family_r, rhombus.family_s});
                lines.insert(lines.end(), {rhombus.line_r, rhombus.line_s});
                index.push_back(rhombus.index);
                shape_class.push_back(tiling::shape_class(grid, rhombus.family_r, rhombus.family_s));
                keys.push_back(rhombus.key);
            }
        });
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::perror(path.c_str());
        return 1;
    }
    const std::uint64_t rows = keys.size();
    const std::uint64_t singular = result.singular_points.size();
    std::fwrite(&rows, sizeof rows, 1, out);
    std::fwrite(corners.data(), sizeof(double), corners.size(), out);
    std::fwrite(families.data(), sizeof(std::int32_t), families.size(), out);
    std::fwrite(lines.data(), sizeof(std::int64_t), lines.size(), out);
    std::fwrite(index.data(), sizeof(std::int64_t), index.size(), out);
    std::fwrite(shape_class.data(), sizeof(std::int32_t), shape_class.size(), out);
    std::fwrite(keys.data(), sizeof(std::uint64_t), keys.size(), out);
    std::fwrite(&singular, sizeof singular, 1, out);
    return std::fclose(out) == 0 ? 0 : 1;
}
