// The Python module: Grid and Tiling over the tiling library. A tiling's numpy arrays are allocated
// once, for every rhombus the region can have, and filled by the library's workers themselves, with
// the GIL released; Python is looked at only through the library's progress calls on the caller's
// thread, where a pending Ctrl-C (or an exception from the caller's progress callback) sets the
// library's cancel flag and is raised once the work has stopped.
#include "columns.h"
#include "multigrid_version.h"
#include "request.h"
#include "tiling_draw.h"

#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <variant>

namespace py = pybind11;

namespace {

// About 110 bytes of arrays per rhombus: beyond this many a request is refused before any work.
constexpr std::uint64_t MAX_ARRAY_RHOMBI = 100'000'000;

// Links a long run of the library, made with the GIL released, to Python. The caller builds one
// with the GIL held, passes cancel() and progress() to the library, releases the GIL for the work,
// then takes it back and calls raise_if_stopped(). In between, look() runs at each progress call,
// and the first Python exception is stored and turned into a cancel flag, so it does not unwind
// through the library. The options hold a pointer to cancel_ and a callable that captures this
// object, so it must stay in place and outlive the run.
class PythonWatch {
  public:
    explicit PythonWatch(py::object progress) : progress_(std::move(progress))
    {
    }
    // Points into this object, so it is valid as long as the watch is. The flag starts false and
    // look() is what sets it; nothing clears it, so a watch serves one run.
    const std::atomic<bool> *cancel() const
    {
        return &cancel_;
    }
    // The callable captures `this`, not a copy, so that what look() stores is there for
    // raise_if_stopped() to find afterwards.
    std::function<void(double)> progress()
    {
        return [this](double fraction) { look(fraction); };
    }
    // With the GIL held, after the work: raises what stopped it.
    void raise_if_stopped()
    {
        if (error_) {
            // The error is copied out and the stored one dropped before the throw, so a second
            // call would raise nothing. Both steps handle Python references, which is why the GIL
            // has to be held.
            py::error_already_set error = *error_;
            error_.reset();
            throw error;
        }
    }

  private:
    void look(double fraction)
    {
        // The library calls this while the caller has the GIL released, so it is taken before any
        // Python object or the interpreter's signal state is touched. It is given back on every
        // way out of the function.
        py::gil_scoped_acquire gil;
        // Progress calls may still arrive between setting the flag and the end of the work.
        // Returning here keeps the first exception and does not call the user's callback again.
        if (error_) {
            return;
        }
        try {
            // A signal handler in Python code runs just when the interpreter is asked, and during
            // the work this is the place that asks. A nonzero result means the handler raised, as
            // Ctrl-C does with KeyboardInterrupt, and the throw carries that exception to the
            // catch below. Python runs handlers on its main thread, so from another thread this
            // call finds nothing to do.
            if (PyErr_CheckSignals() != 0) {
                throw py::error_already_set();
            }
            // None is the default of the Python methods and means no callback; signals are still
            // checked in that case.
            if (!progress_.is_none()) {
                progress_(fraction);
            }
        } catch (py::error_already_set &error) {
            // The exception is stored before the flag goes up, so a run stopped by this flag has
            // its cause ready for raise_if_stopped().
            error_.emplace(std::move(error));
            cancel_.store(true);
        }
    }

    py::object progress_;
    // Atomic because the library's threads may read it while this one sets it.
    std::atomic<bool> cancel_{false};
    std::optional<py::error_already_set> error_;
};

// Turns the library's way of reporting bad input into Python's: an empty string means accepted,
// and other text is the reason, which becomes the message of a ValueError. Callers wrap each parse
// or region check in it, so the code after it can count on accepted values.
void check(const std::string &reason)
{
    if (!reason.empty()) {
        throw py::value_error(reason);
    }
}

// Goes through os.fspath, so a pathlib.Path works as well as a str, and an object that is no path
// raises Python's own TypeError.
std::string path_text(const py::object &path)
{
    return py::str(py::module_::import("os").attr("fspath")(path));
}

// Hands a vector to numpy without copying its elements. The vector moves to the heap, a capsule
// owns it, and the array takes the capsule as its base, so the memory lives as long as an array
// that refers to it and is deleted with the last one. The product of `shape` must equal the number
// of values, since numpy is given just the pointer and does not see the vector's size.
template <class T> py::array_t<T> adopt(std::vector<T> &&values, std::vector<py::ssize_t> shape)
{
    auto *owner = new std::vector<T>(std::move(values));
    py::capsule free(owner, [](void *p) { delete static_cast<std::vector<T> *>(p); });
    // Passing a base object is what makes pybind11 wrap the pointer; without one it would copy the
    // data and the capsule would free the vector at once.
    return py::array_t<T>(shape, owner->data(), free);
}

// Keeps the grid in two forms. The words in `command` are copied and extended whenever a call
// needs a region, a thread count or a picture checked, while `prepared` is what the generator
// walks. It is const and shared, so each Tiling can hold it and remain usable after the Python
// Grid is gone.
struct Grid {
    request::Command command; // multigrid_render's words for the grid
    // Parsed with a one-line patch and a fixed output name added, so just its grid fields, such as
    // families and directions_degrees, describe this grid; its region and path do not.
    tiling::TilingParameters parameters;
    std::shared_ptr<const tiling::PreparedGrid> prepared;
};

// One generated region. start() fills the grid, the words and the region; allocate_rows() then
// gives the six arrays one length, and the library writes row i of each for the same rhombus. A
// cover is cut down afterwards by keep_rows(). The words and the region are kept so that write()
// can ask for a picture of the same region later without reading the arrays.
struct Tiling {
    request::Command command; // the grid's words
    std::shared_ptr<const tiling::PreparedGrid> grid;
    tiling::Region region;
    // The corners are stored relative to this point, so a position in the tiling plane is origin +
    // corner.
    tiling::Vec2 origin{};
    py::array_t<double> corners;
    py::array_t<std::int32_t> families;
    py::array_t<std::int64_t> lines;
    py::array_t<std::int64_t> index;
    py::array_t<std::int32_t> shape_class;
    py::array_t<std::uint64_t> keys;
    std::vector<tiling::SingularPoint> singular_points;
    // Empty until `vertices` or `edges` is first asked for, then kept for both.
    std::optional<columns::Counts> counts;

