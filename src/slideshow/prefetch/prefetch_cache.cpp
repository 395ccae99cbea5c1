// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefetch_cache.h"

#include <unistd.h>

#include <algorithm>
#include <limits>

namespace morlinde::slideshow {

// Decodes pictures on a job queue and keeps the results until a step takes them. A request
// replaces the wanted list under a new generation number, frees or stops what is no longer wanted,
// and submits the rest. Each job checks that number before decoding and again before storing. One
// mutex guards the generation and the wanted, held and running lists, but decoding, submitting and
// the finished callback happen outside it.
std::size_t PrefetchMemoryLimit(std::uint64_t physicalBytes) {
  constexpr std::uint64_t kAddressSpaceQuarter = std::uint64_t{std::numeric_limits<std::size_t>::max()} / 4;
  // 16 GiB of memory gives 4 GiB in a 64-bit build; a 32-bit one stops just below 1 GiB.
  return static_cast<std::size_t>(std::min(physicalBytes / 4, kAddressSpaceQuarter));
}

std::size_t DefaultPrefetchMemoryLimit() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;  // unknown: hold nothing
  // In 64 bits: a 32-bit size_t cannot hold the memory of most machines.
  return PrefetchMemoryLimit(static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize));
}

PrefetchCache::PrefetchCache(JobQueue& queue, DecodeFunction decode, IdentityFunction identity, std::size_t memoryLimit,
                             FinishedFunction finished)
    : queue_(queue),
      decode_(std::move(decode)),
      identity_(std::move(identity)),
      memoryLimit_(memoryLimit),
      finished_(std::move(finished)) {}

namespace {

// wanted, then the first neighbours not among them, at most kMaxNeighbours.
std::vector<std::string> WithNeighbours(std::vector<std::string> wanted, const std::vector<std::string>& neighbours) {
  // Counted from the starting size, so a landing path takes no neighbour's place: landing A with
  // neighbours A, B, C, D gives A, B, C.
  const std::size_t limit = wanted.size() + PrefetchCache::kMaxNeighbours;
  for (const std::string& path : neighbours) {
    if (wanted.size() == limit) break;
    if (std::find(wanted.begin(), wanted.end(), path) == wanted.end()) wanted.push_back(path);
  }
  return wanted;
}

}  // namespace

void PrefetchCache::Request(const std::vector<std::string>& neighbours) {
  RequestWanted(WithNeighbours({}, neighbours));
}

void PrefetchCache::Request(const std::string& landing, const std::vector<std::string>& neighbours) {
  RequestWanted(WithNeighbours({landing}, neighbours));
}

void PrefetchCache::RequestWanted(std::vector<std::string> wanted) {
  std::vector<std::string> toSubmit;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    generation = ++generation_;
    wanted_ = std::move(wanted);
    std::erase_if(held_, [&](const auto& item) { return !Wanted(item.first); });
    for (Running& running : running_) {
      if (!Wanted(running.path)) {
        running.stop.request_stop();
      } else if (!running.stop.stop_requested()) {
        // A decode under way for a path still wanted is adopted, not repeated.
        running.generation = generation;
      }
    }
    for (const std::string& path : wanted_) {
      // A job still queued is in neither list, so its path is submitted again; the older copy ends
      // in RunJob on its outdated generation.
      if (!held_.contains(path) && !RunningForNow(path)) toSubmit.push_back(path);
    }
  }
  for (const std::string& path : toSubmit) {
    // Submitted after the lock is released, as RunJob takes the same mutex and a queue may run a
    // job at once. The job captures this, so the cache must outlive every job that may still run.
    queue_.Submit([this, path, generation] { RunJob(path, generation); });
  }
}

void PrefetchCache::Drop() {
  std::lock_guard lock(mutex_);
  // Makes jobs still queued return before they decode.
  ++generation_;
  wanted_.clear();
  held_.clear();
  StopAllLocked();
}

void PrefetchCache::StopAllLocked() {
  for (Running& running : running_) running.stop.request_stop();
}

bool PrefetchCache::Wanted(const std::string& path) const {
  return std::find(wanted_.begin(), wanted_.end(), path) != wanted_.end();
}

bool PrefetchCache::RunningForNow(const std::string& path) const {
  return std::any_of(running_.begin(), running_.end(), [&](const Running& running) {
    // A decode told to stop does not count, so a path wanted again gets a new job beside the one
    // that is ending.
    return running.path == path && running.generation == generation_ && !running.stop.stop_requested();
  });
}

void PrefetchCache::RunJob(const std::string& path, std::uint64_t generation) {
  std::list<Running>::iterator self;
  {
    std::lock_guard lock(mutex_);
    // Work a newer step has made obsolete ends before it costs a decode.
    if (generation != generation_) return;
    // List iterators survive other insertions and erasures, so self stays valid while other jobs
    // come and go during the unlocked decode.
    self = running_.insert(running_.end(), Running{path, generation, {}});
  }
  std::optional<DecodedPicture> picture;
  std::optional<FileIdentity> before = identity_(path);
  if (before) {
    try {
      picture = decode_(path, self->stop.get_token());
    } catch (...) {
      // The step that lands here decodes again and reports the error itself.
      picture.reset();
    }
  }
  // A file rewritten while it was read may have given a mixture of both.
  const bool unchanged = before && identity_(path) == before;

  bool current = false;
  {
    std::lock_guard lock(mutex_);
    // Must be read before the erase, which destroys the entry. The generation may have been moved
    // on by a Request that adopted this decode, so it is compared through self, not the parameter.
    current = self->generation == generation_ && !self->stop.stop_requested();
    running_.erase(self);
    // A picture that would pass the limit is discarded, not exchanged for a held one: with a limit
    // of 100 MB and 70 held, one of 40 is dropped.
    if (picture && unchanged && current && HeldBytesLocked() + picture->raster.Capacity() <= memoryLimit_) {
      held_[path] = Entry{*before, std::move(*picture)};
    }
    // Sent even when nothing was stored, or a Take waiting for a failed decode would sleep on.
    ended_.notify_all();
  }
  if (current && finished_) finished_(path);
}

std::optional<DecodedPicture> PrefetchCache::Take(const std::string& path, const FileIdentity& identity) {
  std::unique_lock lock(mutex_);
  // Only a decode that has started is waited for; a path whose job is still queued gives nothing
  // at once.
  ended_.wait(lock, [&] { return !RunningForNow(path); });
  const auto it = held_.find(path);
  if (it == held_.end()) return std::nullopt;
  std::optional<DecodedPicture> result;
  if (it->second.identity == identity) result = std::move(it->second.picture);
  held_.erase(it);
  return result;
}

bool PrefetchCache::Holds(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return held_.contains(path);
}

std::uint64_t PrefetchCache::Generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

std::vector<std::string> PrefetchCache::HeldPaths() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> paths;
  for (const auto& item : held_) paths.push_back(item.first);
  return paths;
}

std::size_t PrefetchCache::HeldBytes() const {
  std::lock_guard lock(mutex_);
  return HeldBytesLocked();
}

std::size_t PrefetchCache::HeldBytesLocked() const {
  std::size_t bytes = 0;
  for (const auto& item : held_) bytes += item.second.picture.raster.Capacity();
  return bytes;
}

}  // namespace morlinde::slideshow
