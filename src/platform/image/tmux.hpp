#pragma once

#include <functional>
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
  // it to end. A program that cannot start or fails is not reported.
  std::function<void(const std::vector<std::string>& argv)> run_and_wait;
};

// The real environment and process start.
const ProcessHost& system_host();

// TERM begins with "tmux" or TERM_PROGRAM is exactly "tmux".
bool inside_tmux(const ProcessHost& host);

// Inside tmux, runs `tmux set -p allow-passthrough on` (tmux drops graphics sent through it
// otherwise) and answers true: Kitty graphics must then be wrapped. Outside, starts nothing.
bool prepare_tmux_passthrough(const ProcessHost& host);

// The start behind `system_host().run_and_wait`: posix_spawnp with the given argument vector
// and no shell.
void run_quietly_and_wait(const std::vector<std::string>& argv);

}  // namespace kestrel::image
