// SPDX-License-Identifier: GPL-3.0-or-later
#include "band_runner.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace morlinde::pipeline {
namespace {

// One helper thread kept for the life of the program: starting a thread per
// stage would cost more than a small stage takes.
class Helper {
 public:
  Helper() : thread_([this] { Loop(); }) {}
  ~Helper() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  void Start(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = std::move(job);
      done_ = false;
      error_ = nullptr;
    }
    wake_.notify_one();
  }

  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return done_; });
    if (error_) std::rethrow_exception(error_);
  }

  // Waits at most `limit`; true when the job is done (its error then thrown).
  bool WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!finished_.wait_for(lock, limit, [this] { return done_; })) return false;
    if (error_) std::rethrow_exception(error_);
    return true;
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return quit_ || job_ != nullptr; });
      if (quit_) return;
      std::function<void()> job = std::move(job_);
      job_ = nullptr;
      lock.unlock();
      std::exception_ptr error;
      try {
        job();
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      error_ = error;
      done_ = true;
      finished_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::function<void()> job_;
  std::exception_ptr error_;
  bool done_ = true;
  bool quit_ = false;
  std::thread thread_;
};

Helper& SharedHelper() {
  static Helper helper;
  return helper;
}

// The helper serves one caller at a time.
std::mutex& CallerMutex() {
  static std::mutex m;
  return m;
}

// Runs onHelper on the helper and here on the calling thread at once, then
// waits for the helper; while it waits, whileWaiting (when given) runs every
// 20 ms until the helper is done or either side has failed.  The first error
// is rethrown once both sides have ended.
void RunSplit(const std::function<void()>& onHelper, const std::function<void()>& here,
              const std::function<void()>& whileWaiting = {}) {
  std::lock_guard<std::mutex> caller(CallerMutex());
  Helper& helper = SharedHelper();
  helper.Start([&onHelper] { onHelper(); });
  std::exception_ptr mine;
  try {
    here();
  } catch (...) {
    mine = std::current_exception();
  }
  bool helperDone = false;
  while (!helperDone) {
    try {
      if (whileWaiting) {
        helperDone = helper.WaitFor(std::chrono::milliseconds(20));
      } else {
        helper.Wait();
        helperDone = true;
      }
    } catch (...) {
      if (!mine) mine = std::current_exception();
      helperDone = true;
    }
    if (!helperDone && !mine) whileWaiting();
  }
  if (mine) std::rethrow_exception(mine);
}

}  // namespace

void RunBands(int threads, int rows, const std::function<void(int, int)>& band) {
  if (rows <= 0) return;
  if (threads < 2 || rows < 2) {
    band(0, rows);
    return;
  }
  const int split = rows / 2;
  RunSplit([&band, split, rows] { band(split, rows); }, [&band, split] { band(0, split); });
}

void RunBands(int threads, int rows, const std::function<void(int, int)>& band, RunProgress* counted) {
  if (counted == nullptr) {
    RunBands(threads, rows, band);
    return;
  }
  RunProgress& progress = *counted;
  if (rows <= 0) return;
  // About a hundred reports a band: often enough for a bar that moves and a
  // stop that comes soon, rarely enough that a piece is still long rows of
  // work.
  const int piece = std::max(8, rows / 200);
  const auto walk = [&band, &progress, piece](int r0, int r1, bool reports) {
    for (int r = r0; r < r1 && !progress.Stopped(); r += piece) {
      const int end = std::min(r1, r + piece);
      band(r, end);
      progress.Add(end - r);
      if (reports) progress.Report();
    }
  };
  if (threads < 2 || rows < 2) {
    walk(0, rows, true);
  } else {
    const int split = rows / 2;
    // The helper's band may still be running: its rows are told meanwhile.
    RunSplit([&walk, split, rows] { walk(split, rows, false); }, [&walk, split] { walk(0, split, true); },
             [&progress] { progress.Report(); });
  }
  if (progress.Stopped()) throw RunStopped{};
  progress.Report();
}

void RunPair(int threads, const std::function<void()>& first, const std::function<void()>& second) {
  if (threads < 2) {
    first();
    second();
    return;
  }
  RunSplit(first, second);
}

HelperJob::HelperJob(std::function<void()> job) {
  CallerMutex().lock();
  SharedHelper().Start(std::move(job));
}

HelperJob::~HelperJob() {
  if (joined_) return;
  try {
    Join();
  } catch (...) {  // the caller is already leaving on an error of its own
  }
}

void HelperJob::Join() {
  if (joined_) return;
  joined_ = true;
  // The helper is free once the job is over, however it ended.
  struct Unlock {
    ~Unlock() { CallerMutex().unlock(); }
  } unlock;
  SharedHelper().Wait();
}

}  // namespace morlinde::pipeline