    std::uint64_t rows() const
    {
        // Read from an array instead of being stored, so it follows the cut that keep_rows()
        // makes.
        return static_cast<std::uint64_t>(keys.shape(0));
    }
    // Both counts come from one pass that sorts four keys for each row twice over, once for
    // vertices and once for edges. That is costly for a large tiling, so it is done on the first
    // request and not while the tiling is made.
    const columns::Counts &vertex_counts()
    {
        if (!counts) {
            // The raw pointers and the row count are taken while the GIL is still held; the
            // counting then works on plain memory and needs no Python call.
            const std::int32_t *f = families.data();
            const std::uint64_t *k = keys.data();
            const std::uint64_t n = rows();
            py::gil_scoped_release release;
            counts = columns::count_vertices_and_edges(*grid, f, k, n);
        }
        return *counts;
    }
};

using Offsets = std::variant<double, std::vector<double>>;

// Writes the Python arguments as command words and lets the parser judge them, so checks, defaults
// and messages are the command line's. An argument left as None adds no word, which leaves its
// default to the parser.
Grid make_grid(std::optional<int> families, std::optional<std::vector<double>> directions,
               std::optional<Offsets> offsets, std::optional<std::string> preset,
               std::optional<std::uint64_t> random_offsets)
{
    Grid grid;
    if (preset) {
        grid.command.option("--preset", *preset);
    }
    if (families) {
        grid.command.option("--families", std::to_string(*families));
    }
    if (directions) {
        grid.command.numbers("--directions", *directions);
    }
    if (offsets) {
        const auto *one = std::get_if<double>(&*offsets);
        // A single number becomes a list of one and goes through the same option as a full list,
        // so telling one offset for all from one for each is left to the parser.
        grid.command.numbers("--offsets", one ? std::vector<double>{*one} : std::get<1>(*offsets));
    }
    if (random_offsets) {
        grid.command.option("--random-offsets", std::to_string(*random_offsets));
    }
    // A copy is parsed, so the region and output name added here do not end up in grid.command.
    // Later calls append their own --lines or -o to that command, and these words would then stand
    // in it twice.
    request::Command probe = grid.command;
    probe.option("--lines", "1");
    probe.option("-o", "tiling.png");
    check(probe.parse(grid.parameters, false));
    // Done after the check, so the grid is prepared from accepted parameters.
    grid.prepared =
        std::make_shared<tiling::PreparedGrid>(tiling::prepare_grid(make_multigrid(grid.parameters)));
    return grid;
}

// The grid's words with a region and the thread count, checked as multigrid_render checks them.
void check_threads(const Grid &grid, int threads)
{
    // The parsed parameters are dropped, as just the reason matters. The added one-line patch lets
    // cover(), whose rectangle has no --lines, use the same check as patch().
    request::Command command = grid.command;
    command.option("--lines", "1");
    command.option("--threads", std::to_string(threads));
    command.option("-o", "tiling.png");
    tiling::TilingParameters parameters;
    check(command.parse(parameters, false));
}

// Refuses a request that is too large before allocate_rows() asks numpy for the memory. The test
// is on the bound and not the true count, because the arrays are allocated for the bound. With 5
// families there are 10 pairs, so 3162 lines give 10 * 3162 * 3162 = 99,982,440 rows and pass,
// while 3163 lines give 100,045,690 and are refused. `what` names the request in the message.
void check_size(const Grid &grid, const tiling::Region &region, const std::string &what)
{
    const std::uint64_t bound = tiling::rhombus_count_bound(*grid.prepared, region);
    if (bound > MAX_ARRAY_RHOMBI) {
        throw py::value_error(what + ": up to " + std::to_string(bound) +
                              " rhombi, more than the arrays' limit of 100000000");
    }
}

// Sets what is known before the work. The arrays stay empty until allocate_rows(), which reads the
// grid and the region set here to find its size.
Tiling start(const Grid &grid, const tiling::Region &region)
{
    Tiling tiling;
    tiling.command = grid.command;
    tiling.grid = grid.prepared;
    tiling.region = region;
    return tiling;
}

// The arrays with a row for every rhombus the region can have (rhombus_count_bound: exact for a patch),
// uninitialised, so each byte is written once, by the rows themselves.
columns::ColumnPointers allocate_rows(Tiling &tiling)
{
    // Creating numpy arrays needs the GIL, so this runs before the caller releases it.
    // check_size() should have accepted the region first.
    const auto rows = static_cast<py::ssize_t>(tiling::rhombus_count_bound(*tiling.grid, tiling.region));
    // Numpy's default row-major order matches the layout of ColumnPointers: y of corner 2 in row 3
    // is at 8 * 3 + 2 * 2 + 1 = 29.
    tiling.corners = py::array_t<double>({rows, py::ssize_t{4}, py::ssize_t{2}});
    tiling.families = py::array_t<std::int32_t>({rows, py::ssize_t{2}});
    tiling.lines = py::array_t<std::int64_t>({rows, py::ssize_t{2}});
    tiling.index = py::array_t<std::int64_t>(rows);
    tiling.shape_class = py::array_t<std::int32_t>(rows);
    tiling.keys = py::array_t<std::uint64_t>(rows);
    // These pointers lead into the arrays' own buffers, so they hold until the arrays are resized
    // or freed.
    return {tiling.corners.mutable_data(), tiling.families.mutable_data(),    tiling.lines.mutable_data(),
            tiling.index.mutable_data(),   tiling.shape_class.mutable_data(), tiling.keys.mutable_data()};
}

// The arrays cut to their first `rows` rows in place (numpy gives the rest of each back).
void keep_rows(Tiling &tiling, py::ssize_t rows)
{
    // Numpy may move the memory as it shrinks it, so pointers from allocate_rows() must not be
    // used after this. It also refuses to resize an array that something else refers to, so the
    // cut comes before the Tiling is handed to Python.
    tiling.corners.resize({rows, py::ssize_t{4}, py::ssize_t{2}});
    tiling.families.resize({rows, py::ssize_t{2}});
    tiling.lines.resize({rows, py::ssize_t{2}});
    tiling.index.resize({rows});
    tiling.shape_class.resize({rows});
    tiling.keys.resize({rows});
}

// Checks the request, sizes and allocates the arrays, then fills them with the GIL released. Since
// the bound is exact for a patch, each row gets a rhombus and no cut follows, unlike in cover().
Tiling patch(const Grid &grid, std::int64_t lines, int threads, py::object progress)
{
    request::Command command = grid.command;
    command.option("--lines", std::to_string(lines));
    command.option("-o", "tiling.png");
    tiling::TilingParameters parameters;
    // The line count is checked through the parser, and the thread count separately below, before
    // anything is allocated.
    check(command.parse(parameters, false));
    check_threads(grid, threads);
    Tiling tiling = start(grid, tiling::complete_patch(lines));
    check_size(grid, tiling.region, "--lines " + std::to_string(lines));
    tiling.origin = tiling::region_origin(*grid.prepared, tiling.region);
    const columns::ColumnPointers to = allocate_rows(tiling);
    PythonWatch watch(std::move(progress));
    tiling::GenerateOptions options;
    options.threads = threads;
    options.cancel = watch.cancel();
    options.progress = watch.progress();
    tiling::GenerateResult result;
    {
        // The block limits the release to the generator. The GIL is back at its closing brace,
        // also when an exception leaves it, and the code below needs it.
        py::gil_scoped_release release;
        result = columns::patch_columns(*grid.prepared, tiling.region, options, to);
    }
    // A stopped run leaves rows unwritten in uninitialised arrays. Raising here drops the Tiling
    // before Python can see them.
    watch.raise_if_stopped();
    tiling.singular_points = std::move(result.singular_points);
    return tiling;
}

// Follows the steps of patch(), with two differences: the rectangle is checked by check_region()
// because no command word describes it here, and the true number of rhombi is known just after the
// walk, so the arrays start at the bound and are cut at the end.
Tiling cover(const Grid &grid, double x0, double y0, double x1, double y1, int threads, py::object progress)
{
    Tiling tiling = start(grid, tiling::cover_rect(x0, y0, x1, y1));
    // Comes before the bound and the origin are computed, so both work on an accepted rectangle.
    check(tiling::check_region(tiling.region));
    check_threads(grid, threads);
    check_size(grid, tiling.region, "cover");
    tiling.origin = tiling::region_origin(*grid.prepared, tiling.region);
    PythonWatch watch(std::move(progress));
    tiling::GenerateOptions options;
    options.threads = threads;
    options.cancel = watch.cancel();
    options.progress = watch.progress();
    const columns::ColumnPointers to = allocate_rows(tiling);
    // The row limit is taken from the arrays themselves, so the generator's check is against what
    // was really allocated. Should it throw std::length_error, pybind11 raises that as ValueError.
    const auto capacity = static_cast<std::uint64_t>(tiling.keys.shape(0));
    tiling::GenerateResult result;
    {
        py::gil_scoped_release release;
        result = columns::region_columns(*grid.prepared, tiling.region, options, to, capacity);
    }
    watch.raise_if_stopped();
    // Must follow raise_if_stopped(): after a stopped run result.rhombi need not match the rows
    // written. Without the cut, the rows past it would show uninitialised memory.
    keep_rows(tiling, static_cast<py::ssize_t>(result.rhombi));
    tiling.singular_points = std::move(result.singular_points);
    return tiling;
}

// The options shared by to_png, to_svg and to_pdf. Those methods fill it by position in a brace
// list, and several neighbouring fields have the same type, so a changed order here would still
// compile there and swap values, such as stroke_colour and background. An empty `stroke` becomes
// --no-stroke, and an empty `summary` or `cut` adds no word.
struct Drawing {
    double edge;
    double rotate;
    std::string colour;
    std::string palette;
    std::optional<double> stroke;
    std::string stroke_colour;
    std::string background;
    std::optional<std::string> summary;
    std::string cut; // "": the picture; "edges" (--cut), "pieces", "map" or "shapes"
    int threads;
};

// multigrid_render's words for the tiling's picture: a patch fitted at the edge length, a cover as the
// picture of its rectangle at that scale.
void write(const Tiling &tiling, const py::object &path_object, const char *extension, const Drawing &drawing,
           py::object progress)
{
    const std::string path = path_text(path_object);
    const std::string end = std::string(".") + extension;
    // The name must end in the method's own extension and have something before it: "a.png" passes
    // to_png, while ".png", no longer than the ending itself, is refused. The comparison is
    // case-sensitive.
    if (path.size() <= end.size() || path.compare(path.size() - end.size(), end.size(), end) != 0) {
        throw py::value_error(path + ": expected a name ending in " + end);
    }
    // The picture is made afresh from the grid's words and the region; the Tiling's arrays are not
    // read.
    request::Command command = tiling.command;
    if (tiling.region.kind == tiling::Region::Kind::complete_patch) {
        command.option("--lines", std::to_string(tiling.region.patch.lines));
    } else {
        const tiling::CoverRect &rect = tiling.region.rect;
        const auto side = [&](double length) {
            // A side in whole pixels: the length times the edge, rounded, with at least 1. The cap
            // of 1e9 comes before the rounding so that llround gets a value it can represent. At
            // edge 20, a side of 10 gives 200, and one of 0.01 gives 0.2, which rounds to 0 and is
            // raised to 1.
            return std::to_string(std::max<long long>(1, std::llround(std::min(length * drawing.edge, 1e9))));
        };
        // cover(0, 0, 10, 5) at edge 20 becomes --size 200x100 with --centre 5, 2.5. Rounding each
        // side can shift the picture's border by up to half a pixel from the rectangle's, as the
        // centre stays fixed.
        command.option("--size", side(rect.x1 - rect.x0) + "x" + side(rect.y1 - rect.y0));
        command.numbers("--centre", {(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2});
    }
    command.numbers("--edge", {drawing.edge});
    command.numbers("--rotate", {drawing.rotate});
    command.option("--colour", drawing.colour);
    command.option("--palette", drawing.palette);
    if (drawing.stroke) {
        command.numbers("--stroke", {*drawing.stroke});
    } else {
        command.flag("--no-stroke");
    }
    command.option("--stroke-colour", drawing.stroke_colour);
    command.option("--background", drawing.background);
    if (drawing.summary) {
        command.option("--summary", *drawing.summary);
    }
    if (!drawing.cut.empty()) {
        command.option("--cut", drawing.cut);
    }
    command.option("--threads", std::to_string(drawing.threads));
    command.option("-o", path);
    tiling::TilingParameters parameters;
    // The full command is checked before the drawing starts, so a bad colour or palette raises
    // ValueError and not the OSError used further down.
    check(command.parse(parameters, true));
    PythonWatch watch(std::move(progress));
    tiling::DrawOptions options;
    options.threads = parameters.threads;
    options.cancel = watch.cancel();
    options.progress = watch.progress();
    tiling::RenderResult result;
    {
        py::gil_scoped_release release;
        result = tiling::write_picture(parameters, options);
    }
    // Comes before the status tests: if the callback raised, its own exception should reach the
    // user, not the general failure that the cancelled drawing may report.
    watch.raise_if_stopped();
    // An interruption reported by the library itself, with no Python exception stored, is raised
    // as the same KeyboardInterrupt that Ctrl-C gives elsewhere.
    if (result.status == 130) {
        PyErr_SetNone(PyExc_KeyboardInterrupt);
        throw py::error_already_set();
    }
    if (result.status != 0) {
        PyErr_SetString(PyExc_OSError, result.message.c_str());
        throw py::error_already_set();
    }
}

py::tuple pair(tiling::Vec2 v)
{
    return py::make_tuple(v.x, v.y);
}

// Directions the parser stored are returned as they are; an empty list stands for equal spacing,
// which is worked out here. For 5 families this gives 0, 36, 72, 108 and 144 degrees.
std::vector<double> grid_directions(const Grid &grid)
{
    if (!grid.parameters.directions_degrees.empty()) {
        return grid.parameters.directions_degrees;
    }
    std::vector<double> degrees;
    for (int k = 0; k < grid.parameters.families; ++k) {
        degrees.push_back(k * 180.0 / grid.parameters.families);
    }
    return degrees;
}

// The same region through the library alone, the benchmark's yardsticks: into a sink that only sums
// (what the library's own benchmark measures; in order as a cover's arrays take it), or kept (a C++
// program's own copy of the region: every Rhombus record, in order, in memory reserved within the
// timing).
double library_seconds(const Grid &grid, const tiling::Region &region, int threads, bool keep, bool in_order)
{
    check(tiling::check_region(region));
    tiling::GenerateOptions options;
    options.threads = threads;
    // Keeping the records needs the library's order whatever the caller asked for, since a single
    // vector takes the batches one after another.
    options.in_order = keep || in_order;
    // Each worker adds to its own slot, 8 doubles or 64 bytes from the next, so that workers do
    // not compete for a cache line: worker 3 uses element 24. Worker numbers wrap at 1024.
    std::vector<double> sums(1024 * 8);
    std::vector<tiling::Rhombus> kept;
    py::gil_scoped_release release;
    // Taken after the options and sums are set up and the GIL is released, so neither counts
    // towards the time.
    const auto start = std::chrono::steady_clock::now();
    if (keep) {
        kept.reserve(tiling::rhombus_count_bound(*grid.prepared, region));
    }
    tiling::generate(*grid.prepared, region, options,
                     [&](int worker, std::span<const tiling::Rhombus> batch) {
                         if (keep) {
                             kept.insert(kept.end(), batch.begin(), batch.end());
                             return;
                         }
                         double sum = 0;
                         for (const tiling::Rhombus &rhombus : batch) {
                             // Reads a field or two of each rhombus, so the records are really
                             // used while the sink stays cheap beside the generating.
                             sum += rhombus.base.x + static_cast<double>(rhombus.index);
                         }
                         sums[static_cast<std::size_t>(worker % 1024) * 8] += sum;
                     });
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The added terms are zero for finite sums; they make the result depend on the sums and the
    // vector, so the work being timed has a visible use.
    return elapsed.count() + sums[0] * 0 + static_cast<double>(kept.size()) * 0;
}

// A patch's arrays alone: allocated as patch() allocates them and every byte written once (memset) by
// the same number of threads, no tiling. Writing that much fresh memory is the floor of any filling.
double fill_patch_seconds(const Grid &grid, std::int64_t lines, int threads)
{
    check_threads(grid, threads);
    // Built the way patch() builds it, so allocate_rows() gets the same region and asks for the
    // same arrays.
    Tiling tiling = start(grid, tiling::complete_patch(lines));
    check(tiling::check_region(tiling.region));
    check_size(grid, tiling.region, "--lines " + std::to_string(lines));
    // Starts before the allocation because numpy leaves the memory untouched: the system may
    // supply its pages at the first write, and that cost belongs to the floor being measured.
    const auto start = std::chrono::steady_clock::now();
    const columns::ColumnPointers to = allocate_rows(tiling);
    const std::uint64_t rows = tiling.rows();
    // Declared after `tiling`, so it is destroyed first: the GIL is held again by the time the
    // arrays are freed.
    py::gil_scoped_release release;
    constexpr std::uint64_t CHUNK = 4096; // rows a thread writes at a time
    // The first row not yet claimed. Threads take chunks from it as they finish, so a slow thread
    // does not hold up a fixed share of the rows.
    std::atomic<std::uint64_t> next{0};
    tiling::run_on_threads(tiling::worker_threads(threads), [&] {
        // fetch_add gives each thread a different start, so the chunks do not overlap and need no
        // lock. For 10000 rows the starts are 0, 4096 and 8192, the last with 10000 - 8192 = 1808
        // rows; the next start, 12288, is past the end and stops the loop.
        for (std::uint64_t first = next.fetch_add(CHUNK); first < rows; first = next.fetch_add(CHUNK)) {
            const std::uint64_t n = std::min(CHUNK, rows - first);
            std::memset(to.corners + 8 * first, 0, 8 * n * sizeof(double));
            std::memset(to.families + 2 * first, 0, 2 * n * sizeof(std::int32_t));
            std::memset(to.lines + 2 * first, 0, 2 * n * sizeof(std::int64_t));
            std::memset(to.index + first, 0, n * sizeof(std::int64_t));
            std::memset(to.shape_class + first, 0, n * sizeof(std::int32_t));
            std::memset(to.keys + first, 0, n * sizeof(std::uint64_t));
        }
    });
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

// Appended to the docstrings of to_png, to_svg and to_pdf, which each put their own first line
// before it, so an option shared by the three is described once.
constexpr const char *DRAW_DOC = R"(
Writes exactly the file multigrid_render writes for the same grid, region and options: a patch fitted
at `edge` pixels per edge, a cover as the picture of its rectangle at that scale (centred on it). The
options are multigrid_render's: rotate (degrees), colour ("shape", "pair", "orientation",
"vertex-index"), palette, stroke (pixels; None: no edges), stroke_colour and background ("#rrggbb",
"black", "white"), summary (a .json file beside it), threads (0: every core). Raises ValueError with
multigrid_render's one-line reason, OSError when the file cannot be written, KeyboardInterrupt on
Ctrl-C (no file is left behind).)";

} // namespace

