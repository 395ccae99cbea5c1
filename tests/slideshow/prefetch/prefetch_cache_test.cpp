// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefetch_cache.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>

#include "fake_job_queue.h"

namespace morlinde::slideshow {
namespace {

// A picture whose bytes and statistics say which file gave it.
DecodedPicture PictureOf(const std::string& path, int width, int height) {
  DecodedPicture picture;
  picture.raster.SetSize(width, height);
  const std::size_t seed = std::hash<std::string>{}(path);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = picture.raster.ScanLine(y);
    // The factors make neighbouring bytes and rows differ, so a shifted or swapped row shows up in
    // SamePicture. The sum is cut to its low byte: with a seed of 250, x = 1 and y = 0 give 257,
    // stored as 1.
    for (int x = 0; x < width * 3; ++x) row[x] = static_cast<std::uint8_t>(seed + 7 * x + 13 * y);
  }
  picture.stats.AveY = static_cast<double>(seed % 1000);
  picture.stats.SigmaV = path.size();
  return picture;
}

bool SamePicture(const DecodedPicture& a, const DecodedPicture& b) {
  // Sizes are compared first, since the loop below reads both rasters with the width and height of
  // a.
  if (a.raster.Width() != b.raster.Width() || a.raster.Height() != b.raster.Height()) return false;
  for (int y = 0; y < a.raster.Height(); ++y) {
    // Only the Width() * 3 pixel bytes of a row count; padding after them may differ.
    if (!std::equal(a.raster.ScanLine(y), a.raster.ScanLine(y) + a.raster.Width() * 3, b.raster.ScanLine(y))) {
      return false;
    }
  }
  return a.stats.AveY == b.stats.AveY && a.stats.SigmaV == b.stats.SigmaV;
}

// A scripted folder: every file has an identity the test can change, even
// in the middle of its decode, and decoding counts its calls.
struct ScriptedFiles {
  std::map<std::string, FileIdentity> files;
  std::set<std::string> broken;
  std::map<std::string, int> decodes;
  std::map<std::string, int> stopped;
  std::function<void(const std::string&)> duringDecode;
  int width = 4;
  int height = 3;

  void Add(const std::string& path) {
    // The right side is evaluated before files[path] inserts the entry, so the first file gets
    // 100, the next 101 and so on, and no two files of the fixture share that number.
    files[path] = FileIdentity{1, files.size() + 100, 4000, 1'700'000'000'000'000'000};
  }
  // One nanosecond is the smallest change the field can show, and it must be enough to make a held
  // picture stale.
  void Touch(const std::string& path) { files[path].mtimeNs += 1; }

