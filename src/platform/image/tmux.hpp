#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrel::image {

// What drawing a picture needs from the process around it, so tests can watch it without
// starting programs.
struct ProcessHost {
  // The value of an environment variable; none when it is unset.
  std::function<std::optional<std::string>(const char* name)> read_env;
  // Runs a program looked up by name, its standard streams on the null device, and waits for
  // its end (the system host's, at most `start_limit`). A program that cannot start or fails
  // is not reported.
  std::function<void(const std::vector<std::string>& argv)> start;
  // Shared by the copies of one host: the tmux command is asked for once per host.
  std::shared_ptr<std::once_flag> passthrough_asked = std::make_shared<std::once_flag>();
};

// The real environment and process start.
const ProcessHost& system_host();

// TERM begins with "tmux" or TERM_PROGRAM is exactly "tmux".
bool inside_tmux(const ProcessHost& host);

// Inside tmux, runs `tmux set -p allow-passthrough on` (tmux drops graphics sent through it
// otherwise) the first time it is asked for with `host`, and answers true: Kitty graphics must
// then be wrapped. Outside, runs nothing.
bool prepare_tmux_passthrough(const ProcessHost& host);

// How long the system host's start lets the program run before it is killed.
inline constexpr std::chrono::seconds start_limit{1};

// The run behind `system_host().start`: posix_spawnp with the given
// argument vector and no shell, in the process's environment without DISCORD_TOKEN, waited for
// up to `limit`, then killed.
void run_quietly_and_wait(const std::vector<std::string>& argv, std::chrono::milliseconds limit);

}  // namespace kestrel::image
