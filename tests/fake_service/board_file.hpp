#pragma once

#include <memory>
#include <string>

#include "fake_service/message_board.hpp"

namespace kestrel::fake {

// A message board described by a JSON text, for the fake service program:
//
//   {"me": {"id": "42", "username": "me"},
//    "guilds": {"2": [{"id": "20", "type": 0, "name": "general", "guild_id": "2"}]},
//    "channels": {"20": [{"author_id": "7", "author_name": "ann", "content": "hi"}]}}
//
// The options of the board (MessageBoard::Options) that are not in the file are the caller's.
// Every key is optional; other keys are left to others (the program reads the same text for
// PeopleRoutes, people_routes.hpp). Throws std::exception on a text that is not such an object: the
// program reports it and ends.
std::unique_ptr<MessageBoard> board_from_json(FakeService& service, MessageBoard::Echo echo, const std::string& text,
                                              MessageBoard::Options options = {});

}  // namespace kestrel::fake
