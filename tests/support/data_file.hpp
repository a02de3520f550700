#pragma once

// Files kept beside the tests (tests/<module>/data/...), read whole. Test programs get the
// folder's path from the build as KESTREL_TESTS_DIR.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrel::test_files {

inline std::filesystem::path data_path(const std::string& relative) {
  return std::filesystem::path(KESTREL_TESTS_DIR) / relative;
}

inline std::vector<std::uint8_t> data_bytes(const std::string& relative) {
  std::ifstream in(data_path(relative), std::ios::binary);
  if (!in) throw std::runtime_error("missing test file " + relative);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string data_text(const std::string& relative) {
  const auto bytes = data_bytes(relative);
  return {bytes.begin(), bytes.end()};
}

}  // namespace kestrel::test_files
