#pragma once

#include <memory>
#include <string>

#include "fake_service/message_board.hpp"

namespace kestrel::fake {

// A message board described by a JSON text, for the fake service program:
//
//   {"me": {"id": "42", "username": "me"},
//    "guilds": {"2": [{"id": "20", "type": 0, "name": "general", "guild_id": "2"}]},
//    "channels": {"20": [{"author_id": "7", "author_name": "ann", "content": "hi",
//                         "attachments": [{"filename": "cat.png", "width": 640, "height": 480}]}]}}
//
// A message's "attachments" are pictures the board makes and serves (MessageBoard::Picture).
// The options of the board (MessageBoard::Options) that are not in the file are the caller's.
// Every key is optional; other keys are left to others (the program reads the same text for
// PeopleRoutes, people_routes.hpp). Throws std::exception on a text that is not such an object: the
// program reports it and ends.
std::unique_ptr<MessageBoard> board_from_json(FakeService& service, MessageBoard::Echo echo, const std::string& text,
                                              MessageBoard::Options options = {});

// The payload of the READY dispatch for the board's account, as a JSON object's text: the session,
// "me" as the user, and every server of the board with its channels and, as its members, the
// authors of its channels' messages. The client reads little of it; its size is what a real
// sign-in costs. Throws std::exception as board_from_json does.
std::string ready_from_json(const std::string& text);

}  // namespace kestrel::fake
