// Detached worker threads for start-up work done while the main thread goes on.
#pragma once

#include <chrono>
#include <functional>

namespace host {

// Runs `work` on a detached thread and returns at once; false when no thread
// could be made (`work` then has not run). The thread starts on another
// processor than the calling thread's: a new thread is often put on its
// maker's processor and run there first, holding the maker off for
// milliseconds. Once running it may move to any processor the process may use.
bool StartWorker(std::function<void()> work);

// Waits until every worker started so far, and every worker those start, has
// ended, `limit` at most in all; true when all have. A program ends only
// after this: a worker still ending when the process does races its end.
bool JoinWorkers(std::chrono::milliseconds limit);

}  // namespace host
