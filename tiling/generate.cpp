// Generation: units handed to workers. In order, the caller delivers finished units one by one from a
// window of slots (so memory stays bounded however fast the workers run); otherwise each worker feeds
// the sink itself.
#include "private/plan.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace tiling {

namespace {

// Not one worker thread could be started for an ordered run (nothing was walked yet).
struct NoThreads {};

using detail::RegionPlan;

// The flag is only polled between units and no other data is read on the strength of it, so a
// relaxed load is enough. A null cancel pointer means the run cannot be cancelled.
bool cancelled(const GenerateOptions &options)
{
    return options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed);
}

void add_counts(detail::SideCounts &total, const detail::SideCounts &part)
{
    total.tests += part.tests;
    total.refined += part.refined;
    total.exact += part.exact;
}

// Compares the first line's family and number, then the second line's. Points on lines (0, 5) and
// (2, 1) come before points on (0, 5) and (3, -4), since 2 < 3 decides before the line numbers are
// looked at.
bool singular_before(const SingularPoint &a, const SingularPoint &b)
{
    const auto key = [](const SingularPoint &p) {
        return std::tuple(p.lines[0].family, p.lines[0].line, p.lines[1].family, p.lines[1].line);
    };
    return key(a) < key(b);
}

// Walks the units by ascending index on the calling thread, passing each batch to the sink as
// worker 0. It is also the fallback when run_in_order can start no thread, which works because
// run_in_order leaves result and counts untouched in that case.
void run_single(const PreparedGrid &grid, const RegionPlan &plan, const GenerateOptions &options,
                const UnitStarted &unit_started, const RhombusSink &sink, GenerateResult &result,
                detail::SideCounts &counts)
{
    std::vector<Rhombus> batch; // unused: the walk hands its rhombi to flush
    const detail::Flush flush = [&](std::span<const Rhombus> b) {
        result.rhombi += b.size();
        sink(0, b);
    };
    detail::WalkScratch scratch;
    for (std::uint64_t i = 0; i < plan.units; ++i) {
        // Polled once per unit, so a cancel takes effect at the next unit boundary; what was
        // delivered before stays in the result.
        if (cancelled(options)) {
            result.cancelled = true;
            return;
        }
        if (unit_started) {
            unit_started(0, i);
        }
        detail::walk_unit(grid, plan, detail::unit_at(plan, i), batch, result.singular_points, counts, flush,
                          scratch);
        if (options.progress) {
            options.progress(static_cast<double>(i + 1) / static_cast<double>(plan.units));
        }
    }
}

