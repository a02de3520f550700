#include "fake_service/board_file.hpp"

#include <boost/json.hpp>

namespace kestrel::fake {

namespace json = boost::json;

std::unique_ptr<MessageBoard> board_from_json(FakeService& service, MessageBoard::Echo echo, const std::string& text,
                                              MessageBoard::Options options) {
  const auto config = json::parse(text).as_object();
  if (const auto* me = config.if_contains("me")) {
    options.me_id = json::value_to<std::string>(me->at("id"));
    options.me_name = json::value_to<std::string>(me->at("username"));
  }
  auto board = std::make_unique<MessageBoard>(service, std::move(echo), options);
  if (const auto* guilds = config.if_contains("guilds")) {
    for (const auto& [guild_id, channels] : guilds->as_object()) {
      board->add_guild(std::string(guild_id), json::serialize(channels.as_array()));
    }
  }
  if (const auto* channels = config.if_contains("channels")) {
    for (const auto& [channel_id, seeds] : channels->as_object()) {
      std::vector<MessageBoard::Seed> list;
      for (const auto& seed : seeds.as_array()) {
        list.push_back({json::value_to<std::string>(seed.at("author_id")), json::value_to<std::string>(seed.at("author_name")),
                        json::value_to<std::string>(seed.at("content"))});
      }
      board->add_channel(std::string(channel_id), list);
    }
  }
  return board;
}

}  // namespace kestrel::fake
