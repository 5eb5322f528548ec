#include "host/core/worker.h"

#include <pthread.h>
#include <sched.h>

#include <memory>
#include <new>

namespace host {
namespace {

struct Job {
  std::function<void()> work;
  cpu_set_t allowed;
  bool placed = false;
};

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
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  CPU_ZERO(&job->allowed);
  const int here = sched_getcpu();
  if (here >= 0 && here < CPU_SETSIZE && sched_getaffinity(0, sizeof job->allowed, &job->allowed) == 0 &&
      CPU_ISSET(here, &job->allowed) && CPU_COUNT(&job->allowed) > 1) {
    cpu_set_t elsewhere = job->allowed;
    CPU_CLR(here, &elsewhere);
    job->placed = pthread_attr_setaffinity_np(&attr, sizeof elsewhere, &elsewhere) == 0;
  }
  pthread_t thread;
  const bool started = pthread_create(&thread, &attr, &RunJob, job.get()) == 0;
  pthread_attr_destroy(&attr);
  if (started) job.release();  // the thread owns it now
  return started;
}

}  // namespace host
