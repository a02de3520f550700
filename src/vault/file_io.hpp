#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/error/result.hpp"

namespace kestrel::vault {

// True unless the file system says nothing is at `path` (a dangling link counts as present).
bool something_at(const std::filesystem::path& path);

// The whole file as UTF-8 text; fails with "read {path}" and the system's error or
// "stream did not contain valid UTF-8" as cause.
Result<std::string> read_text_file(const std::filesystem::path& path);

// Creates `folder` and every missing folder above it with mode 0700; folders that exist are
// left as they are. Fails with "mkdir {folder}" and the system's error as cause.
Status make_private_folders(const std::filesystem::path& folder);

// Replaces the file whole: the content goes to a temporary file (mode 0600) in the same folder,
// is flushed to disk and renamed over `path`, so a failure part-way leaves the old file intact.
// A failure is the system's error alone.
Status replace_file(const std::filesystem::path& path, std::string_view content);

}  // namespace kestrel::vault
