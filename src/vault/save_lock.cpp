#include "vault/save_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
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

}  // namespace

Result<SaveLock> SaveLock::take(const std::filesystem::path& vault) {
  const auto path = lock_path(vault);
  auto file = open_lock_file(path);
  if (!file) return std::move(file).error();
  SaveLock lock(std::move(file->fd));
  const int fd = lock.fd_.get();
  // Polled rather than waited for in flock, so a save held up by a stuck process ends.
  for (auto waited = 0ms; !lock_now(fd); waited += poll) {
    if (errno != EWOULDBLOCK) return Error(std::generic_category().message(errno)).context(path.string());
    if (waited >= longest_wait) return Error("the vault is being saved by another kestrel");
    std::this_thread::sleep_for(poll);
  }
  return lock;
}

std::optional<SaveLock> SaveLock::take_if_free(const std::filesystem::path& vault) {
  auto file = open_lock_file(lock_path(vault));
  if (!file) return std::nullopt;
  SaveLock lock(std::move(file->fd));
  if (!lock_now(lock.fd_.get())) return std::nullopt;
  return lock;
}

}  // namespace kestrel::vault
