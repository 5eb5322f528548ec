/*
 * Launches a program with posix_spawn and leaves a detached thread to wait for its end, so the
 * caller gets the process ID back at once.
 */
#include "host/core/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace host {

int StartProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::string& workFolder) {
  if (program.empty()) return -1;
  std::vector<char*> argv;
  // The pointers borrow from program and args, which stay alive until the spawn call has returned;
  // the casts only satisfy its signature.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (!workFolder.empty() && posix_spawn_file_actions_addchdir_np(&actions, workFolder.c_str()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  pid_t pid = -1;
  int rc = program.find('/') == std::string::npos
               ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
               : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The spawn calls return the error number instead of setting errno.
  if (rc != 0) return -1;

  // Nobody waits for the program; collect its exit status so it leaves no zombie.
  std::thread([pid] {
    int status = 0;
    // A signal can interrupt the wait, which must then be repeated to collect the child.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return static_cast<int>(pid);
}

}  // namespace host
