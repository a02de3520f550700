/*
 * Builds fake service state from one JSON board description. board_from_json fills a MessageBoard
 * with the optional "me" identity, each guild's channel list, and each channel's seeded messages
 * with their picture attachments. ready_from_json reads the same text into a ready payload: a
 * user, and guilds listing their channels and, as members, the authors of the seeded messages.
 * Each parses the text on its own, and "me", "guilds" and "channels" are each optional.
 */
#include "fake_service/board_file.hpp"

#include <set>
#include <string>
#include <vector>

#include <boost/json.hpp>

namespace kestrel::fake {

namespace json = boost::json;

namespace {

// Attachments are optional, but each one needs filename, width and height, or at() throws.
std::vector<MessageBoard::Picture> pictures_of(const json::value& seed) {
  std::vector<MessageBoard::Picture> pictures;
  const auto* attachments = seed.as_object().if_contains("attachments");
  if (!attachments) return pictures;
  for (const auto& a : attachments->as_array()) {
    pictures.push_back({json::value_to<std::string>(a.at("filename")), json::value_to<unsigned>(a.at("width")),
                        json::value_to<unsigned>(a.at("height"))});
  }
  return pictures;
}

// The authors of the messages of `channels` (a JSON array of channels), each once, as members.
json::array members_of(const json::array& channels, const json::object* messages) {
  json::array members;
  if (!messages) return members;
  // `seen` removes duplicate authors across all the guild's channels; an author's first message
  // supplies the username.
  std::set<std::string> seen;
  for (const auto& channel : channels) {
    // Channels whose id has no entry in `messages` add no members.
    const auto* seeds = messages->if_contains(channel.at("id").as_string());
    if (!seeds) continue;
    for (const auto& seed : seeds->as_array()) {
      auto id = json::value_to<std::string>(seed.at("author_id"));
      // A false second means the author was already added.
      if (!seen.insert(id).second) continue;
      members.push_back(json::object{{"user", json::object{{"id", id}, {"username", seed.at("author_name")}}}});
    }
  }
  return members;
}

}  // namespace

std::unique_ptr<MessageBoard> board_from_json(FakeService& service, MessageBoard::Echo echo, const std::string& text,
                                              MessageBoard::Options options) {
  // json::parse throws on malformed text, and as_object throws if the top level is not an object.
  const auto config = json::parse(text).as_object();
  // A "me" entry overrides the id and name in the caller's options before the board is made.
  if (const auto* me = config.if_contains("me")) {
    options.me_id = json::value_to<std::string>(me->at("id"));
    options.me_name = json::value_to<std::string>(me->at("username"));
  }
  auto board = std::make_unique<MessageBoard>(service, std::move(echo), options);
  if (const auto* guilds = config.if_contains("guilds")) {
    for (const auto& [guild_id, channels] : guilds->as_object()) {
      // Each guild's channels are serialized back to JSON text for add_guild.
      board->add_guild(std::string(guild_id), json::serialize(channels.as_array()));
    }
  }
  if (const auto* channels = config.if_contains("channels")) {
    for (const auto& [channel_id, seeds] : channels->as_object()) {
      std::vector<MessageBoard::Seed> list;
      for (const auto& seed : seeds.as_array()) {
        // author_id, author_name and content are required in every seed.
        list.push_back({json::value_to<std::string>(seed.at("author_id")), json::value_to<std::string>(seed.at("author_name")),
                        json::value_to<std::string>(seed.at("content")), pictures_of(seed)});
      }
      board->add_channel(std::string(channel_id), list);
    }
  }
  return board;
}

std::string ready_from_json(const std::string& text) {
  const auto config = json::parse(text).as_object();
  // This user stands in when the config has no "me".
  json::object user{{"id", "42"}, {"username", "me"}};
  // The "me" object is used whole, with any extra fields it has.
  if (const auto* me = config.if_contains("me")) user = me->as_object();
  // With no "channels", members_of gets a null pointer and every guild gets an empty member list.
  const auto* messages = config.if_contains("channels");
  json::array guilds;
  if (const auto* board_guilds = config.if_contains("guilds")) {
    for (const auto& [guild_id, channels] : board_guilds->as_object()) {
      guilds.push_back(json::object{{"id", guild_id},
                                    {"channels", channels},
                                    {"members", members_of(channels.as_array(), messages ? &messages->as_object() : nullptr)}});
    }
  }
  // Only these four keys make up the payload, with a fixed session id.
  return json::serialize(json::object{
      {"v", 10}, {"session_id", "fake-session"}, {"user", std::move(user)}, {"guilds", std::move(guilds)}});
}

}  // namespace kestrel::fake
