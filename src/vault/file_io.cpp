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

}  // namespace

bool something_at(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

Result<std::string> read_text_file(const std::filesystem::path& path) {
  const auto context = "read " + path.string();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return system_error(errno).context(context);
  std::string content;
  char chunk[4096];
  for (;;) {
    const auto got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int code = errno;
      ::close(fd);
      return system_error(code).context(context);
    }
    if (got == 0) break;
    content.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (!text::is_valid_utf8(content)) return Error("stream did not contain valid UTF-8").context(context);
  return content;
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
  std::string pattern = path.string() + ".tmp-XXXXXX";
  // mkstemp creates the file with mode 0600, so the secret never sits in a readable file.
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return system_error(errno);
  TemporaryFile temporary(fd, pattern);
  if (auto written = write_all(temporary.fd(), content); !written) return written;
  if (::fsync(temporary.fd()) != 0) return system_error(errno);
  if (auto closed = temporary.close(); !closed) return closed;
  if (::rename(temporary.path().c_str(), path.c_str()) != 0) return system_error(errno);
  temporary.keep();
  sync_folder(path.parent_path());
  return {};
}

}  // namespace kestrel::vault
