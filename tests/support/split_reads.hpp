#pragma once

// Inputs for the key decoder that say how they arrive: the first four bytes are the lengths
// of the reads, used in turn (0 counting as 1), and the rest is what the terminal sends. The
// fuzzing target and the tests read the same files.

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace kestrel::test_files {

struct SplitInput {
  std::string_view bytes;
  std::vector<std::string_view> reads;
};

inline SplitInput split_reads(std::string_view file) {
  SplitInput out;
  if (file.size() < 4) return out;
  out.bytes = file.substr(4);
  for (std::size_t at = 0, turn = 0; at < out.bytes.size(); ++turn) {
    const std::size_t length = std::max<std::size_t>(1, static_cast<unsigned char>(file[turn % 4]));
    out.reads.push_back(out.bytes.substr(at, length));
    at += out.reads.back().size();
  }
  return out;
}

}  // namespace kestrel::test_files
