// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "job_queue.h"

namespace morlinde::fakes {

// Keeps the submitted jobs until the test runs them, in the order it picks.
class FakeJobQueue final : public slideshow::JobQueue {
 public:
  void Submit(std::function<void()> job) override { jobs.push_back(std::move(job)); }

  std::size_t Pending() const { return jobs.size(); }

  // Runs the job at index among those still pending, and forgets it.
  void RunAt(std::size_t index) {
    std::function<void()> job = std::move(jobs.at(index));
    jobs.erase(jobs.begin() + static_cast<long>(index));
    job();
  }
  void RunAll() {
    while (!jobs.empty()) RunAt(0);
  }
  void RunAllNewestFirst() {
    while (!jobs.empty()) RunAt(jobs.size() - 1);
  }

  std::vector<std::function<void()>> jobs;
};

}  // namespace morlinde::fakes
