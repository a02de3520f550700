#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/record.hpp"

namespace kestrel::types {

// A file attached to a message.
struct Attachment {
  std::string id;
  std::string filename;  // cut as names are when read (names.hpp); is_image() sees what is kept
  std::string url;  // absolute download address
  std::optional<std::string> proxy_url;
  std::optional<std::string> content_type;  // when present it alone decides is_image()
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<std::uint64_t> size;  // bytes

  // By content type when present ("image/" prefix, case-sensitive); otherwise by the
  // lower-cased file name's extension (.png .jpg .jpeg .gif .webp .bmp).
  bool is_image() const;

  friend bool operator==(const Attachment&, const Attachment&) = default;
};

constexpr auto json_record(const Attachment*) {
  return json::record("Attachment", json::field<&Attachment::id>("id"),
                      json::field<&Attachment::filename>("filename"),
                      json::field<&Attachment::url>("url"),
                      json::field<&Attachment::proxy_url>("proxy_url"),
                      json::field<&Attachment::content_type>("content_type"),
                      json::field<&Attachment::width>("width"),
                      json::field<&Attachment::height>("height"),
                      json::field<&Attachment::size>("size"));
}

}  // namespace kestrel::types
