#include "main/process/core_dumps.hpp"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace kestrel::main {
namespace {

// The "Max core file size" row of /proc/self/limits, its blanks squeezed: "<soft> <hard> bytes".
std::string core_limit_row() {
  std::ifstream limits("/proc/self/limits");
  for (std::string line; std::getline(limits, line);) {
    if (!line.starts_with("Max core file size")) continue;
    std::string squeezed;
    for (char c : line.substr(std::string_view("Max core file size").size())) {
      if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed.push_back(c);
    }
    while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
    return squeezed;
  }
  return "no row";
}

// Whom /proc says owns this process's files: its own user while it is dumpable, root once not.
uid_t proc_owner() {
  struct stat status {};
  return ::stat("/proc/self/status", &status) == 0 ? status.st_uid : static_cast<uid_t>(-1);
}

// What the child saw, one finding a line; empty when all held. Run in a child, since the
// process stays non-dumpable and without cores for the rest of its life.
std::string check_in_child() {
  std::string found;
  // Cores allowed first, as far as this process may: where the hard limit is 0 already, only
  // the flag can be seen to change.
  rlimit some{1 << 20, 1 << 20};
  if (::setrlimit(RLIMIT_CORE, &some) != 0 && ::getrlimit(RLIMIT_CORE, &some) == 0) {
    some.rlim_cur = some.rlim_max;
    ::setrlimit(RLIMIT_CORE, &some);
  }
  // Root owns every process's /proc files, so the owner tells dumpable apart only for another
  // user; leaving root resets the flag, which is set again before the call.
  if (::geteuid() == 0 && ::seteuid(65534) != 0) return "cannot leave root\n";
  ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
  if (some.rlim_max != 0 && core_limit_row() == "0 0 bytes") found += "before: cores are off already\n";
  if (proc_owner() != ::geteuid()) found += "before: /proc not owned by the process's user\n";

  if (Status guarded = forbid_core_dumps(); !guarded) return guarded.error().chain() + "\n";
  if (core_limit_row() != "0 0 bytes") found += "after: core limit " + core_limit_row() + "\n";
  if (proc_owner() != 0) found += "after: /proc still owned by the process's user: dumpable\n";
  if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) found += "after: the kernel says dumpable\n";
  return found;
}

TEST(CoreDumps, TheProcessIsNonDumpableWithNoCoreLimit) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    const std::string found = check_in_child();
    [[maybe_unused]] auto written = ::write(pipe_fds[1], found.data(), found.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string found;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) found.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(found, "");
}

}  // namespace
}  // namespace kestrel::main