// Workers claim unit numbers from next and fill slots, while the calling thread empties the slots
// by ascending index. The sink, unit_started and progress therefore run on the calling thread
// only, and unit_started comes at delivery, after the unit was walked. The mutex guards next,
// delivered, stop, failure and the ready flags. A slot's other contents need no lock: they belong
// to the worker while ready is false and to the caller while it is true.
void run_in_order(const PreparedGrid &grid, const RegionPlan &plan, const GenerateOptions &options,
                  int threads, const UnitStarted &unit_started, const RhombusSink &sink,
                  GenerateResult &result, detail::SideCounts &counts)
{
    struct Slot {
        std::vector<Rhombus> rhombi;
        std::vector<SingularPoint> singular;
        detail::SideCounts counts;
        bool ready = false;
    };
    // A unit is claimed only while its index is below delivered + window, so two units in flight
    // never share a slot. With 4 threads there are 8 slots, and unit 8 may use slot 0 only after
    // unit 0 is delivered.
    const std::uint64_t window = static_cast<std::uint64_t>(threads) * 2;
    std::vector<Slot> slots(window);
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t next = 0;
    std::uint64_t delivered = 0;
    bool stop = false;
    std::exception_ptr failure;

    const auto work = [&] {
        try {
            detail::WalkScratch scratch;
            for (;;) {
                std::uint64_t i = 0;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock,
                                 [&] { return stop || next >= plan.units || next < delivered + window; });
                    if (stop || next >= plan.units) {
                        return;
                    }
                    i = next++;
                }
                Slot &slot = slots[i % window];
                // Walked outside the lock so that workers run in parallel. The empty flush makes
                // the walk append the whole unit to slot.rhombi, which is empty at this point.
                detail::walk_unit(grid, plan, detail::unit_at(plan, i), slot.rhombi, slot.singular,
                                  slot.counts, {}, scratch);
                // Setting ready under the mutex also makes the slot's contents visible to the
                // caller. Workers and caller wait on the same condition variable, so all are
                // woken: waking just one could pick a thread whose condition still does not hold.
                std::lock_guard lock(mutex);
                slot.ready = true;
                changed.notify_all();
            }
        } catch (...) {
            // An exception leaving a thread's function would terminate the process, so it is kept
            // for the caller to rethrow. Setting stop lets the other workers leave at their next
            // claim.
            std::lock_guard lock(mutex);
            failure = std::current_exception();
            stop = true;
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    try {
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back(work);
        }
    } catch (const std::system_error &) {
        // Short of threads: the ones started walk every unit; with none the caller walks alone.
        if (workers.empty()) {
            throw NoThreads{};
        }
    }
    // Has to run on every way out once workers exist: they refer to the slots, the mutex and the
    // counters on this stack frame, and destroying a joinable std::thread terminates the process.
    // Taking the lock to set stop keeps a worker from missing the wake-up between its test and its
    // sleep.
    const auto finish = [&] {
        {
            std::lock_guard lock(mutex);
            stop = true;
            changed.notify_all();
        }
        for (std::thread &w : workers) {
            w.join();
        }
    };
    try {
        for (std::uint64_t i = 0; i < plan.units; ++i) {
            Slot &slot = slots[i % window];
            {
                std::unique_lock lock(mutex);
                // A failure ends delivery even when this slot is ready, and without it in the
                // condition the caller could wait forever for a unit whose worker has died.
                changed.wait(lock, [&] { return slot.ready || failure; });
                if (failure) {
                    break;
                }
            }
            if (cancelled(options)) {
                result.cancelled = true;
                break;
            }
            if (unit_started) {
                unit_started(0, i);
            }
            const std::span<const Rhombus> all(slot.rhombi);
            // A slot holds a whole unit, so it is cut to the batch size here: 10000 rhombi go out
            // as 4096, 4096 and 1808. A unit without rhombi makes no sink call.
            for (std::size_t at = 0; at < all.size(); at += detail::BATCH) {
                sink(0, all.subspan(at, std::min(detail::BATCH, all.size() - at)));
            }
            result.rhombi += all.size();
            for (SingularPoint &p : slot.singular) {
                result.singular_points.push_back(std::move(p));
            }
            // Emptied before ready and delivered change below, because from then on a worker may
            // claim the slot. Clearing keeps the vectors' capacity for the next unit that lands
            // here.
            slot.rhombi.clear();
            slot.singular.clear();
            add_counts(counts, slot.counts);
            slot.counts = {};
            {
                std::lock_guard lock(mutex);
                slot.ready = false;
                ++delivered;
                changed.notify_all();
            }
            if (options.progress) {
                options.progress(static_cast<double>(i + 1) / static_cast<double>(plan.units));
            }
        }
    } catch (...) {
        // The sink, unit_started or progress may have thrown; the workers are joined before the
        // exception goes on.
        finish();
        throw;
    }
    finish();
    // With the workers joined, failure can be read without the lock. A worker's exception takes
    // precedence over a cancelled result.
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// The calling thread and its helpers take unit numbers from one atomic counter until none are
// left. The sink and unit_started are called from several threads at once, so they must cope with
// that; calls with the same worker number never overlap. Counts, singular points and failures have
// one entry per worker, so they need no lock, and they are merged after the joins.
void run_unordered(const PreparedGrid &grid, const RegionPlan &plan, const GenerateOptions &options,
                   int threads, const UnitStarted &unit_started, const RhombusSink &sink,
                   GenerateResult &result, detail::SideCounts &counts)
{
    std::vector<detail::SideCounts> worker_counts(static_cast<std::size_t>(threads));
    std::atomic<std::uint64_t> next{0};
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> rhombi{0};
    std::atomic<bool> stop{false};
    std::vector<std::vector<SingularPoint>> singular(static_cast<std::size_t>(threads));
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(threads));

    const auto work = [&](int worker) {
        try {
            std::vector<Rhombus> batch; // unused: the walk hands its rhombi to flush
            detail::WalkScratch scratch;
            const detail::Flush flush = [&](std::span<const Rhombus> b) {
                rhombi += b.size();
                sink(worker, b);
            };
            for (;;) {
                if (stop || cancelled(options)) {
                    return;
                }
                // The counter may run past plan.units, by at most one step per worker.
                const std::uint64_t i = next++;
                if (i >= plan.units) {
                    return;
                }
                if (unit_started) {
                    unit_started(worker, i);
                }
                detail::walk_unit(grid, plan, detail::unit_at(plan, i), batch,
                                  singular[static_cast<std::size_t>(worker)],
                                  worker_counts[static_cast<std::size_t>(worker)], flush, scratch);
                // Counts finished units, not claimed ones. Since only worker 0 reports, its values
                // rise steadily, but the last report can stay below 1 when another worker finishes
                // last.
                const std::uint64_t finished = ++done;
                if (worker == 0 && options.progress) {
                    options.progress(static_cast<double>(finished) / static_cast<double>(plan.units));
                }
            }
        } catch (...) {
            failures[static_cast<std::size_t>(worker)] = std::current_exception();
            stop = true;
        }
    };
    std::vector<std::thread> workers;
    try {
        for (int t = 1; t < threads; ++t) {
            workers.emplace_back(work, t);
        }
    } catch (const std::system_error &) {
        // Short of threads: the ones started and this one walk every unit.
    }
    work(0); // the caller's thread is worker 0, so progress comes from it
    for (std::thread &w : workers) {
        w.join();
    }
    // If several workers failed, the exception of the lowest worker number is the one passed on.
    for (const std::exception_ptr &f : failures) {
        if (f) {
            std::rethrow_exception(f);
        }
    }
    result.rhombi = rhombi;
    // Failures were rethrown above, so a shortfall here means a cancel. A cancel that comes after
    // every unit was finished leaves this false.
    result.cancelled = done < plan.units;
    for (auto &list : singular) {
        for (SingularPoint &p : list) {
            result.singular_points.push_back(std::move(p));
        }
    }
    for (const detail::SideCounts &c : worker_counts) {
        add_counts(counts, c);
    }
}

} // namespace

