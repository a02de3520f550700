#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/image/tmux.hpp"

namespace kestrel::image::fakes {

// An environment to read and a process start that only counts.
struct FakeHost {
  std::map<std::string, std::string> env;
  std::vector<std::vector<std::string>> runs;

  ProcessHost host() {
    return {[this](const char* name) -> std::optional<std::string> {
              auto it = env.find(name);
              if (it == env.end()) return std::nullopt;
              return it->second;
            },
            [this](const std::vector<std::string>& argv) { runs.push_back(argv); }};
  }
};

}  // namespace kestrel::image::fakes
