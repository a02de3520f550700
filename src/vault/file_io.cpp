#include "vault/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/text/utf8.hpp"

namespace kestrel::vault {
namespace {

constexpr std::string_view temporary_infix = ".tmp-";
constexpr std::size_t temporary_suffix_length = 6;  // mkstemp's XXXXXX

Error system_error(int code) { return Error(std::generic_category().message(code)); }

// Closes the descriptor and, unless released, removes the temporary file it was opened on.
class TemporaryFile {
 public:
  TemporaryFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Closes the descriptor and reports the close's own failure (a late write error).
  Status close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return system_error(errno);
    return {};
  }
  void keep() { path_.clear(); }

 private:
  int fd_;
  std::string path_;
};

Status write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const auto written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Makes the rename itself durable; a folder that cannot be synced is no failure of the save.
void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Takes group and other access off what is at `path` when it belongs to this user. A file
// system that refuses (read-only, foreign) leaves the mode as it was: unlocking goes on.
void remove_foreign_access(const char* path) {
  struct stat found {};
  if (::stat(path, &found) != 0 || found.st_uid != ::geteuid()) return;
  // Only what a vault and its folder can be: a link to a device must not change the device.
  if (!S_ISREG(found.st_mode) && !S_ISDIR(found.st_mode)) return;
  if ((found.st_mode & 077) == 0) return;
  [[maybe_unused]] const int ignored = ::chmod(path, found.st_mode & 07700);
}

Result<std::string> read_all(int fd) {
  std::string content;
  char chunk[4096];
  for (;;) {
    const auto got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return system_error(errno);
    if (got == 0) return content;
    content.append(chunk, static_cast<std::size_t>(got));
    // A file that grows while it is read is held to the same bound.
    if (content.size() > largest_vault_file) return Error("file too large");
  }
}

}  // namespace

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

Result<RegularFile> open_regular_file(const std::filesystem::path& path, int flags, const std::string& context) {
  // Without O_NONBLOCK, opening a FIFO waits for its other end and a serial line for its carrier.
  Descriptor fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600));
  if (fd.get() < 0) return system_error(errno).context(context);
  struct stat found {};
  if (::fstat(fd.get(), &found) != 0) return system_error(errno).context(context);
  if (!S_ISREG(found.st_mode)) return Error("not a regular file: " + path.string());
  // A regular file's reads and writes then block as usual, whatever its file system makes of the flag.
  if (const int status = ::fcntl(fd.get(), F_GETFL); status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) < 0)
    return system_error(errno).context(context);
  return RegularFile{std::move(fd), static_cast<std::uintmax_t>(found.st_size)};
}

bool something_at(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

bool gone(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found;
}

Result<std::filesystem::path> link_end(const std::filesystem::path& path) {
  constexpr int longest_chain = 40;  // as Linux follows them
  std::filesystem::path at = path;
  for (int links = 0; links <= longest_chain; ++links) {
    struct stat found {};
    if (::lstat(at.c_str(), &found) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return at;
      return system_error(errno).context(at.string());
    }
    if (!S_ISLNK(found.st_mode)) return at;
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(at, error);
    if (error) return Error(error.message()).context(at.string());
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  return system_error(ELOOP).context(path.string());
}

Result<std::string> read_vault_file(const std::filesystem::path& path, AtPath links) {
  const auto context = "read " + path.string();
  auto file = open_regular_file(path, links == AtPath::NoLink ? O_RDONLY | O_NOFOLLOW : O_RDONLY, context);
  if (!file) return std::move(file).error();
  if (file->size > largest_vault_file) return Error("vault file too large: " + path.string());
  auto content = read_all(file->fd.get());
  if (!content) return std::move(content).error().context(context);
  if (!text::is_valid_utf8(*content)) return Error("stream did not contain valid UTF-8").context(context);
  return content;
}

void make_private(const std::filesystem::path& path) {
  remove_foreign_access(path.c_str());
  if (path.has_parent_path()) remove_foreign_access(path.parent_path().c_str());
}

Status make_private_folders(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) == 0) continue;
    const int code = errno;
    std::error_code ignored;
    if (code == EEXIST && std::filesystem::is_directory(partial, ignored)) continue;
    return system_error(code).context("mkdir " + folder.string());
  }
  return {};
}

Status replace_file(const std::filesystem::path& path, std::string_view content) {
  const auto failed = [&](int code) { return system_error(code).context(path.string()); };
  std::string pattern = path.string() + std::string(temporary_infix) + std::string(temporary_suffix_length, 'X');
  // mkostemp creates the file with mode 0600, so the secret never sits in a readable file, and
  // closed on exec, so no child started meanwhile holds it open.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return failed(errno);
  TemporaryFile temporary(fd, pattern);
  if (auto written = write_all(temporary.fd(), content); !written) return std::move(written).context(path.string());
  if (::fsync(temporary.fd()) != 0) return failed(errno);
  if (auto closed = temporary.close(); !closed) return std::move(closed).context(path.string());
  if (::rename(temporary.path().c_str(), path.c_str()) != 0) return failed(errno);
  temporary.keep();
  sync_folder(path.parent_path());
  return {};
}

bool is_temporary_of(const std::filesystem::path& path, std::string_view name) {
  const std::string prefix = path.filename().string() + std::string(temporary_infix);
  return name.size() == prefix.size() + temporary_suffix_length && name.starts_with(prefix);
}

void remove_stale_temporaries(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!is_temporary_of(path, it->path().filename().string())) continue;
    std::error_code ignored;
    if (!it->is_directory(ignored)) std::filesystem::remove(it->path(), ignored);
  }
}

}  // namespace kestrel::vault