// The name given here must be that of the built extension file, or Python's import does not find
// its entry point. Classes are registered before the functions that return them, SingularPoint,
// then Tiling, then Grid, so that pybind11 can put their Python names into the generated
// signatures.
PYBIND11_MODULE(_multigrid, module)
{
    module.doc() = "Exact rhombus tilings of any multigrid (de Bruijn's dual method) as numpy arrays.";
    module.attr("__version__") = MULTIGRID_VERSION;

    // No constructor is bound, so Python code gets these from Tiling.singular_points and cannot
    // make its own.
    py::class_<tiling::SingularPoint>(module, "SingularPoint",
                                      "A point where three or more lines of the grid meet.")
        .def_property_readonly(
            "position", [](const tiling::SingularPoint &p) { return pair(p.position); },
            "(x, y) in the grid plane")
        .def_property_readonly(
            "tiling_position", [](const tiling::SingularPoint &p) { return pair(p.tiling_position); },
            "(x, y): the centre of its 2m-gon in the tiling plane, relative to the tiling's origin")
        .def_property_readonly(
            "lines",
            [](const tiling::SingularPoint &p) {
                // A new list of plain tuples on each access; changing it does not affect the
                // point.
                py::list lines;
                for (const tiling::SingularLine &line : p.lines) {
                    lines.append(py::make_tuple(line.family, line.line));
                }
                return lines;
            },
            "[(family, line), ...]: the lines through it, by family")
        .def("__repr__", [](const tiling::SingularPoint &p) {
            return "SingularPoint(position=(" + request::number_text(p.position.x) + ", " +
                   request::number_text(p.position.y) + "), lines=" + std::to_string(p.lines.size()) + ")";
        });

    // Has no constructor in Python either: a Tiling comes from Grid.patch or Grid.cover. The array
    // properties hand out the Tiling's own arrays without copying, and an array stays valid after
    // the Tiling is gone because numpy counts its references. In contrast, singular_points is
    // converted to a new list on each access.
    py::class_<Tiling>(module, "Tiling", R"(The rhombi of a region, one row per rhombus.

Rhombus i is the crossing of line lines[i, 0] of family families[i, 0] with line lines[i, 1] of family
families[i, 1] (the first family the lower). Its corners run base, base + e_r, base + e_r + e_s,
base + e_s, relative to `origin` (so far-out regions keep their precision). The rows of a patch are
in the order family pair, then the first line, then the second; those of a cover in the library's
order; either is the same for any thread count.)")
        .def_property_readonly(
            "corners", [](const Tiling &t) { return t.corners; },
            "float64 (R, 4, 2): the corners, relative to origin")
        .def_property_readonly(
            "families", [](const Tiling &t) { return t.families; }, "int32 (R, 2): the two families, r < s")
        .def_property_readonly(
            "lines", [](const Tiling &t) { return t.lines; }, "int64 (R, 2): the line of each family")
        .def_property_readonly(
            "index", [](const Tiling &t) { return t.index; },
            "int64 (R,): the vertex index the library gives corner 0 (de Bruijn's index where it exists)")
        .def_property_readonly(
            "shape_class", [](const Tiling &t) { return t.shape_class; },
            "int32 (R,): min(d, N - d) for d = s - r: rhombi of one class are congruent")
        .def_property_readonly(
            "vertex_keys",
            [](const Tiling &t) {
                // The Tiling stores corner 0's key alone, a quarter of the full table; the other
                // three follow by adding the key steps of the row's two families.
                std::vector<std::uint64_t> keys =
                    columns::corner_keys(*t.grid, t.families.data(), t.keys.data(), t.rows());
                return adopt(std::move(keys), {static_cast<py::ssize_t>(t.rows()), 4});
            },
            "uint64 (R, 4): each corner's vertex, exactly (equal keys: the same vertex); computed on each "
            "call")
        .def_property_readonly(
            "singular_points", [](const Tiling &t) { return t.singular_points; },
            "the points where three or more lines meet (their rhombi follow the perturbation rule)")
        .def_property_readonly(
            "vertices", [](Tiling &t) { return t.vertex_counts().vertices; }, "number of distinct vertices")
        .def_property_readonly(
            "edges", [](Tiling &t) { return t.vertex_counts().edges; }, "number of distinct edges")
        .def_property_readonly(
            "origin", [](const Tiling &t) { return pair(t.origin); },
            "(x, y): the tiling-plane point the corners are relative to")
        .def_property_readonly(
            "kind",
            [](const Tiling &t) {
                return t.region.kind == tiling::Region::Kind::complete_patch ? "patch" : "cover";
            },
            "\"patch\" or \"cover\"")
        .def("__len__", &Tiling::rows)
        .def("__repr__",
             [](const Tiling &t) {
                 return std::string("Tiling(") +
                        (t.region.kind == tiling::Region::Kind::complete_patch ? "patch" : "cover") + ", " +
                        std::to_string(t.rows()) + " rhombi)";
             })
        .def(
            "to_png",
            [](const Tiling &t, const py::object &path, double edge, double rotate, const std::string &colour,
               const std::string &palette, std::optional<double> stroke, const std::string &stroke_colour,
               const std::string &background, std::optional<std::string> summary, int threads,
               py::object progress) {
                write(
                    t, path, "png",
                    {edge, rotate, colour, palette, stroke, stroke_colour, background, summary, "", threads},
                    std::move(progress));
            },
            py::arg("path"), py::kw_only(), py::arg("edge") = 20.0, py::arg("rotate") = 0.0,
            py::arg("colour") = "shape", py::arg("palette") = "classic", py::arg("stroke") = 1.0,
            py::arg("stroke_colour") = "#000000", py::arg("background") = "#ffffff",
            py::arg("summary") = py::none(), py::arg("threads") = 0, py::arg("progress") = py::none(),
            (std::string("to_png(path, ...): the picture as an 8-bit RGB PNG file.\n") + DRAW_DOC).c_str())
        .def(
            "to_svg",
            [](const Tiling &t, const py::object &path, double edge, double rotate, const std::string &colour,
               const std::string &palette, std::optional<double> stroke, const std::string &stroke_colour,
               const std::string &background, std::optional<std::string> summary,
               std::variant<bool, std::string> cut, int threads, py::object progress) {
                // True means "edges" and False means no --cut at all; a string is passed on
                // unchanged for the parser to accept or refuse.
                const bool *bare = std::get_if<bool>(&cut);
                const std::string mode = bare ? (*bare ? "edges" : "") : std::get<std::string>(cut);
                write(t, path, "svg",
                      {edge, rotate, colour, palette, stroke, stroke_colour, background, summary, mode,
                       threads},
                      std::move(progress));
            },
            py::arg("path"), py::kw_only(), py::arg("edge") = 20.0, py::arg("rotate") = 0.0,
            py::arg("colour") = "shape", py::arg("palette") = "classic", py::arg("stroke") = 1.0,
            py::arg("stroke_colour") = "#000000", py::arg("background") = "#ffffff",
            py::arg("summary") = py::none(), py::arg("cut") = false, py::arg("threads") = 0,
            py::arg("progress") = py::none(),
            (std::string("to_svg(path, ...): the picture as SVG; cut=True or \"edges\": a cutting file, "
                         "every edge once "
                         "(\"pieces\", \"map\", \"shapes\": multigrid_render's other --cut files).\n") +
             DRAW_DOC)
                .c_str())
        .def(
            "to_pdf",
            [](const Tiling &t, const py::object &path, double edge, double rotate, const std::string &colour,
               const std::string &palette, std::optional<double> stroke, const std::string &stroke_colour,
               const std::string &background, std::optional<std::string> summary, int threads,
               py::object progress) {
                write(
                    t, path, "pdf",
                    {edge, rotate, colour, palette, stroke, stroke_colour, background, summary, "", threads},
                    std::move(progress));
            },
            py::arg("path"), py::kw_only(), py::arg("edge") = 20.0, py::arg("rotate") = 0.0,
            py::arg("colour") = "shape", py::arg("palette") = "classic", py::arg("stroke") = 1.0,
            py::arg("stroke_colour") = "#000000", py::arg("background") = "#ffffff",
            py::arg("summary") = py::none(), py::arg("threads") = 0, py::arg("progress") = py::none(),
            (std::string("to_pdf(path, ...): the picture as a one-page PDF.\n") + DRAW_DOC).c_str());

    // make_grid serves as the constructor, so a refused argument raises from Grid(...) itself and
    // no half-made object exists. The bound members read the grid without changing it, and one
    // Grid can therefore produce many tilings.
    py::class_<Grid>(module, "Grid", R"(A multigrid: N families of parallel lines, ready to tile.

Grid(families=5, directions=None, offsets=None, preset=None, random_offsets=None) takes
multigrid_render's options with its defaults and checks: directions in degrees (default k*180/N),
offsets one for every family or one each (default frac(0.1 + k*0.618...)), preset "penrose",
"anti-penrose", "ammann-beenker", "decagonal" or "dodecagonal" (applied first; families defaults to
the preset's), random_offsets a seed. A bad value raises ValueError with multigrid_render's reason.)")
        .def(py::init(&make_grid), py::arg("families") = py::none(), py::arg("directions") = py::none(),
             py::arg("offsets") = py::none(), py::arg("preset") = py::none(),
             py::arg("random_offsets") = py::none())
        .def_property_readonly(
            "families", [](const Grid &g) { return g.parameters.families; }, "N, the number of families")
        .def_property_readonly(
            "directions", [](const Grid &g) { return py::array_t<double>(py::cast(grid_directions(g))); },
            "float64 (N,): the directions in degrees")
        .def_property_readonly(
            "offsets", [](const Grid &g) { return py::array_t<double>(py::cast(g.prepared->grid.offsets)); },
            "float64 (N,): every family's offset")
        .def("patch", &patch, py::arg("lines"), py::kw_only(), py::arg("threads") = 0,
             py::arg("progress") = py::none(),
             R"(patch(lines, threads=0, progress=None) -> Tiling

The complete patch of `lines` lines per family (C(N,2)*lines^2 rhombi, a centrally symmetric 2N-gon
around the origin). threads: 0 every core; progress: called now and then with the fraction done.
The GIL is released while the library's workers fill the arrays; Ctrl-C stops them and raises
KeyboardInterrupt.)")
        .def("cover", &cover, py::arg("x0"), py::arg("y0"), py::arg("x1"), py::arg("y1"), py::kw_only(),
             py::arg("threads") = 0, py::arg("progress") = py::none(),
             R"(cover(x0, y0, x1, y1, threads=0, progress=None) -> Tiling

Every rhombus that meets the rectangle [x0, x1] x [y0, y1] of the tiling plane (edge length 1), so the
rectangle has no gap at its edges; corners relative to the rectangle's centre (tiling.origin).)")
        .def(
            "_library_patch_seconds",
            [](const Grid &g, std::int64_t lines, int threads, bool keep) {
                // Order is not requested, as patch() writes its rows without it; with keep,
                // library_seconds() turns it on by itself.
                return library_seconds(g, tiling::complete_patch(lines), threads, keep, false);
            },
            py::arg("lines"), py::arg("threads") = 0, py::arg("keep") = false,
            "The benchmark's yardsticks: seconds the library alone takes for the same patch, into a sink "
            "that only sums or (keep) into a vector of its records.")
        .def(
            "_library_cover_seconds",
            [](const Grid &g, double x0, double y0, double x1, double y1, int threads) {
                // Timed in order, since the rows of a cover are delivered in that order.
                return library_seconds(g, tiling::cover_rect(x0, y0, x1, y1), threads, false, true);
            },
            py::arg("x0"), py::arg("y0"), py::arg("x1"), py::arg("y1"), py::arg("threads") = 0,
            "The same for a cover, in the library's order, into a sink that only sums.")
        .def("_fill_patch_seconds", &fill_patch_seconds, py::arg("lines"), py::arg("threads") = 0,
             "Seconds to allocate a patch's arrays and write every byte once on the same threads, no "
             "tiling: the floor of filling them.")
        .def("__repr__", [](const Grid &g) {
            // Shows the offsets of the prepared grid and not the arguments, so values that came
            // from a default, a preset or a seed appear as numbers.
            std::string text = "Grid(families=" + std::to_string(g.parameters.families) + ", offsets=[";
            for (std::size_t k = 0; k < g.prepared->grid.offsets.size(); ++k) {
                text += (k == 0 ? "" : ", ") + request::number_text(g.prepared->grid.offsets[k]);
            }
            return text + "])";
        });
}
