#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "platform/error/result.hpp"
#include "vault/file_io.hpp"

namespace kestrel::vault {

// The advisory lock that puts the saves of one vault from several processes in a row: an
// exclusive flock on "{vault}.lock" beside the vault, released when this object goes. The lock
// file stays: removing it would let two processes hold locks on two different files.
class SaveLock {
 public:
  // How long a save waits for another process's save to end.
  static constexpr std::chrono::seconds longest_wait{5};

  // Waits up to `longest_wait` for the lock. Fails with "{lock file}" and the system's error
  // when the file cannot be opened, with "not a regular file: {lock file}" when something else
  // is in its place, and with "the vault is being saved by another kestrel" when the wait runs
  // out.
  static Result<SaveLock> take(const std::filesystem::path& vault);

  // The lock when no other process holds it now; none otherwise, or when it cannot be had.
  static std::optional<SaveLock> take_if_free(const std::filesystem::path& vault);

  SaveLock(SaveLock&&) noexcept = default;
  SaveLock& operator=(SaveLock&&) = delete;
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

 private:
  explicit SaveLock(Descriptor fd) : fd_(std::move(fd)) {}

  Descriptor fd_;  // closing the only descriptor releases the lock
};

}  // namespace kestrel::vault
