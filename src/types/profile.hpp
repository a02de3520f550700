#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/record.hpp"
#include "types/user.hpp"

namespace kestrel::types {

// A server that a profiled user shares with the account.
struct MutualGuild {
  std::string id;
  std::optional<std::string> nick;  // the profiled user's nickname there

  friend bool operator==(const MutualGuild&, const MutualGuild&) = default;
};

constexpr auto json_record(const MutualGuild*) {
  return json::record("MutualGuild", json::field<&MutualGuild::id>("id"),
                      json::field<&MutualGuild::nick>("nick"));
}

// The free-text part of a profile.
struct UserProfileBody {
  std::optional<std::string> bio;
  std::optional<std::uint32_t> accent_color;
  std::optional<std::string> pronouns;

  friend bool operator==(const UserProfileBody&, const UserProfileBody&) = default;
};

constexpr auto json_record(const UserProfileBody*) {
  return json::record("UserProfileBody", json::field<&UserProfileBody::bio>("bio"),
                      json::field<&UserProfileBody::accent_color>("accent_color"),
                      json::field<&UserProfileBody::pronouns>("pronouns"));
}

// The reply to a profile request.
struct UserProfile {
  User user;
  UserProfileBody user_profile;            // absent in JSON: all none; null is refused
  std::vector<MutualGuild> mutual_guilds;  // absent in JSON: none; null is refused
  std::optional<std::string> premium_since;

  friend bool operator==(const UserProfile&, const UserProfile&) = default;
};

constexpr auto json_record(const UserProfile*) {
  return json::record("UserProfile", json::field<&UserProfile::user>("user"),
                      json::defaulted_field<&UserProfile::user_profile>("user_profile"),
                      json::defaulted_field<&UserProfile::mutual_guilds>("mutual_guilds"),
                      json::field<&UserProfile::premium_since>("premium_since"));
}

}  // namespace kestrel::types
