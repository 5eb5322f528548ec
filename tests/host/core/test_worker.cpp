#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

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

}  // namespace
