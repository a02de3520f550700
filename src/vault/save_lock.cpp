#include "vault/save_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

#include "vault/file_io.hpp"

namespace kestrel::vault {
namespace {

using namespace std::chrono_literals;

constexpr auto poll = 10ms;

std::filesystem::path lock_path(const std::filesystem::path& vault) {
  std::filesystem::path path = vault;
  path += ".lock";
  return path;
}

Result<RegularFile> open_lock_file(const std::filesystem::path& path) {
  return open_regular_file(path, O_RDWR | O_CREAT, path.string());
}

bool lock_now(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Waits up to `longest_wait` for the lock on the file at `path`.
Result<Descriptor> wait_for_lock(const std::filesystem::path& path) {
  auto file = open_lock_file(path);
  if (!file) return std::move(file).error();
  Descriptor fd = std::move(file->fd);
  // Polled rather than waited for in flock, so a save held up by a stuck process ends.
  for (auto waited = 0ms; !lock_now(fd.get()); waited += poll) {
    if (errno != EWOULDBLOCK) return Error(std::generic_category().message(errno)).context(path.string());
    if (waited >= SaveLock::longest_wait) return Error("the vault is being saved by another kestrel");
    std::this_thread::sleep_for(poll);
  }
  return fd;
}

std::optional<Descriptor> lock_if_free(const std::filesystem::path& path) {
  auto file = open_lock_file(path);
  if (!file || !lock_now(file->fd.get())) return std::nullopt;
  return std::move(file->fd);
}

// The lock beside a link's end is made only beside a regular file: what else may be there (a
// FIFO, a folder) is refused by the save, which must leave its folder as it was.
bool regular_file_at(const std::filesystem::path& path) {
  struct stat found {};
  return ::lstat(path.c_str(), &found) == 0 && S_ISREG(found.st_mode);
}

}  // namespace

// The lock beside the path comes first and the link is followed under it, so the runs of one
// config folder agree on where it leads; a lock beside the end is never held while waiting for
// another, so no two processes can wait on each other.
Result<SaveLock> SaveLock::take(const std::filesystem::path& vault) {
  auto beside_path = wait_for_lock(lock_path(vault));
  if (!beside_path) return std::move(beside_path).error();
  auto end = link_end(vault);
  if (!end) return std::move(end).error();
  if (*end == vault || !regular_file_at(*end)) return SaveLock(std::move(*beside_path), Descriptor(-1), std::move(*end));
  auto beside_end = wait_for_lock(lock_path(*end));
  if (!beside_end) return std::move(beside_end).error();
  return SaveLock(std::move(*beside_path), std::move(*beside_end), std::move(*end));
}

std::optional<SaveLock> SaveLock::take_if_free(const std::filesystem::path& vault) {
  auto beside_path = lock_if_free(lock_path(vault));
  if (!beside_path) return std::nullopt;
  auto end = link_end(vault);
  if (!end) return std::nullopt;
  if (*end == vault || !regular_file_at(*end)) return SaveLock(std::move(*beside_path), Descriptor(-1), std::move(*end));
  auto beside_end = lock_if_free(lock_path(*end));
  if (!beside_end) return std::nullopt;
  return SaveLock(std::move(*beside_path), std::move(*beside_end), std::move(*end));
}

}  // namespace kestrel::vault