  std::optional<FileIdentity> Identity(const std::string& path) const {
    const auto it = files.find(path);
    // A path without an entry plays a file that is gone.
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  std::optional<DecodedPicture> Decode(const std::string& path, const std::stop_token& stop) {
    // Counted before anything below can throw, so the number covers stopped and failed decodes as
    // well as finished ones.
    ++decodes[path];
    // The hook runs inside the decode and may call Request or Drop on the cache. It comes before
    // the stop check, so a stop it causes is noticed in this same call.
    if (duringDecode) duringDecode(path);
    // What a decoder does when it hears the stop between its rows.
    if (stop.stop_requested()) {
      ++stopped[path];
      throw std::runtime_error("abandoned " + path);
    }
    if (broken.contains(path)) throw std::runtime_error("cannot decode " + path);
    return PictureOf(path, width, height);
  }
};

// The members are public because the rows of PrefetchColdTest are free functions that are handed
// the fixture and call Make or reach its cache.
class PrefetchCacheTest : public ::testing::Test {
 public:
  void SetUp() override {
    for (const char* path : {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg"}) files.Add(path);
  }
  // Calling it again destroys the earlier cache and builds a new one on the same queue and files.
  // The default bound of 1 GiB is far beyond a few pictures of 4 by 3 pixels, so only tests that
  // pass a limit meet it.
  void Make(std::size_t limit = std::size_t{1} << 30) {
    cache.emplace(
        queue, [this](const std::string& p, std::stop_token stop) { return files.Decode(p, stop); },
        [this](const std::string& p) { return files.Identity(p); }, limit,
        [this](const std::string& p) { finished.push_back(p); });
  }
  // Asks with the identity the file has at this moment, as a step to it would. The path must be in
  // files, because the optional is dereferenced unchecked.
  std::optional<DecodedPicture> TakeNow(const std::string& path) { return cache->Take(path, *files.Identity(path)); }
  // Returned as a set, so tests compare what is held and not the order in which the cache lists
  // it.
  std::set<std::string> Held() const {
    const std::vector<std::string> held = cache->HeldPaths();
    return {held.begin(), held.end()};
  }

  ScriptedFiles files;
  std::vector<std::string> finished;
  fakes::FakeJobQueue queue;
  // Declared last and so destroyed first, while the queue, the files and the finished list that
  // its callbacks use still exist.
  std::optional<PrefetchCache> cache;
};

TEST_F(PrefetchCacheTest, HitGivesTheDecodedPictureOnceAndOthersStay) {
  Make();
  cache->Request({"/p/b.jpg", "/p/d.jpg"});
  queue.RunAll();
  ASSERT_EQ(Held(), (std::set<std::string>{"/p/b.jpg", "/p/d.jpg"}));

  const std::optional<DecodedPicture> taken = TakeNow("/p/b.jpg");
  ASSERT_TRUE(taken.has_value());
  // PictureOf depends only on path and size, so calling it again gives the expected picture.
  EXPECT_TRUE(SamePicture(*taken, PictureOf("/p/b.jpg", files.width, files.height)));
  EXPECT_FALSE(TakeNow("/p/b.jpg").has_value()) << "a picture is handed out once";
  EXPECT_EQ(Held(), std::set<std::string>{"/p/d.jpg"});
  EXPECT_FALSE(TakeNow("/p/c.jpg").has_value()) << "never asked for";
}

TEST_F(PrefetchCacheTest, JobsFinishingInAnyOrderAreAllKept) {
  Make();
  cache->Request({"/p/b.jpg", "/p/d.jpg"});
  // b was asked for first but finishes last here.
  queue.RunAllNewestFirst();
  EXPECT_EQ(Held(), (std::set<std::string>{"/p/b.jpg", "/p/d.jpg"}));
}

// Ways a prefetched picture must not be shown: each row sets something up
// between the request and the take of /p/b.jpg, which must then come back
// empty and leave nothing behind for that path.
struct ColdRow {
  const char* name;
  // Runs while the job for b is still waiting. A row that needs the picture held first has to run
  // the queue itself.
  std::function<void(PrefetchCacheTest&, ScriptedFiles&, fakes::FakeJobQueue&, PrefetchCache&)> between;
};

void PrintTo(const ColdRow& row, std::ostream* os) { *os << row.name; }

class PrefetchColdTest : public PrefetchCacheTest, public ::testing::WithParamInterface<ColdRow> {};

TEST_P(PrefetchColdTest, StepDecodesCold) {
  Make();
  cache->Request({"/p/b.jpg"});
  GetParam().between(*this, files, queue, *cache);
  // Runs what the row left waiting; after a row that emptied the queue itself this does nothing.
  queue.RunAll();
  EXPECT_FALSE(TakeNow("/p/b.jpg").has_value());
  EXPECT_FALSE(Held().contains("/p/b.jpg"));
}

INSTANTIATE_TEST_SUITE_P(Rows, PrefetchColdTest,
                         ::testing::ValuesIn(std::vector<ColdRow>{
                             {"FileRewrittenAfterDecode",
                              [](PrefetchCacheTest&, ScriptedFiles& f, fakes::FakeJobQueue& q, PrefetchCache&) {
                                // The decode has to finish first, so that the picture is held
                                // under the identity the file had before the change.
                                q.RunAll();
                                f.Touch("/p/b.jpg");
                              }},
                             {"FileReplacedByAnotherInode",
                              [](PrefetchCacheTest&, ScriptedFiles& f, fakes::FakeJobQueue& q, PrefetchCache&) {
                                q.RunAll();
                                // Size and modification time stay equal, so the inode alone has to
                                // give the replacement away.
                                f.files["/p/b.jpg"].inode += 50;
                              }},
                             {"FileRewrittenDuringDecode",
                              [](PrefetchCacheTest&, ScriptedFiles& f, fakes::FakeJobQueue&, PrefetchCache&) {
                                // The size goes from 4000 to 4001 while the decode runs, so the
                                // identity from before the decode no longer fits the file when the
                                // picture is taken.
                                f.duringDecode = [&f](const std::string& p) { f.files[p].size += 1; };
                              }},
                             {"DecodeFails", [](PrefetchCacheTest&, ScriptedFiles& f, fakes::FakeJobQueue&,
                                                PrefetchCache&) { f.broken.insert("/p/b.jpg"); }},
                             {"NewerRequestWithoutIt", [](PrefetchCacheTest&, ScriptedFiles&, fakes::FakeJobQueue&,
                                                          PrefetchCache& c) { c.Request({"/p/c.jpg"}); }},
                             {"DroppedForANewPicture", [](PrefetchCacheTest&, ScriptedFiles&, fakes::FakeJobQueue&,
                                                          PrefetchCache& c) { c.Drop(); }},
                             {"DroppedAfterItWasHeld",
                              [](PrefetchCacheTest&, ScriptedFiles&, fakes::FakeJobQueue& q, PrefetchCache& c) {
                                q.RunAll();
                                c.Drop();
                              }},
                             {"MemoryBoundBelowOnePicture",
                              [](PrefetchCacheTest& t, ScriptedFiles&, fakes::FakeJobQueue& q, PrefetchCache&) {
                                // Jobs of the first cache are removed before Make replaces it, so
                                // none of them runs after its cache is gone.
                                q.jobs.clear();
                                // One byte less than three rows of four pixels, the size of a
                                // single scripted picture. The 4 and the 3 must follow width and
                                // height in ScriptedFiles.
                                t.Make(Raster24::StrideFor(4) * 3 - 1);
                                t.cache->Request({"/p/b.jpg"});
                              }},
                         }),
                         [](const ::testing::TestParamInfo<ColdRow>& info) { return std::string(info.param.name); });

TEST_F(PrefetchCacheTest, FileGoneWhenDecodeStartsIsNotDecoded) {
  Make();
  cache->Request({"/p/b.jpg"});
  // Kept so that the same identity can be put back before the take: TakeNow needs an entry, and an
  // equal identity leaves the missing decode as the only reason for an empty result.
  const FileIdentity kept = files.files["/p/b.jpg"];
  files.files.erase("/p/b.jpg");
  queue.RunAll();
  files.files["/p/b.jpg"] = kept;
  EXPECT_EQ(files.decodes["/p/b.jpg"], 0);
  EXPECT_FALSE(TakeNow("/p/b.jpg").has_value());
}

TEST_F(PrefetchCacheTest, ObsoleteJobEndsBeforeDecoding) {
  Make();
  cache->Request({"/p/b.jpg", "/p/a.jpg"});
  const std::uint64_t first = cache->Generation();
  cache->Request({"/p/c.jpg", "/p/b.jpg"});
  EXPECT_GT(cache->Generation(), first);
  // The jobs of the first request are still queued, so they run here too, and the one for a has to
  // end without decoding.
  queue.RunAll();
  EXPECT_EQ(files.decodes["/p/a.jpg"], 0) << "no longer wanted";
  EXPECT_EQ(files.decodes["/p/b.jpg"], 1) << "wanted by both: decoded once";
  EXPECT_EQ(Held(), (std::set<std::string>{"/p/b.jpg", "/p/c.jpg"}));
}

TEST_F(PrefetchCacheTest, FinishedResultOfAnOlderGenerationIsThrownAway) {
  Make();
  cache->Request({"/p/b.jpg"});
  // The user steps elsewhere while b is being decoded.
  files.duringDecode = [this](const std::string& p) {
    if (p == "/p/b.jpg") cache->Request({"/p/d.jpg"});
  };
  // Runs only the job for b. The hook submits d from inside it, and that job stays in the queue
  // until RunAll.
  queue.RunAt(0);
  files.duringDecode = nullptr;
  EXPECT_TRUE(Held().empty());
  queue.RunAll();
  EXPECT_EQ(Held(), std::set<std::string>{"/p/d.jpg"});
}

TEST_F(PrefetchCacheTest, DecodeUnderWayIsAdoptedByANewerRequestThatStillWantsIt) {
  Make();
  cache->Request({"/p/b.jpg"});
  files.duringDecode = [this](const std::string& p) {
    // The new request names b second, behind c, yet the decode of b already running has to serve
    // it.
    if (p == "/p/b.jpg") cache->Request({"/p/c.jpg", "/p/b.jpg"});
  };
  queue.RunAt(0);
  files.duringDecode = nullptr;
  EXPECT_EQ(Held(), std::set<std::string>{"/p/b.jpg"});
  ASSERT_EQ(queue.Pending(), 1u) << "only c is submitted; b is not decoded twice";
  queue.RunAll();
  EXPECT_EQ(files.decodes["/p/b.jpg"], 1);
  EXPECT_EQ(Held(), (std::set<std::string>{"/p/b.jpg", "/p/c.jpg"}));
}

TEST_F(PrefetchCacheTest, HeldPictureStillWantedIsNeitherFreedNorDecodedAgain) {
  Make();
  cache->Request({"/p/b.jpg", "/p/a.jpg"});
  queue.RunAll();
  cache->Request({"/p/c.jpg", "/p/b.jpg"});
  // Checked before any new job has run, so it is the request itself that frees a, not the arrival
  // of c.
  EXPECT_EQ(Held(), std::set<std::string>{"/p/b.jpg"}) << "a is freed at once";
  queue.RunAll();
  EXPECT_EQ(files.decodes["/p/b.jpg"], 1);
  EXPECT_EQ(Held(), (std::set<std::string>{"/p/b.jpg", "/p/c.jpg"}));
}

TEST_F(PrefetchCacheTest, AtMostTwoPicturesAreAskedFor) {
  Make();
  cache->Request({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg"});
  EXPECT_EQ(queue.Pending(), 2u);
  queue.RunAll();
  EXPECT_EQ(Held(), (std::set<std::string>{"/p/a.jpg", "/p/b.jpg"}));
}

TEST_F(PrefetchCacheTest, MemoryBoundKeepsWhatFits) {
  // One byte short of two pictures: with P bytes each, the bound is 2P - 1, so the first P fit and
  // a total of 2P does not.
  const std::size_t onePicture = Raster24::StrideFor(files.width) * static_cast<std::size_t>(files.height);
  Make(onePicture * 2 - 1);
  cache->Request({"/p/b.jpg", "/p/a.jpg"});
  queue.RunAll();
  EXPECT_EQ(Held(), std::set<std::string>{"/p/b.jpg"}) << "the first to finish fits, the second would pass the bound";
  EXPECT_LE(cache->HeldBytes(), onePicture * 2 - 1);
}

// A step lands on c while the user flips forward: c comes first, then the
// two beyond it, and only the landing and the neighbours are held.
TEST_F(PrefetchCacheTest, LandingComesBeforeTwoNeighboursAndIsTold) {
  files.Add("/p/e.jpg");
  Make();
  // Four paths go in and three jobs come out: the landing c and the first two neighbours. The
  // third neighbour, a, is cut off and never decoded.
  cache->Request("/p/c.jpg", {"/p/d.jpg", "/p/e.jpg", "/p/a.jpg"});
  ASSERT_EQ(queue.Pending(), 3u);
  queue.RunAt(0);
  EXPECT_EQ(finished, std::vector<std::string>{"/p/c.jpg"}) << "the landing is decoded first and told";
  queue.RunAll();
  EXPECT_EQ(Held(), (std::set<std::string>{"/p/c.jpg", "/p/d.jpg", "/p/e.jpg"}));
  EXPECT_EQ(files.decodes["/p/a.jpg"], 0);
  EXPECT_TRUE(TakeNow("/p/c.jpg").has_value());
}

// Quick clicks: each lands further on while the decode of the picture the
// last one landed on is under way.  That decode is told to stop, its result
// is not kept and nobody is told of it; the newest landing is.
TEST_F(PrefetchCacheTest, NewerLandingStopsTheDecodeItMadeObsolete) {
  Make();
  cache->Request("/p/b.jpg", {"/p/c.jpg"});
  files.duringDecode = [this](const std::string& p) {
    // The new landing leaves b out altogether, so the running decode has no one left to serve and
    // is told to stop.
    if (p == "/p/b.jpg") cache->Request("/p/c.jpg", {"/p/d.jpg"});
  };
  queue.RunAt(0);  // b, overtaken by the click that lands on c
  files.duringDecode = nullptr;
  EXPECT_EQ(files.stopped["/p/b.jpg"], 1);
  EXPECT_TRUE(finished.empty());
  EXPECT_TRUE(Held().empty());
  queue.RunAll();
  EXPECT_EQ(files.decodes["/p/c.jpg"], 1) << "the job of the older click for c ends unstarted";
  // Neighbours are told as well as the landing, in the order they finish; b, which was stopped,
  // does not appear.
  EXPECT_EQ(finished, (std::vector<std::string>{"/p/c.jpg", "/p/d.jpg"}));
  EXPECT_EQ(Held(), (std::set<std::string>{"/p/c.jpg", "/p/d.jpg"}));
}

TEST_F(PrefetchCacheTest, NeighbourUnderWayIsAdoptedAsTheLanding) {
  Make();
  cache->Request({"/p/b.jpg", "/p/d.jpg"});
  files.duringDecode = [this](const std::string& p) {
    // The same path moves from neighbour to landing while it is being decoded. Stopping it and
    // starting over would show up as a stop here and as a second decode below.
    if (p == "/p/b.jpg") cache->Request("/p/b.jpg", {"/p/c.jpg"});
  };
  queue.RunAt(0);
  files.duringDecode = nullptr;
  EXPECT_EQ(files.stopped["/p/b.jpg"], 0);
  // b is told once, by the decode that began when it was only a neighbour.
  EXPECT_EQ(finished, std::vector<std::string>{"/p/b.jpg"});
  queue.RunAll();
  EXPECT_EQ(files.decodes["/p/b.jpg"], 1);
  EXPECT_EQ(files.decodes["/p/d.jpg"], 0) << "no longer wanted";
  EXPECT_EQ(Held(), (std::set<std::string>{"/p/b.jpg", "/p/c.jpg"}));
}

TEST_F(PrefetchCacheTest, DropStopsTheDecodeUnderWay) {
  Make();
  // With no neighbours there is a single job, so the hook need not look at its path.
  cache->Request("/p/b.jpg", {});
  files.duringDecode = [this](const std::string&) { cache->Drop(); };
  queue.RunAll();
  EXPECT_EQ(files.stopped["/p/b.jpg"], 1);
  EXPECT_TRUE(finished.empty());
  EXPECT_TRUE(Held().empty());
}

TEST(PrefetchMemoryLimit, IsAQuarterOfPhysicalMemoryWithinAQuarterOfTheAddressSpace) {
  constexpr std::uint64_t GiB = std::uint64_t{1} << 30;
  constexpr bool wide = sizeof(std::size_t) == 8;
  // A quarter of the address space, the most the read-ahead may ever hold.
  constexpr std::uint64_t cap = wide ? (std::uint64_t{1} << 62) - 1 : GiB - 1;
  // The largest 64-bit value divided by four is 2^62 - 1, exactly the wide cap. With a 32-bit
  // size_t, a quarter of 24 GiB would be 6 GiB and wrap to 2 GiB if it were not capped first.
  const struct {
    std::uint64_t physical;
    std::uint64_t limit;
  } cases[] = {
      {0, 0},
      {2 * GiB, GiB / 2},
      {4 * GiB - 4, GiB - 1},
      // Past 4 GiB the quarter no longer fits a 32-bit size_t; it must not
      // wrap to a small number or to nothing.
      {4 * GiB, wide ? GiB : cap},
      {24 * GiB, wide ? 6 * GiB : cap},
      {~std::uint64_t{0}, cap},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrefetchMemoryLimit(c.physical), c.limit) << c.physical << " bytes of memory";
  }
}

TEST(PrefetchMemoryLimit, DefaultIsThatOfThisMachine) {
  // Each factor is widened before the multiplication, so the product cannot overflow where long
  // has 32 bits.
  const std::uint64_t physical =
      static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  EXPECT_GT(DefaultPrefetchMemoryLimit(), 0u);
  EXPECT_EQ(DefaultPrefetchMemoryLimit(), PrefetchMemoryLimit(physical));
}

// The real worker: a step that lands on the picture being decoded waits for
// that decode instead of starting its own.
TEST(PrefetchWorker, TakeWaitsForTheDecodeUnderWay) {
  // The two promises steer the decode from outside: started tells that it is under way, release
  // lets it finish.
  std::promise<void> started;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> decodes{0};
  // The file keeps this identity throughout, so Take has no reason to refuse the picture as stale.
  const FileIdentity id{1, 2, 3, 4};
  WorkerQueue worker;
  PrefetchCache cache(
      worker,
      [&](const std::string& p, std::stop_token) -> std::optional<DecodedPicture> {
        ++decodes;
        // A promise can be set only once, so a second decode would throw here, after having raised
        // the count.
        started.set_value();
        released.wait();
        return PictureOf(p, 5, 2);
      },
      [&](const std::string&) { return std::optional<FileIdentity>(id); }, std::size_t{1} << 20);
  cache.Request({"/p/b.jpg"});
  started.get_future().wait();
  // Take gets a thread of its own, because it may block until the decode ends and this thread has
  // to allow that. Whether Take or the release comes first is left open; both orders must give the
  // picture from one decode.
  std::future<std::optional<DecodedPicture>> taken =
      std::async(std::launch::async, [&] { return cache.Take("/p/b.jpg", id); });
  release.set_value();
  const std::optional<DecodedPicture> picture = taken.get();
  ASSERT_TRUE(picture.has_value());
  EXPECT_TRUE(SamePicture(*picture, PictureOf("/p/b.jpg", 5, 2)));
  EXPECT_EQ(decodes.load(), 1);
}

// Two workers decode two pictures at once: each job waits for the other to
// have started, which one worker would never see.
TEST(PrefetchWorker, TwoWorkersRunTwoJobsAtOnce) {
  std::promise<void> firstStarted;
  std::promise<void> secondStarted;
  std::shared_future<void> first = firstStarted.get_future().share();
  std::shared_future<void> second = secondStarted.get_future().share();
  std::atomic<int> sawTheOther{0};
  // Keeps the block open until both jobs have ended, so the count does not depend on what the
  // queue does with unfinished jobs when it is destroyed.
  std::latch ended(2);
  {
    WorkerQueue workers(2);
    // Bounded waits: with one worker the first job would wait for ever.
    workers.Submit([&] {
      firstStarted.set_value();
      if (second.wait_for(std::chrono::seconds(20)) == std::future_status::ready) ++sawTheOther;
      ended.count_down();
    });
    workers.Submit([&] {
      secondStarted.set_value();
      if (first.wait_for(std::chrono::seconds(20)) == std::future_status::ready) ++sawTheOther;
      ended.count_down();
    });
    ended.wait();
  }
  // With one worker the first job would give up after 20 seconds uncounted, and the second would
  // then find the first long started: the count would be 1, and the test would fail instead of
  // hanging.
  EXPECT_EQ(sawTheOther.load(), 2);
}

TEST(PrefetchWorker, RunsJobsInTheOrderSubmitted) {
  std::vector<int> order;
  // Declared outside the block, like order, so that both outlive the worker: the last job may
  // still be returning from set_value when the wait below ends.
  std::promise<void> done;
  {
    WorkerQueue worker;
    for (int i = 0; i < 5; ++i) worker.Submit([&order, i] { order.push_back(i); });
    worker.Submit([&done] { done.set_value(); });
    // The vector has no lock. Waiting for the job submitted last puts the pushes made before it
    // ahead of the comparison below.
    done.get_future().wait();
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace morlinde::slideshow
