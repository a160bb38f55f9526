// workers_test.cpp — the drawing threads: every part of a job runs once, on several threads,
// job after job, woken ahead of a job or not; a job of one part per thread runs each on the same
// thread every time; a part's exception comes back to the caller once the job has ended; one
// thread runs everything on the caller's.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "render/workers.h"

namespace {

TEST(Workers, EveryPartRunsOnceJobAfterJob) {
  for (int threads : {1, 2, 5}) {
    SCOPED_TRACE(threads);
    render::Workers workers(threads);
    EXPECT_EQ(workers.threads(), threads);
    for (std::size_t count : {0u, 1u, 3u, 64u, 500u}) {
      std::vector<std::atomic<int>> runs(count);
      workers.run(count, [&](std::size_t i) { ++runs[i]; });
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << "part " << i << " of " << count;
    }
  }
}

TEST(Workers, PartsRunSideBySideAndOneThreadIsTheCallers) {
  const auto caller = std::this_thread::get_id();
  for (int threads : {1, 4}) {
    render::Workers workers(threads);
    std::mutex lock;
    std::set<std::thread::id> ran_on;
    std::atomic<int> waiting{0};
    workers.run(threads, [&](std::size_t) {
      {
        std::lock_guard hold(lock);
        ran_on.insert(std::this_thread::get_id());
      }
      // Each part waits for the others: only parts running at once get past.
      ++waiting;
      while (threads > 1 && waiting.load() < threads) std::this_thread::yield();
    });
    EXPECT_EQ(static_cast<int>(ran_on.size()), threads);
    if (threads == 1) {
      EXPECT_TRUE(ran_on.count(caller));
    }
  }
}

TEST(Workers, EachThreadRunsItsOwnPartOnceAndKeepsItsIndex) {
  const auto caller = std::this_thread::get_id();
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    render::Workers workers(threads);
    std::vector<std::thread::id> first(static_cast<std::size_t>(threads));
    for (int job = 0; job < 20; ++job) {
      std::vector<std::atomic<int>> runs(static_cast<std::size_t>(threads));
      std::mutex lock;
      std::vector<std::thread::id> on(static_cast<std::size_t>(threads));
      workers.run_each([&](std::size_t t) {
        ++runs[t];
        std::lock_guard hold(lock);
        on[t] = std::this_thread::get_id();
      });
      if (job == 0) first = on;
      for (std::size_t t = 0; t < runs.size(); ++t) {
        ASSERT_EQ(runs[t].load(), 1) << "thread " << t << ", job " << job;
        ASSERT_EQ(on[t], first[t]) << "thread " << t << " moved, job " << job;
      }
      ASSERT_EQ(on[0], caller);
    }
    EXPECT_EQ(std::set<std::thread::id>(first.begin(), first.end()).size(), first.size());
  }
  render::Workers workers(3);
  EXPECT_THROW(workers.run_each([&](std::size_t t) {
                 if (t == 2) throw std::runtime_error("thread 2");
               }),
               std::runtime_error);
}

TEST(Workers, ThreadsWokenAheadOfAJobStillTakeItOnce) {
  render::Workers workers(4);
  for (int round = 0; round < 3; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // long enough for them to sleep
    workers.wake();
    workers.wake();  // a second call finds them awake, or wakes them again: either is harmless
    if (round == 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));  // asleep again
    std::vector<std::atomic<int>> runs(100);
    workers.run(runs.size(), [&](std::size_t i) { ++runs[i]; });
    for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << "part " << i;
  }
}

TEST(Workers, APartsExceptionReachesTheCallerAfterTheJob) {
  render::Workers workers(3);
  std::atomic<int> ran{0};
  EXPECT_THROW(workers.run(40, [&](std::size_t i) {
                 ++ran;
                 if (i == 7) throw std::runtime_error("part 7");
               }),
               std::runtime_error);
  EXPECT_EQ(ran.load(), 40);
  ran = 0;
  workers.run(10, [&](std::size_t) { ++ran; });  // the threads still take work
  EXPECT_EQ(ran.load(), 10);
}

}  // namespace
