// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "file_identity.h"
#include "job_queue.h"
#include "picture_stats.h"
#include "raster24.h"

namespace morlinde::slideshow {

// A picture decoded ahead of the step that will show it.
struct DecodedPicture {
  Raster24 raster;
  PictureStats stats;
};

// Decodes one file with its statistics, exactly as a load on the window's
// thread would; throws (or gives nothing) when the file cannot be decoded,
// and may throw soon after stop is requested.  Runs on the queue's thread.
using DecodeFunction = std::function<std::optional<DecodedPicture>(const std::string& path, std::stop_token stop)>;
using IdentityFunction = std::function<std::optional<FileIdentity>(const std::string& path)>;
// Told on the queue's thread, outside the cache's lock, that a decode still
// wanted when it ended has ended: its picture is held, or it failed.
using FinishedFunction = std::function<void(const std::string& path)>;

// What the read-ahead may hold on a machine with this much physical memory:
// a quarter of it, and never more than a quarter of the address space, which
// in the 32-bit build the window's own pictures need.
std::size_t PrefetchMemoryLimit(std::uint64_t physicalBytes);

// PrefetchMemoryLimit of this machine.
std::size_t DefaultPrefetchMemoryLimit();

// Holds pictures decoded ahead, keyed by path and file identity: at most
// two neighbours of the picture shown, and the picture a step has landed on
// and waits for.  Every Request starts a new generation: work asked for by
// an older one and not asked for again is dropped, before it starts if it
// has not started, as soon as the decoder can stop if it is under way, and
// when it finishes otherwise.  Thread-safe: the window's thread requests and
// takes, the queue's threads deliver.
class PrefetchCache {
 public:
  static constexpr std::size_t kMaxNeighbours = 2;

  PrefetchCache(JobQueue& queue, DecodeFunction decode, IdentityFunction identity, std::size_t memoryLimit,
                FinishedFunction finished = {});
  PrefetchCache(const PrefetchCache&) = delete;
  PrefetchCache& operator=(const PrefetchCache&) = delete;

  // Wants these neighbours decoded, most wanted first (only the first
  // kMaxNeighbours count).  Held pictures not among them are freed; paths
  // neither held nor being decoded are submitted.
  void Request(const std::vector<std::string>& neighbours);
  // The same, with landing wanted before them all: a step has landed on it.
  void Request(const std::string& landing, const std::vector<std::string>& neighbours);

  // Forgets every picture and all work under way (a new folder or picture).
  void Drop();

  // The picture decoded for path when it was decoded from a file of this
  // identity; it leaves the cache.  When path is being decoded right now for
  // the current generation, waits for that decode rather than starting a
  // second one.  Nothing when path is not held or the file has changed since
  // (that picture is freed: it must be decoded afresh).
  std::optional<DecodedPicture> Take(const std::string& path, const FileIdentity& identity);

  bool Holds(const std::string& path) const;
  std::uint64_t Generation() const;
  // Paths held, in no particular order, and the pixel bytes they hold.
  std::vector<std::string> HeldPaths() const;
  std::size_t HeldBytes() const;

 private:
  struct Entry {
    FileIdentity identity;
    DecodedPicture picture;
  };
  // A decode on one of the queue's threads, and the generation that wants
  // its result (moved on by a Request that still wants the same path).
  struct Running {
    std::string path;
    std::uint64_t generation;
    std::stop_source stop;
  };

  void RequestWanted(std::vector<std::string> wanted);
  void RunJob(const std::string& path, std::uint64_t generation);
  bool Wanted(const std::string& path) const;
  bool RunningForNow(const std::string& path) const;
  void StopAllLocked();
  std::size_t HeldBytesLocked() const;

  JobQueue& queue_;
  DecodeFunction decode_;
  IdentityFunction identity_;
  const std::size_t memoryLimit_;
  FinishedFunction finished_;

  mutable std::mutex mutex_;
  std::condition_variable ended_;
  std::uint64_t generation_ = 0;
  std::vector<std::string> wanted_;
  std::map<std::string, Entry> held_;
  std::list<Running> running_;
};

}  // namespace morlinde::slideshow
