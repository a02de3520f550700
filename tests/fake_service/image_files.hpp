#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "fake_service/fake_service.hpp"

namespace kestrel::fake {

// The content type the service's file host gives a name, by its extension ("image/png" and the
// like; "application/octet-stream" for anything it does not know).
std::string_view content_type_for(std::string_view name);

// A file as the file host answers it: status 200, its bytes, its content type and length.
Reply file_reply(std::string_view name, std::string bytes);

// A PNG picture of `width` × `height` pixels (at least 1 each), a colour gradient shifted by
// `variant` so that pictures of one size still differ.
std::string png_picture(unsigned width, unsigned height, unsigned variant = 0);

// Answers GET `target` with `bytes`, typed by the target's name.
void serve_file(FakeService& service, std::string target, std::string bytes);

// Every regular file of `dir` at "<prefix>/<file name>"; answers how many are served (none
// when the directory cannot be read).
std::size_t serve_directory(FakeService& service, std::string_view prefix, const std::filesystem::path& dir);

}  // namespace kestrel::fake
