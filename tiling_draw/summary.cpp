/*
 * Generates the rhombi of a picture's region again, only to count them, and writes the totals with
 * the parameters as one JSON object. Each worker of generate fills tables of its own, so the
 * counting needs no locks; afterwards the pair counts are added up into shape classes, and
 * distinct merges the vertex and edge keys. The text is gathered in one string and written last,
 * so a cancelled run writes nothing to the stream.
 */
#include "private/writers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <system_error>
#include <thread>

namespace tiling {

namespace {

// Beyond this many rhombi the summary gives no vertex and edge counts: counting them keeps 64 bytes
// of keys per rhombus.
constexpr std::uint64_t MAX_COUNTED_RHOMBI = 10'000'000;

// JSON has no NaN or infinity, so those become null. The rest is the shortest text that reads back
// as the same double, which fits well within the 64 characters whatever the value.
std::string number(double value)
{
    if (!std::isfinite(value)) {
        return "null";
    }
    char text[64];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    (void)error;
    return std::string(text, end);
}

std::string json_string(const std::string &text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string number_list(const std::vector<double> &values)
{
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += (i == 0 ? "" : ", ") + number(values[i]);
    }
    return text + "]";
}

// Names an edge by its lower end and its family, so both rhombi beside it give the same number.
// Without the multiplication, key 8 with family 1 and key 9 with family 0 would both be 9.
std::uint64_t edge_id(std::uint64_t lower_key, int family)
{
    return lower_key * 0x9e3779b97f4a7c15ull + static_cast<std::uint64_t>(family);
}

// Keys spread over buckets by their top bits after a bijective mix (so equal keys meet in one
// bucket and distinct ones stay distinct); each bucket is sorted on its own, so the count runs on
// every core and a cancel waits for one bucket's sort at most, never for the whole sort.
constexpr int KEY_BUCKETS = 1024;
// 64 - 10, as 2^10 = 1024: the top ten bits are the bucket. It has to change together with
// KEY_BUCKETS, or add would index past the last bucket or leave some unused.
constexpr int KEY_BUCKET_SHIFT = 54;

// Each step can be undone (a xor with the key's own right shift, a product with an odd number
// modulo 2^64), which is what makes the whole one to one.
std::uint64_t mixed(std::uint64_t key)
{
    key = (key ^ (key >> 30)) * 0xbf58476d1ce4e5b9ull;
    key = (key ^ (key >> 27)) * 0x94d049bb133111ebull;
    return key ^ (key >> 31);
}

// One worker's keys, by bucket.
struct KeyBuckets {
    // All buckets exist from the start, so add can index them without a check.
    std::vector<std::vector<std::uint64_t>> buckets = std::vector<std::vector<std::uint64_t>>(KEY_BUCKETS);
    void add(std::uint64_t key)
    {
        // The mixed value is stored and the key itself dropped: counting only asks which keys are
        // equal, and the mix keeps that.
        const std::uint64_t spread = mixed(key);
        buckets[static_cast<std::size_t>(spread >> KEY_BUCKET_SHIFT)].push_back(spread);
    }
};

// Hundreds of megabytes of keys take a tenth of a second and more to give back; after a cancel the
// caller is not kept waiting for it (the program that cancelled is usually about to end).
void release_on_the_side(std::vector<KeyBuckets> vertices, std::vector<KeyBuckets> edges)
{
    try {
        // The vectors are moved into the thread, which does nothing but let its parameters go out
        // of scope. It refers to nothing of the caller's, so it can be detached.
        std::thread([](std::vector<KeyBuckets>, std::vector<KeyBuckets>) {}, std::move(vertices),
                    std::move(edges))
            .detach();
    } catch (const std::system_error &) {
        // No thread to be had: the keys are freed here after all.
    }
}

// The number of distinct keys over every worker's buckets (each freed as it is counted), or nullopt
// when cancelled.
std::optional<std::uint64_t> distinct(std::vector<KeyBuckets> &parts, int threads,
                                      const std::atomic<bool> *cancel)
{
    // Hands out the buckets, each number to one thread. That thread alone touches this bucket in
    // every part, and equal keys share a bucket, so the counts per bucket simply add up.
    std::atomic<int> next{0};
    std::atomic<std::uint64_t> count{0};
    std::atomic<bool> stopped{false};
    const auto count_buckets = [&] {
        std::vector<std::uint64_t> all;
        for (int bucket = next++; bucket < KEY_BUCKETS; bucket = next++) {
            if (cancel != nullptr && cancel->load()) {
                stopped = true;
                return;
            }
            all.clear();
            for (KeyBuckets &part : parts) {
                std::vector<std::uint64_t> &keys = part.buckets[static_cast<std::size_t>(bucket)];
                all.insert(all.end(), keys.begin(), keys.end());
                // The swap gives the memory back at once; clear would keep the capacity until the
                // parts are destroyed.
                std::vector<std::uint64_t>().swap(keys);
            }
            std::sort(all.begin(), all.end());
            // unique needs equal keys side by side, hence the sort: 3, 3, 7 leaves two.
            count += static_cast<std::uint64_t>(std::unique(all.begin(), all.end()) - all.begin());
        }
    };
    run_on_threads(threads, count_buckets);
    // One thread that stopped is enough to make the count incomplete, so it is thrown away.
    if (stopped) {
        return std::nullopt;
    }
    return count.load();
}

} // namespace

// Returns the result of generate, with cancelled also set when the cancel comes only during the
// key counting. report, unless empty, is pasted in as it is, so it must be valid JSON members
// without a comma at either end.
GenerateResult write_summary(std::FILE *stream, const TilingParameters &parameters, const PictureJob &job,
                             const std::string &report)
{
    const PreparedGrid &grid = job.grid;
    int n = grid.families;
    int workers = worker_threads(job.options.threads);
    GenerateOptions options;
    options.threads = workers;
    // Sums and distinct counts come out the same in any order, so the batches need not wait for
    // each other.
    options.in_order = false;
    options.cancel = job.options.cancel;
    // Decided on an upper bound before anything is generated, so a region whose bound is over the
    // limit goes without these counts even if it turns out to hold fewer rhombi. At the limit the
    // keys take 8 x 8 bytes x 10,000,000 = 640 MB, besides the vectors' spare room.
    bool count_keys = rhombus_count_bound(grid, job.region) <= MAX_COUNTED_RHOMBI;
    std::vector<KeyBuckets> vertices(static_cast<std::size_t>(count_keys ? workers : 0));
    std::vector<KeyBuckets> edges(static_cast<std::size_t>(count_keys ? workers : 0));
    // For each worker a flat n by n table, indexed r * n + s; only the entries with r < s are read
    // later.
    std::vector<std::vector<std::uint64_t>> pair_counts(
        static_cast<std::size_t>(workers), std::vector<std::uint64_t>(static_cast<std::size_t>(n * n)));
    GenerateResult result =
        generate(grid, job.region, options, [&](int worker, std::span<const Rhombus> batch) {
            // The worker's number picks its own tables; sharing them between workers would be a
            // data race.
            auto &counts = pair_counts[static_cast<std::size_t>(worker)];
            for (const Rhombus &rhombus : batch) {
                ++counts[static_cast<std::size_t>(rhombus.family_r * n + rhombus.family_s)];
                if (!count_keys) {
                    continue;
                }
                KeyBuckets &own_vertices = vertices[static_cast<std::size_t>(worker)];
                KeyBuckets &own_edges = edges[static_cast<std::size_t>(worker)];
                std::uint64_t step_r = grid.vertex_key_steps[static_cast<std::size_t>(rhombus.family_r)];
                std::uint64_t step_s = grid.vertex_key_steps[static_cast<std::size_t>(rhombus.family_s)];
                std::uint64_t k = rhombus.key;
                // Steps along the two families add up in the key, so a corner gets the same key
                // from every rhombus that meets there.
                for (std::uint64_t vertex : {k, k + step_r, k + step_r + step_s, k + step_s}) {
                    own_vertices.add(vertex);
                }
                // Two edges start at k; the other two are parallel to them and start one step
                // along the opposite family.
                for (std::uint64_t edge :
                     {edge_id(k, rhombus.family_r), edge_id(k, rhombus.family_s),
                      edge_id(k + step_s, rhombus.family_r), edge_id(k + step_r, rhombus.family_s)}) {
                    own_edges.add(edge);
                }
            }
        });
    if (result.cancelled) {
        release_on_the_side(std::move(vertices), std::move(edges));
        return result;
    }
    std::string v_text = "null";
    std::string e_text = "null";
    std::string euler_text = "null";
    if (count_keys) {
        std::optional<std::uint64_t> counted_vertices = distinct(vertices, workers, job.options.cancel);
        // Skipped when the vertex count was cancelled, so an empty counted_edges stands for a
        // cancel in either count.
        std::optional<std::uint64_t> counted_edges =
            counted_vertices ? distinct(edges, workers, job.options.cancel) : std::nullopt;
        if (!counted_edges) {
            result.cancelled = true;
            release_on_the_side(std::move(vertices), std::move(edges));
            return result;
        }
        std::uint64_t v = *counted_vertices;
        std::uint64_t e = *counted_edges;
        v_text = std::to_string(v);
        e_text = std::to_string(e);
        // Signed, as V - E can be negative: two rhombi sharing an edge have 6 - 7 + 2 = 1. A patch
        // in one piece without holes gives 1.
        euler_text = std::to_string(static_cast<std::int64_t>(v) - static_cast<std::int64_t>(e) +
                                    static_cast<std::int64_t>(result.rhombi));
    }
    struct ClassCount {
        std::uint64_t count = 0;
        double acute = 0;
    };
    // Ordered by class number, so the list comes out in the same order each time.
    std::map<int, ClassCount> classes;
    for (int r = 0; r < n; ++r) {
        for (int s = r + 1; s < n; ++s) {
            std::uint64_t count = 0;
            for (const auto &counts : pair_counts) {
                count += counts[static_cast<std::size_t>(r * n + s)];
            }
            const int shape = shape_class(grid, r, s);
            // Several pairs can fall in one class: their counts add up, while the angle is just
            // set again. The entry is made even for a count of zero, so such a class is still
            // listed.
            ClassCount &entry = classes[shape];
            entry.acute = shape_class_angle(grid, shape);
            entry.count += count;
        }
    }
    std::vector<double> directions;
    for (double t : grid.grid.directions) {
        directions.push_back(t * 180 / std::numbers::pi);
    }
    Vec2 origin = region_origin(grid, job.region);
    Bounds bounds = region_bounds(grid, job.region);
    std::string out = "{\n";
    // Text that may hold quotes or backslashes, such as the command, the palette and the output
    // name, goes through json_string.
    out += "  \"command\": " + json_string(job.command) + ",\n";
    out += "  \"parameters\": {\n";
    out += "    \"families\": " + std::to_string(n) + ",\n";
    out += "    \"directions_degrees\": " + number_list(directions) + ",\n";
    out += "    \"offsets\": " + number_list(grid.grid.offsets) + ",\n";
    out += "    \"random_offsets_seed\": " +
           (parameters.random_offsets_seed ? std::to_string(*parameters.random_offsets_seed) : "null") +
           ",\n";
    // Zero or less is written as null rather than as a number.
    out += "    \"lines\": " + (parameters.lines > 0 ? std::to_string(parameters.lines) : "null") + ",\n";
    out += "    \"width\": " + std::to_string(job.width) + ",\n";
    out += "    \"height\": " + std::to_string(job.height) + ",\n";
    out += "    \"edge\": " + number(parameters.edge) + ",\n";
    // The edge appears three ways: edge as the parameters hold it, edge_asked in its own unit, and
    // edge_mm converted from edge_asked at the dpi.
    Length edge = asked_edge(parameters);
    out += "    \"edge_asked\": {\"value\": " + number(edge.value) + ", \"unit\": \"" + unit_name(edge.unit) +
           "\"},\n";
    out += "    \"edge_mm\": " + number(in_millimetres(edge, parameters.dpi)) + ",\n";
    out += "    \"dpi\": " + number(parameters.dpi) + ",\n";
    out += "    \"centre\": " + number_list({job.view.centre.x, job.view.centre.y}) + ",\n";
    out += "    \"rotate_degrees\": " + number(parameters.rotate_degrees) + ",\n";
    out += "    \"colour\": \"" + std::string(colour_mode_info(parameters.style.colour).name) + "\",\n";
    out += "    \"palette\": " + json_string(parameters.style.palette) + ",\n";
    out += "    \"stroke\": " + std::string(parameters.style.stroke ? "true" : "false") + ",\n";
    out += "    \"stroke_width\": " + number(parameters.style.stroke_width) + ",\n";
    out += "    \"stroke_colour\": \"" + hex_colour(parameters.style.stroke_colour) + "\",\n";
    out += "    \"background\": \"" + hex_colour(parameters.style.background) + "\",\n";
    out += "    \"output\": " + json_string(parameters.output) + ",\n";
    out += "    \"cut\": \"" + std::string(cut_mode_name(parameters.cut)) + "\"\n";
    out += "  },\n";
    out += "  \"region\": \"" +
           std::string(job.region.kind == Region::Kind::complete_patch ? "complete_patch" : "cover") +
           "\",\n";
    out += "  \"shape_classes\": [";
    bool first = true;
    for (const auto &[shape, entry] : classes) {
        // The separator goes before each entry, so no comma follows the last and an empty list is
        // still valid. The angles are the rhombus's two, adding up to 180: 36 goes with 144.
        out += std::string(first ? "\n" : ",\n") + "    {\"class\": " + std::to_string(shape) +
               ", \"count\": " + std::to_string(entry.count) + ", \"angles_degrees\": [" +
               number(entry.acute) + ", " + number(180 - entry.acute) + "]}";
        first = false;
    }
    out += "\n  ],\n";
    out += "  \"vertices\": " + v_text + ",\n";
    out += "  \"edges\": " + e_text + ",\n";
    out += "  \"rhombi\": " + std::to_string(result.rhombi) + ",\n";
    out += "  \"euler_characteristic\": " + euler_text + ",\n";
    out += "  \"singular_points\": [";
    first = true;
    for (const SingularPoint &point : result.singular_points) {
        out += std::string(first ? "\n" : ",\n") +
               "    {\"position\": " + number_list({point.position.x, point.position.y}) +
               ", \"tiling_position\": " + number_list({point.tiling_position.x, point.tiling_position.y}) +
               ", \"lines\": [";
        // Each line through the point is written as a pair, [family, line].
        for (std::size_t i = 0; i < point.lines.size(); ++i) {
            out += (i == 0 ? "[" : ", [") + std::to_string(point.lines[i].family) + ", " +
                   std::to_string(point.lines[i].line) + "]";
        }
        out += "]}";
        first = false;
    }
    out += "\n  ],\n";
    // The bounds are relative to the origin given beside them: add the two for absolute
    // coordinates.
    out += "  \"bounds\": {\"origin\": " + number_list({origin.x, origin.y}) +
           ", \"relative\": " + number_list({bounds.x0, bounds.y0, bounds.x1, bounds.y1}) + "}" +
           (report.empty() ? "" : ",\n" + report) + "\n";
    out += "}\n";
    std::fwrite(out.data(), 1, out.size(), stream);
    return result;
}

} // namespace tiling
