#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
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
// thread would; throws (or gives nothing) when the file cannot be decoded.
// Runs on the queue's thread.
using DecodeFunction = std::function<std::optional<DecodedPicture>(const std::string& path)>;
using IdentityFunction = std::function<std::optional<FileIdentity>(const std::string& path)>;

// What the read-ahead may hold on a machine with this much physical memory:
// a quarter of it, and never more than a quarter of the address space, which
// in the 32-bit build the window's own pictures need.
std::size_t PrefetchMemoryLimit(std::uint64_t physicalBytes);

// PrefetchMemoryLimit of this machine.
std::size_t DefaultPrefetchMemoryLimit();

// Holds at most two pictures decoded ahead, keyed by path and file identity.
// Every Request starts a new generation: work asked for by an older one and
// not asked for again is dropped, before it starts if it has not started, or
// when it finishes if it has.  Thread-safe: the window's thread requests and
// takes, the queue's thread delivers.
class PrefetchCache {
 public:
  static constexpr std::size_t kMaxPictures = 2;

  PrefetchCache(JobQueue& queue, DecodeFunction decode, IdentityFunction identity, std::size_t memoryLimit);
  PrefetchCache(const PrefetchCache&) = delete;
  PrefetchCache& operator=(const PrefetchCache&) = delete;

  // Wants these paths decoded, most wanted first (only the first kMaxPictures
  // count).  Held pictures not among them are freed; paths neither held nor
  // being decoded are submitted.
  void Request(const std::vector<std::string>& paths);

  // Forgets every picture and all work under way (a new folder or picture).
  void Drop();

  // The picture decoded for path when it was decoded from a file of this
  // identity; it leaves the cache.  When path is being decoded right now for
  // the current generation, waits for that decode rather than starting a
  // second one.  Nothing when path is not held or the file has changed since
  // (that picture is freed: it must be decoded afresh).
  std::optional<DecodedPicture> Take(const std::string& path, const FileIdentity& identity);

  std::uint64_t Generation() const;
  // Paths held, in no particular order, and the pixel bytes they hold.
  std::vector<std::string> HeldPaths() const;
  std::size_t HeldBytes() const;

 private:
  struct Entry {
    FileIdentity identity;
    DecodedPicture picture;
  };

  void RunJob(const std::string& path, std::uint64_t generation);
  std::size_t HeldBytesLocked() const;

  JobQueue& queue_;
  DecodeFunction decode_;
  IdentityFunction identity_;
  const std::size_t memoryLimit_;

  mutable std::mutex mutex_;
  std::condition_variable finished_;
  std::uint64_t generation_ = 0;
  std::vector<std::string> wanted_;
  std::map<std::string, Entry> held_;
  // The decode running on the queue's thread, and the generation that wants
  // its result (moved on by a Request that still wants the same path).
  std::optional<std::string> running_;
  std::uint64_t runningGeneration_ = 0;
};

}  // namespace morlinde::slideshow
