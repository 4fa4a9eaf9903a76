// Pictures of the view made away from the window's thread, so no input waits on tiling or drawing.
// Only the newest request matters: a new one cancels the one in progress, and requests that were
// overtaken before they started are dropped.
#pragma once

#include "view_picture.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace explorer {

class ViewWorker {
  public:
    // done is called on the worker's thread with each finished (not cancelled) picture.
    explicit ViewWorker(std::function<void(std::unique_ptr<ViewPicture>)> done);
    ViewWorker(const ViewWorker &) = delete;
    ViewWorker &operator=(const ViewWorker &) = delete;
    // Cancels the work in progress and joins the thread.
    ~ViewWorker();

    // Replaces any waiting request and cancels the one in progress.
    void request(ViewRequest next);

  private:
    void run();

    std::function<void(std::unique_ptr<ViewPicture>)> deliver;
    std::mutex lock;
    std::condition_variable wake;
    std::optional<ViewRequest> waiting;
    std::atomic<bool> cancel{false};
    bool stopping = false;
    std::thread thread;
};

} // namespace explorer
