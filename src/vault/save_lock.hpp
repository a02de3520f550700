#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "platform/error/result.hpp"
#include "vault/file_io.hpp"

namespace kestrel::vault {

// The advisory lock that puts the saves of one vault from several processes in a row: an
// exclusive flock on "{vault}.lock" beside the vault's path and, when a link is there, on the
// same name beside the regular file the link leads to, released when this object goes. The second one
// is what puts in a row the processes of two config folders whose links lead to one file. The
// lock files stay: removing one would let two processes hold locks on two different files.
class SaveLock {
 public:
  // How long a save waits for another process's save to end.
  static constexpr std::chrono::seconds longest_wait{5};

  // Waits up to `longest_wait` for each of the locks. Fails with "{lock file}" and the system's
  // error when a file cannot be opened, with "not a regular file: {lock file}" when something
  // else is in its place, with "the vault is being saved by another kestrel" when a wait runs
  // out, and as `link_end` when the link cannot be followed.
  static Result<SaveLock> take(const std::filesystem::path& vault);

  // The locks when no other process holds either now; none otherwise, or when they cannot be had.
  static std::optional<SaveLock> take_if_free(const std::filesystem::path& vault);

  // Where the vault's link led once the first lock was held (the vault's path when no link is
  // there): the file the second lock guards, the one a save reads and replaces.
  const std::filesystem::path& leads_to() const { return leads_to_; }

  SaveLock(SaveLock&&) noexcept = default;
  SaveLock& operator=(SaveLock&&) = delete;
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

 private:
  SaveLock(Descriptor beside_path, Descriptor beside_end, std::filesystem::path leads_to)
      : beside_path_(std::move(beside_path)), beside_end_(std::move(beside_end)), leads_to_(std::move(leads_to)) {}

  // Closing the only descriptor of a lock file releases its lock; `beside_end_` holds none when
  // no link is there.
  Descriptor beside_path_;
  Descriptor beside_end_;
  std::filesystem::path leads_to_;
};

}  // namespace kestrel::vault
