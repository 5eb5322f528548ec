#include "host/core/worker.h"

#include <pthread.h>
#include <sched.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace host {
namespace {

struct Job {
  std::function<void()> work;
  cpu_set_t allowed;
  bool placed = false;
};

// Workers not yet joined.
std::mutex gStartedMutex;
std::vector<pthread_t> gStarted;

void* RunJob(void* arg) {
  std::unique_ptr<Job> job(static_cast<Job*>(arg));
  if (job->placed) pthread_setaffinity_np(pthread_self(), sizeof job->allowed, &job->allowed);
  job->work();
  return nullptr;
}

}  // namespace

bool StartWorker(std::function<void()> work) {
  std::unique_ptr<Job> job(new (std::nothrow) Job{std::move(work), {}, false});
  if (!job) return false;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  CPU_ZERO(&job->allowed);
  const int here = sched_getcpu();
  if (here >= 0 && here < CPU_SETSIZE && sched_getaffinity(0, sizeof job->allowed, &job->allowed) == 0 &&
      CPU_ISSET(here, &job->allowed) && CPU_COUNT(&job->allowed) > 1) {
    cpu_set_t elsewhere = job->allowed;
    CPU_CLR(here, &elsewhere);
    job->placed = pthread_attr_setaffinity_np(&attr, sizeof elsewhere, &elsewhere) == 0;
  }
  // Held while the thread is made, so that a join of all cannot miss it.
  std::lock_guard<std::mutex> lock(gStartedMutex);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attr, &RunJob, job.get()) == 0;
  pthread_attr_destroy(&attr);
  if (started) {
    job.release();  // the thread owns it now
    gStarted.push_back(thread);
  }
  return started;
}

bool JoinWorkers(std::chrono::milliseconds limit) {
  timespec until{};
  clock_gettime(CLOCK_REALTIME, &until);
  const long long ns = static_cast<long long>(until.tv_nsec) + static_cast<long long>(limit.count() % 1000) * 1000000;
  until.tv_sec += static_cast<time_t>(limit.count() / 1000 + ns / 1000000000);
  until.tv_nsec = static_cast<long>(ns % 1000000000);
  for (;;) {
    pthread_t thread;
    {
      std::lock_guard<std::mutex> lock(gStartedMutex);
      if (gStarted.empty()) return true;
      // The oldest first: it may still start others, which join the list.
      thread = gStarted.front();
      gStarted.erase(gStarted.begin());
    }
    if (pthread_timedjoin_np(thread, nullptr, &until) != 0) {
      std::lock_guard<std::mutex> lock(gStartedMutex);
      gStarted.insert(gStarted.begin(), thread);  // still running: a later call may join it
      return false;
    }
  }
}

}  // namespace host
