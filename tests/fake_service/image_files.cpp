#include "fake_service/image_files.hpp"

#include <array>
#include <fstream>
#include <iterator>
#include <utility>

namespace kestrel::fake {

std::string_view content_type_for(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> types{{
      {".html", "text/html"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".bmp", "image/bmp"},
  }};
  for (const auto& [extension, type] : types) {
    if (name.size() >= extension.size() && name.substr(name.size() - extension.size()) == extension) return type;
  }
  return "application/octet-stream";
}

Reply file_reply(std::string_view name, std::string bytes) {
  Reply reply;
  reply.headers.emplace_back("content-type", std::string(content_type_for(name)));
  reply.body = std::move(bytes);
  return reply;
}

void serve_file(FakeService& service, std::string target, std::string bytes) {
  Reply reply = file_reply(target, std::move(bytes));
  service.route("GET", std::move(target), std::move(reply));
}

std::size_t serve_directory(FakeService& service, std::string_view prefix, const std::filesystem::path& dir) {
  std::error_code ec;
  std::size_t served = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) continue;
    serve_file(service, std::string(prefix) + "/" + entry.path().filename().string(), std::move(bytes));
    ++served;
  }
  return served;
}

}  // namespace kestrel::fake
