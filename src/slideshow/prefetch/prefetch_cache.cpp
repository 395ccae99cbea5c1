#include "prefetch_cache.h"

#include <unistd.h>

#include <algorithm>
#include <limits>

namespace morlinde::slideshow {

std::size_t PrefetchMemoryLimit(std::uint64_t physicalBytes) {
  constexpr std::uint64_t kAddressSpaceQuarter = std::uint64_t{std::numeric_limits<std::size_t>::max()} / 4;
  return static_cast<std::size_t>(std::min(physicalBytes / 4, kAddressSpaceQuarter));
}

std::size_t DefaultPrefetchMemoryLimit() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;  // unknown: hold nothing
  // In 64 bits: a 32-bit size_t cannot hold the memory of most machines.
  return PrefetchMemoryLimit(static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize));
}

PrefetchCache::PrefetchCache(JobQueue& queue, DecodeFunction decode, IdentityFunction identity, std::size_t memoryLimit)
    : queue_(queue), decode_(std::move(decode)), identity_(std::move(identity)), memoryLimit_(memoryLimit) {}

void PrefetchCache::Request(const std::vector<std::string>& paths) {
  std::vector<std::string> toSubmit;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    generation = ++generation_;
    wanted_.clear();
    for (const std::string& path : paths) {
      if (wanted_.size() == kMaxPictures) break;
      if (std::find(wanted_.begin(), wanted_.end(), path) == wanted_.end()) wanted_.push_back(path);
    }
    std::erase_if(held_, [&](const auto& item) {
      return std::find(wanted_.begin(), wanted_.end(), item.first) == wanted_.end();
    });
    for (const std::string& path : wanted_) {
      if (held_.contains(path)) continue;
      // A decode already under way for a path still wanted is adopted, not
      // repeated.
      if (running_ == path) {
        runningGeneration_ = generation;
        continue;
      }
      toSubmit.push_back(path);
    }
  }
  for (const std::string& path : toSubmit) {
    queue_.Submit([this, path, generation] { RunJob(path, generation); });
  }
}

void PrefetchCache::Drop() {
  std::lock_guard lock(mutex_);
  ++generation_;
  wanted_.clear();
  held_.clear();
}

void PrefetchCache::RunJob(const std::string& path, std::uint64_t generation) {
  {
    std::lock_guard lock(mutex_);
    // Work a newer step has made obsolete ends before it costs a decode.
    if (generation != generation_) return;
    running_ = path;
    runningGeneration_ = generation;
  }
  std::optional<DecodedPicture> picture;
  std::optional<FileIdentity> before = identity_(path);
  if (before) {
    try {
      picture = decode_(path);
    } catch (...) {
      // The step that lands here decodes again and reports the error itself.
      picture.reset();
    }
  }
  // A file rewritten while it was read may have given a mixture of both.
  const bool unchanged = before && identity_(path) == before;

  std::lock_guard lock(mutex_);
  const bool current = runningGeneration_ == generation_;
  running_.reset();
  if (picture && unchanged && current && held_.size() < kMaxPictures &&
      HeldBytesLocked() + picture->raster.Capacity() <= memoryLimit_) {
    held_[path] = Entry{*before, std::move(*picture)};
  }
  finished_.notify_all();
}

std::optional<DecodedPicture> PrefetchCache::Take(const std::string& path, const FileIdentity& identity) {
  std::unique_lock lock(mutex_);
  const std::uint64_t generation = generation_;
  finished_.wait(lock, [&] { return running_ != path || runningGeneration_ != generation; });
  const auto it = held_.find(path);
  if (it == held_.end()) return std::nullopt;
  std::optional<DecodedPicture> result;
  if (it->second.identity == identity) result = std::move(it->second.picture);
  held_.erase(it);
  return result;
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
