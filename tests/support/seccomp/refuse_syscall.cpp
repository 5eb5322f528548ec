// refuse_syscall ERROR CALL[,CALL...] PROGRAM ARGS...
// Runs PROGRAM with the named system calls answered by ERROR (EPERM, EACCES
// or ENOSYS), as a container's seccomp profile or a service manager's
// system-call filter answers a call it does not allow. The filter holds for
// every child too. Calls: openat2, renameat2. Before PROGRAM starts, each
// call is made once to see that the filter answers it (exit status 2 when
// it does not), so a test run under it can never pass unfiltered.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
#error "refuse_syscall: no seccomp architecture for this machine"
#endif

struct Call {
  const char* name;
  long number;
};
constexpr Call kCalls[] = {{"openat2", SYS_openat2}, {"renameat2", SYS_renameat2}};

int ErrorNamed(const std::string& name) {
  if (name == "EPERM") return EPERM;
  if (name == "EACCES") return EACCES;
  if (name == "ENOSYS") return ENOSYS;
  return 0;
}

int Usage() {
  std::fprintf(stderr, "usage: refuse_syscall EPERM|EACCES|ENOSYS openat2|renameat2[,...] PROGRAM ARGS...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const int error = ErrorNamed(argv[1]);
  if (!error) return Usage();
  std::vector<long> numbers;
  std::string list = argv[2];
  for (size_t start = 0; start <= list.size();) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    const std::string name = list.substr(start, comma - start);
    start = comma + 1;
    long number = -1;
    for (const Call& c : kCalls)
      if (name == c.name) number = c.number;
    if (number < 0) return Usage();
    numbers.push_back(number);
  }

  // Another architecture's calls (their numbers differ) are let through.
  std::vector<sock_filter> program;
  program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
  program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0));
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  for (long number : numbers) {
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unsigned(number), 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (unsigned(error) & SECCOMP_RET_DATA)));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog prog{};
  prog.len = static_cast<unsigned short>(program.size());
  prog.filter = program.data();
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0) {
    std::perror("refuse_syscall: seccomp");
    return 2;
  }
  // Both calls take pointers first looked at after the filter: null ones
  // are harmless where the filter fails (EFAULT).
  for (long number : numbers) {
    errno = 0;
    if (::syscall(number, -1, nullptr, nullptr, nullptr, 0) != -1 || errno != error) {
      std::fprintf(stderr, "refuse_syscall: call %ld not refused (%s)\n", number, std::strerror(errno));
      return 2;
    }
  }
  ::execvp(argv[3], argv + 3);
  std::perror("refuse_syscall: exec");
  return 127;
}