// Zero or a negative number asks for one thread per hardware thread. The standard library may
// report 0 when it does not know that number, hence the floor of 1.
int worker_threads(int threads)
{
    return threads > 0 ? threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// Runs the same callable once on each thread, the calling one included, so work has to share out
// its own items. The first exception caught is rethrown after all threads are joined.
void run_on_threads(int threads, const std::function<void()> &work)
{
    std::mutex mutex;
    std::exception_ptr failure;
    const auto guarded = [&] {
        try {
            work();
        } catch (...) {
            const std::lock_guard lock(mutex);
            if (!failure) {
                failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    try {
        // Reserving first means the vector never has to grow while helpers are running, when a
        // failed allocation could leave a started thread unrecorded.
        helpers.reserve(static_cast<std::size_t>(std::max(0, threads - 1)));
        for (int t = 1; t < threads; ++t) {
            helpers.emplace_back(guarded);
        }
    } catch (const std::system_error &) {
        // No more threads to be had: the ones started and this one do the work.
    } catch (const std::bad_alloc &) {
    }
    guarded();
    for (std::thread &helper : helpers) {
        helper.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

GenerateResult generate(const PreparedGrid &grid, const Region &region, const GenerateOptions &options,
                        const RhombusSink &sink)
{
    return generate_by_unit(grid, region, options, {}, sink);
}

// Plans the region, settles the number of threads and hands over to one of the three runners,
// which fill the same result and counts.
GenerateResult generate_by_unit(const PreparedGrid &grid, const Region &region,
                                const GenerateOptions &options, const UnitStarted &unit_started,
                                const RhombusSink &sink)
{
    const RegionPlan plan = detail::plan_region(grid, region);
    int threads = worker_threads(options.threads);
    // A thread costs about as much to start as walking this many crossings, so small regions take fewer.
    constexpr double WORK_PER_THREAD = 4096;
    double work = 0;
    for (const detail::FamilyLines &f : plan.families) {
        work += f.crossings * static_cast<double>(std::max<std::int64_t>(0, f.row_last - f.row_first + 1));
    }
    const double most = std::min(static_cast<double>(plan.units), work / WORK_PER_THREAD);
    // If the work comes to 20000 crossings, 20000 / 4096 is 4.88, so 8 requested threads become 4.
    // The inner maximum keeps the upper limit at 1 or more for a plan without units, as clamp
    // needs its limits in order.
    threads = static_cast<int>(std::clamp<double>(std::max(threads, 1), 1, std::max(1.0, most)));
    GenerateResult result;
    detail::SideCounts counts;
    if (threads == 1) {
        run_single(grid, plan, options, unit_started, sink, result, counts);
    } else if (options.in_order) {
        try {
            run_in_order(grid, plan, options, threads, unit_started, sink, result, counts);
        } catch (const NoThreads &) {
            run_single(grid, plan, options, unit_started, sink, result, counts);
        }
    } else {
        run_unordered(grid, plan, options, threads, unit_started, sink, result, counts);
    }
    result.side_tests = counts.tests;
    result.refined_side_tests = counts.refined;
    result.exact_side_tests = counts.exact;
    // Unordered workers gather these in an order that varies from run to run; sorting by line
    // numbers removes that.
    std::sort(result.singular_points.begin(), result.singular_points.end(), singular_before);
    return result;
}

} // namespace tiling
