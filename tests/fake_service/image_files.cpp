/*
 * Helpers for the fake's file host: content types chosen by file extension, 200 replies carrying a
 * file's bytes, PNG gradients built in memory with libpng's simplified write API, and GET routes
 * on a FakeService for one file or for every regular file of a directory.
 */
#include "fake_service/image_files.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

#include <png.h>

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
    // The suffix match is case-sensitive, so "A.PNG" falls through to application/octet-stream.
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

std::string png_picture(unsigned width, unsigned height, unsigned variant) {
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  std::vector<png_byte> rgb(std::size_t{width} * height * 3);
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      png_byte* pixel = &rgb[(std::size_t{y} * width + x) * 3];
      // The casts wrap values to 0–255. At pixel (0, 0) with variant 1, the colour is red 37,
      // green 91 and blue 1.
      pixel[0] = static_cast<png_byte>(x * 255 / width + variant * 37);
      pixel[1] = static_cast<png_byte>(y * 255 / height + variant * 91);
      pixel[2] = static_cast<png_byte>((x ^ y) + variant);
    }
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = width;
  png.height = height;
  png.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // The first call, with a null buffer, only reports the size needed; the second encodes into a
  // buffer of that size. A row stride of 0 means rows of width × 3 bytes with no padding.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, rgb.data(), 0, nullptr))
    throw std::runtime_error(std::string("cannot encode a picture: ") + png.message);
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, rgb.data(), 0, nullptr))
    throw std::runtime_error(std::string("cannot encode a picture: ") + png.message);
  bytes.resize(size);
  return bytes;
}

void serve_file(FakeService& service, std::string target, std::string bytes) {
  Reply reply = file_reply(target, std::move(bytes));
  service.route("GET", std::move(target), std::move(reply));
}

std::size_t serve_directory(FakeService& service, std::string_view prefix, const std::filesystem::path& dir) {
  std::error_code ec;
  std::size_t served = 0;
  // If the directory cannot be opened, ec is set and the loop never runs, so 0 is returned.
  // Subdirectories are not entered.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file whose read fails for any reason other than reaching its end is skipped and not
    // counted.
    if (!in && !in.eof()) continue;
    serve_file(service, std::string(prefix) + "/" + entry.path().filename().string(), std::move(bytes));
    ++served;
  }
  return served;
}

}  // namespace kestrel::fake
