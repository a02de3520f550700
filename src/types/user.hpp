#pragma once

#include <optional>
#include <string>

#include "platform/json/record.hpp"

namespace kestrel::types {

// A user of the service.
struct User {
  std::string id;
  std::string username;
  std::optional<std::string> global_name;  // the chosen display name, when set (even empty)
  std::optional<std::string> discriminator;  // legacy tag, kept as read

  // `global_name` when present, even empty; otherwise `username`. Nothing is trimmed.
  const std::string& display_name() const { return global_name ? *global_name : username; }

  friend bool operator==(const User&, const User&) = default;
};

constexpr auto json_record(const User*) {
  return json::record("User", json::field<&User::id>("id"),
                      json::field<&User::username>("username"),
                      json::field<&User::global_name>("global_name"),
                      json::field<&User::discriminator>("discriminator"));
}

}  // namespace kestrel::types
