// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace morlinde::slideshow {

// Where the read-ahead sends its decodes.  The window's thread only submits;
// when and on which thread a job runs is the queue's business, so tests can
// finish jobs in any order they choose.
class JobQueue {
 public:
  virtual ~JobQueue() = default;
  virtual void Submit(std::function<void()> job) = 0;
};

// Worker threads that run jobs in the order submitted, each job on the first
// thread free, at a lower scheduling priority than the window's thread, so
// that a redraw sharing a core comes first.  Destroying the queue drops the
// jobs not yet started and waits for those running.
class WorkerQueue final : public JobQueue {
 public:
  explicit WorkerQueue(int threads = 1);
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
  std::vector<std::thread> workers_;
};

}  // namespace morlinde::slideshow
