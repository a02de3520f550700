/*
 * Declares the record of a server the account belongs to and the record of one server's
 * approximate counts and name, each with a json_record that ties its members to JSON keys of the
 * same names for the shared JSON reader.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/record.hpp"

namespace kestrel::types {

// A server the account belongs to.
struct Guild {
  std::string id;
  std::string name;

  // Defaulted member-wise equality, so two reads of one server compare equal only when both id and
  // name match.
  friend bool operator==(const Guild&, const Guild&) = default;
};

constexpr auto json_record(const Guild*) {
  return json::record("Guild", json::field<&Guild::id>("id"), json::field<&Guild::name>("name"));
}

// The approximate counts of one server, and its name.
struct GuildInfo {
  std::optional<std::uint32_t> approximate_member_count;
  std::optional<std::uint32_t> approximate_presence_count;
  std::optional<std::string> name;

  friend bool operator==(const GuildInfo&, const GuildInfo&) = default;
};

constexpr auto json_record(const GuildInfo*) {
  return json::record("GuildInfo",
                      json::field<&GuildInfo::approximate_member_count>("approximate_member_count"),
                      json::field<&GuildInfo::approximate_presence_count>(
                          "approximate_presence_count"),
                      json::field<&GuildInfo::name>("name"));
}

}  // namespace kestrel::types
