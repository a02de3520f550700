#include "platform/image/tmux.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <thread>

extern char** environ;

namespace kestrel::image {
namespace {

std::optional<std::string> read_environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// Owns the spawn attributes so every early return releases them.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  bool prepare() {
    for (int fd : {0, 1, 2}) {
      const int mode = fd == 0 ? O_RDONLY : O_WRONLY;
      if (posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", mode, 0) != 0) return false;
    }
    // The child starts with no blocked signals and default handling of the usual ones,
    // whatever the terminal layer has set up for itself.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, signal);
    return posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
           posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
           posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
  }
};

// The process's environment less the variables that carry a secret: a token given in the
// environment is this program's alone, never a child's.
std::vector<char*> child_environment() {
  static constexpr std::string_view secret_prefixes[] = {"DISCORD_TOKEN="};
  std::vector<char*> out;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    if (std::none_of(std::begin(secret_prefixes), std::end(secret_prefixes),
                     [&](std::string_view prefix) { return text.starts_with(prefix); }))
      out.push_back(*entry);
  }
  out.push_back(nullptr);
  return out;
}

}  // namespace

void run_quietly_and_wait(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  if (argv.empty()) return;
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  SpawnSetup setup;
  if (!setup.prepare()) return;
  pid_t pid = 0;
  std::vector<char*> environment = child_environment();
  if (posix_spawnp(&pid, args[0], &setup.actions, &setup.attributes, args.data(), environment.data()) != 0) return;
  // Polled rather than waited for with a timer: the child may not outlive `limit`, and a
  // SIGCHLD handler would be process-wide.
  constexpr std::chrono::milliseconds poll{5};
  int status = 0;
  for (auto waited = std::chrono::milliseconds{0};; waited += poll) {
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) return;
    if (waited >= limit) break;
    std::this_thread::sleep_for(poll);
  }
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

namespace {

// On the caller's thread, waited for: graphics sent before tmux has taken the setting would be
// dropped, and the terminal, told once, would never show them. It runs once per process and
// ends within `start_limit`.
void run_now(const std::vector<std::string>& argv) { run_quietly_and_wait(argv, start_limit); }

}  // namespace

const ProcessHost& system_host() {
  static const ProcessHost host{read_environment, run_now};
  return host;
}

bool inside_tmux(const ProcessHost& host) {
  const auto term = host.read_env("TERM");
  if (term && term->starts_with("tmux")) return true;
  const auto program = host.read_env("TERM_PROGRAM");
  return program && *program == "tmux";
}

bool prepare_tmux_passthrough(const ProcessHost& host) {
  if (!inside_tmux(host)) return false;
  static const std::vector<std::string> command{"tmux", "set", "-p", "allow-passthrough", "on"};
  std::call_once(*host.passthrough_asked, [&] { host.start(command); });
  return true;
}

}  // namespace kestrel::image
