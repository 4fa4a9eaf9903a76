/*
 * Makes pictures on one thread fed through a single slot: request() overwrites waiting, run()
 * empties it, and the shared cancel flag makes the job in hand give up early.
 */
#include "view_worker.h"

namespace explorer {

// The thread is the last member declared, so run() starts only once the lock and flags exist.
ViewWorker::ViewWorker(std::function<void(std::unique_ptr<ViewPicture>)> done)
    : deliver(std::move(done)), thread([this] { run(); })
{
}

ViewWorker::~ViewWorker()
{
    {
        const std::scoped_lock guard(lock);
        stopping = true;
        cancel = true;
    }
    wake.notify_one();
    thread.join();
}

void ViewWorker::request(ViewRequest next)
{
    {
        const std::scoped_lock guard(lock);
        waiting = std::move(next);
        cancel = true;
    }
    wake.notify_one();
}

void ViewWorker::run()
{
    for (;;) {
        ViewRequest job;
        {
            std::unique_lock guard(lock);
            wake.wait(guard, [this] { return stopping || waiting.has_value(); });
            if (stopping) {
                return;
            }
            job = std::move(*waiting);
            waiting.reset();
            // Cleared under the lock that takes the job, so a request arriving afterwards sets it
            // again and still cancels this job.
            cancel = false;
        }
        std::unique_ptr<ViewPicture> picture = make_view_picture(job, &cancel);
        if (picture != nullptr && !cancel) {
            deliver(std::move(picture));
        }
    }
}

} // namespace explorer
