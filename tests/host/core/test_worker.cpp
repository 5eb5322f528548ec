#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "host/core/worker.h"

namespace {

struct Seen {
  std::thread::id thread;
  cpu_set_t allowed;
};

// Starts a worker from the calling thread; what the worker saw of itself.
Seen RunWorker() {
  auto seen = std::make_shared<std::promise<Seen>>();
  std::future<Seen> result = seen->get_future();
  EXPECT_TRUE(host::StartWorker([seen] {
    Seen s{std::this_thread::get_id(), {}};
    pthread_getaffinity_np(pthread_self(), sizeof s.allowed, &s.allowed);
    seen->set_value(s);
  }));
  EXPECT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  return result.get();
}

// The worker runs apart from its maker and, once running, may use every
// processor its maker may: also when the maker is held to one processor,
// which leaves no other to start the worker on.
TEST(Worker, RunsApartAndMayUseWhatItsMakerMay) {
  for (const bool pinned : {false, true}) {
    std::thread maker([pinned] {
      if (pinned) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
      }
      cpu_set_t mine;
      ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof mine, &mine), 0);
      const Seen s = RunWorker();
      EXPECT_NE(s.thread, std::this_thread::get_id());
      EXPECT_TRUE(CPU_EQUAL(&s.allowed, &mine)) << "pinned " << pinned;
    });
    maker.join();
  }
}

// A join of all waits for workers started by workers too, and gives up at
// its limit while one still runs; a later join then finds it.
TEST(Worker, JoinWaitsForWorkersTheyStartAndGivesUpAtItsLimit) {
  ASSERT_TRUE(host::JoinWorkers(std::chrono::seconds(10)));  // none left from other tests
  static std::atomic<int> ended{0};
  ended = 0;
  ASSERT_TRUE(host::StartWorker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    host::StartWorker([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ++ended;
    });
    ++ended;
  }));
  EXPECT_TRUE(host::JoinWorkers(std::chrono::seconds(10)));
  EXPECT_EQ(ended.load(), 2);

  static std::promise<void> release;
  release = std::promise<void>();
  std::shared_future<void> go = release.get_future().share();
  ASSERT_TRUE(host::StartWorker([go] { go.wait(); }));
  EXPECT_FALSE(host::JoinWorkers(std::chrono::milliseconds(50)));
  release.set_value();
  EXPECT_TRUE(host::JoinWorkers(std::chrono::seconds(10)));
}

}  // namespace
