#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace morlinde::slideshow {

// Where the read-ahead sends its decodes.  The window's thread only submits;
// when and on which thread a job runs is the queue's business, so tests can
// finish jobs in any order they choose.
class JobQueue {
 public:
  virtual ~JobQueue() = default;
  virtual void Submit(std::function<void()> job) = 0;
};

// One worker thread that runs jobs one at a time in the order submitted, at
// a lower scheduling priority than the window's thread, so that a redraw
// sharing its core comes first.  Destroying the queue drops the jobs not yet started
// and waits for the one running.
class WorkerQueue final : public JobQueue {
 public:
  WorkerQueue();
  ~WorkerQueue() override;
  WorkerQueue(const WorkerQueue&) = delete;
  WorkerQueue& operator=(const WorkerQueue&) = delete;

  void Submit(std::function<void()> job) override;

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace morlinde::slideshow
