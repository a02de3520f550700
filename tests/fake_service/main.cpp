// The fake service as a program, for end-to-end runs of the real binary:
//
//   fake_service [--port N] [--port-file FILE] [--ca-out FILE] [--routes FILE] [--requests-out FILE]
//                [--gateway-host-file FILE] [--board FILE] [--files DIR] [--voice-host-file FILE]
//                [--refuse-sends yes] [--send-delay-ms N] [--refuse-foreign-deletes yes]
//                [--search-unready N|always] [--page-delay-ms N] [--page-gate FILE] [--delete-failures N]
//                [--rate-limited-posts N] [--answer-delay-ms N] [--first-edit-delay-ms N]
//                [--cut-send-answers yes|no] [--others-delete CHANNEL_ID]
//                [--gateway-silent yes] [--gateway-close "CODE REASON"]
//                [--gateway-data-after-close yes] [--gateway-flood "PER_SECOND SECONDS CHANNEL_ID"]
//                [--other-client "CHANNEL_ID EDIT_ID DELETE_ID"]
//
// It prints "listening on https://127.0.0.1:PORT" once ready, writes the port and the CA's PEM
// when asked, appends each request as one JSON line to the requests file, and runs until
// SIGINT or SIGTERM. With --gateway-host-file it also plays the Gateway (a hello on every
// connection) and writes its "127.0.0.1:PORT"; the CA file then holds both authorities. With
// --board it keeps the servers, channels and messages of that file (board_file.hpp), serves the
// pictures attached to them at /files/NAME, answers each identify on its Gateway with a READY
// built from the board and echoes each posted message over its Gateway, answers the people and server routes of that file
// (people_routes.hpp) and keeps the direct messages and groups of its "dms" (group_routes.hpp);
// the board's routes win over the routes file's. The next
// eight flags change the board: every post refused with 403, posts answered (and echoed) only
// after N ms, deleting another user's message refused with 403 as in a direct message, the
// first N message searches (or all) answered 202 as while the search index is being built,
// every page of messages answered N ms after it was made (and with --page-gate only while FILE
// exists: a case holds its pages for as long as it needs, whatever the machine's speed), the
// first N deletes answered 500, and
// the first N posts answered 429 with a wait of one second; with --answer-delay-ms each post
// is made and echoed at once and answered N ms later, printing "post made: TEXT" and "post
// answered: TEXT"; --first-edit-delay-ms answers the first edit (made at once) N ms late,
// --cut-send-answers makes and echoes every post and cuts its connection before the answer.
// With --others-delete, each SIGUSR2
// deletes the newest message of that channel of the board as another client of the account
// would, and its Gateway tells of it; "others-delete: ID" is printed, or "others-delete: none".
// --gateway-close closes every Gateway connection with that code and reason right after its hello. The
// routes file is JSON:
//
//   {"routes": [{"method": "GET", "target": "/api/v10/users/@me",
//                "replies": [{"status": 429, "headers": {"retry-after": "0.2"}, "json": {"retry_after": 0.2}},
//                            {"status": 200, "json": {"id": "1", "username": "me"}}]}]}
//
// A route that names "authorization" answers only requests with that header (a token); other
// tokens on its method and target get 401, so several accounts can sign in to one fake.
// Each reply may give "status", "headers", "body" (text) or "json" (any value, sent compact with
// content-type application/json), "delay_ms", "chunked", "stall_body", "trickle_ms" (the body a byte at a time, N ms apart) and "close_after".
// With --files, every file of DIR is served at GET /files/NAME, typed by its extension, as the
// service's attachment host would. With --voice-host-file (and --gateway-host-file) it also plays a
// voice server (fake_voice.hpp) and writes its "127.0.0.1:PORT", for KESTREL_VOICE_HOST; its
// Gateway then answers READY and voice state updates (call_answers.hpp), and each frame the
// voice server receives is printed as a line "voice: FRAME" on standard output, each voice state
// update its Gateway receives as "gateway: FRAME", and each identify as "gateway: identify". The other
// participant of every call speaks whenever the client does. With --gateway-silent the Gateway
// sends no hello; with --gateway-close it answers each identify with that close frame ("4004
// Authentication failed."), followed by one more frame with --gateway-data-after-close. With
// --gateway-flood, each SIGUSR1 starts a flood of MESSAGE_CREATE events on the newest Gateway
// connection (gateway_flood.hpp), unless one is running, and its end is printed as
// "flood: sent N". With --other-client, each SIGUSR2 has another client of the board edit the
// message EDIT_ID of CHANNEL_ID to "edited elsewhere" and delete DELETE_ID, as its Gateway tells
// the connected clients, and prints "other client: edited EDIT_ID, deleted DELETE_ID" (or
// "other client: nothing to change" once they are gone).
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include <boost/json.hpp>

#include "fake_service/board_file.hpp"
#include "fake_service/call_answers.hpp"
#include "fake_service/fake_gateway.hpp"
#include "fake_service/fake_service.hpp"
#include "fake_service/fake_voice.hpp"
#include "fake_service/gateway_flood.hpp"
#include "fake_service/group_routes.hpp"
#include "fake_service/image_files.hpp"
#include "fake_service/people_routes.hpp"

namespace {

using kestrel::fake::FakeService;
using kestrel::fake::Reply;
namespace json = boost::json;

struct Args {
  unsigned port = 0;
  std::string port_file, ca_out, routes, requests_out, gateway_host_file, board, files, voice_host_file;
  kestrel::fake::MessageBoard::Options board_options;
  bool gateway_silent = false;
  std::string gateway_close;
  bool gateway_data_after_close = false;
  std::string gateway_flood;
  std::string other_client;
  std::string others_delete;
};

bool yes(const std::string& value) {
  if (value == "yes") return true;
  if (value == "no") return false;
  throw std::runtime_error("expected yes or no, got " + value);
}

Args parse_args(int argc, char** argv) {
  Args args;
  for (int i = 1; i < argc; i += 2) {
    const std::string flag = argv[i];
    if (i + 1 == argc) throw std::runtime_error(flag + " needs a value");
    const std::string value = argv[i + 1];
    if (flag == "--port") args.port = static_cast<unsigned>(std::stoul(value));
    else if (flag == "--port-file") args.port_file = value;
    else if (flag == "--ca-out") args.ca_out = value;
    else if (flag == "--routes") args.routes = value;
    else if (flag == "--requests-out") args.requests_out = value;
    else if (flag == "--gateway-host-file") args.gateway_host_file = value;
    else if (flag == "--board") args.board = value;
    else if (flag == "--files") args.files = value;
    else if (flag == "--voice-host-file") args.voice_host_file = value;
    else if (flag == "--refuse-sends") args.board_options.refuse_sends = yes(value);
    else if (flag == "--send-delay-ms") args.board_options.send_delay = std::chrono::milliseconds(std::stoul(value));
    else if (flag == "--refuse-foreign-deletes") args.board_options.refuse_foreign_deletes = yes(value);
    else if (flag == "--search-unready")
      args.board_options.search_unready = value == "always" ? std::numeric_limits<std::size_t>::max() : std::stoul(value);
    else if (flag == "--page-delay-ms") args.board_options.page_delay = std::chrono::milliseconds(std::stoul(value));
    else if (flag == "--page-gate") args.board_options.page_gate = value;
    else if (flag == "--delete-failures") args.board_options.delete_failures = std::stoul(value);
    else if (flag == "--rate-limited-posts") args.board_options.rate_limited_posts = std::stoul(value);
    else if (flag == "--answer-delay-ms") args.board_options.answer_delay = std::chrono::milliseconds(std::stoul(value));
    else if (flag == "--first-edit-delay-ms")
      args.board_options.first_edit_delay = std::chrono::milliseconds(std::stoul(value));
    else if (flag == "--cut-send-answers") args.board_options.cut_send_answers = yes(value);
    else if (flag == "--others-delete") args.others_delete = value;
    else if (flag == "--gateway-silent") args.gateway_silent = yes(value);
    else if (flag == "--gateway-close") args.gateway_close = value;
    else if (flag == "--gateway-data-after-close") args.gateway_data_after_close = yes(value);
    else if (flag == "--gateway-flood") args.gateway_flood = value;
    else if (flag == "--other-client") args.other_client = value;
    else throw std::runtime_error("unknown flag " + flag);
  }
  return args;
}

Reply reply_from(const json::object& o) {
  Reply r;
  if (auto* v = o.if_contains("status")) r.status = static_cast<unsigned>(v->to_number<std::int64_t>());
  if (auto* v = o.if_contains("headers")) {
    for (const auto& [name, value] : v->as_object()) r.headers.emplace_back(std::string(name), std::string(value.as_string()));
  }
  if (auto* v = o.if_contains("body")) r.body = std::string(v->as_string());
  if (auto* v = o.if_contains("json")) {
    r.body = json::serialize(*v);
    r.headers.emplace_back("content-type", "application/json");
  }
  if (auto* v = o.if_contains("delay_ms")) r.delay = std::chrono::milliseconds(v->to_number<std::int64_t>());
  if (auto* v = o.if_contains("chunked")) r.chunked = v->as_bool();
  if (auto* v = o.if_contains("stall_body")) r.stall_body = v->as_bool();
  if (auto* v = o.if_contains("trickle_ms")) r.trickle = std::chrono::milliseconds(v->to_number<std::int64_t>());
  if (auto* v = o.if_contains("close_after")) r.close_after = v->as_bool();
  return r;
}

// The replies of one method and target, per token, each token's given in turn (its last repeats).
class RepliesByToken {
 public:
  void add(std::string token, std::vector<Reply> replies) { replies_[std::move(token)] = {std::move(replies), 0}; }
  Reply next(const kestrel::fake::RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    const auto found = replies_.find(request.header("authorization").value_or(""));
    if (found == replies_.end()) return Reply::json(401, R"({"message": "401: Unauthorized", "code": 0})");
    auto& [replies, given] = found->second;
    const std::size_t at = std::min(given++, replies.size() - 1);
    return replies[at];
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::pair<std::vector<Reply>, std::size_t>> replies_;
};

void load_routes(FakeService& service, const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  const auto config = json::parse(text.str()).as_object();
  std::map<std::pair<std::string, std::string>, std::shared_ptr<RepliesByToken>> by_token;
  for (const auto& route : config.at("routes").as_array()) {
    const auto& r = route.as_object();
    std::vector<Reply> replies;
    for (const auto& reply : r.at("replies").as_array()) replies.push_back(reply_from(reply.as_object()));
    if (replies.empty()) throw std::runtime_error("a route without replies");
    std::string method(r.at("method").as_string()), target(r.at("target").as_string());
    if (const auto* token = r.if_contains("authorization")) {
      auto& group = by_token[{method, target}];
      if (!group) group = std::make_shared<RepliesByToken>();
      group->add(std::string(token->as_string()), std::move(replies));
      continue;
    }
    service.route(std::move(method), std::move(target), std::move(replies));
  }
  for (auto& [key, group] : by_token)
    service.handle(key.first, key.second, [group](const kestrel::fake::RecordedRequest& request) { return group->next(request); });
}

// The board's "dms" (group_routes.hpp), when it lists them, with "refused_recipient" the user
// whom no group can take.
std::unique_ptr<kestrel::fake::GroupRoutes> group_routes_from_json(FakeService& service, kestrel::fake::MessageBoard& board,
                                                                   const std::string& text) {
  const auto config = json::parse(text).as_object();
  const auto* dms = config.if_contains("dms");
  if (!dms) return nullptr;
  std::string refused;
  if (const auto* user = config.if_contains("refused_recipient")) refused = json::value_to<std::string>(*user);
  return std::make_unique<kestrel::fake::GroupRoutes>(service, board, json::serialize(*dms), std::move(refused));
}

// Prints one line whole: the Gateway and the voice server print from threads of their own, and
// lines written in pieces by both would interleave.
void print_line(const std::string& line) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::cout << line << std::endl;
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  // Blocked before any thread starts, so every thread inherits the mask and only sigwait below
  // takes these.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);
  sigaddset(&signals, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    const Args args = parse_args(argc, argv);
    FakeService::Options options;
    options.port = static_cast<std::uint16_t>(args.port);
    FakeService service(options);
    if (!args.routes.empty()) load_routes(service, args.routes);
    if (!args.files.empty() && kestrel::fake::serve_directory(service, "/files", args.files) == 0)
      throw std::runtime_error("no files to serve in " + args.files);
    if (!args.requests_out.empty()) {
      auto log = std::make_shared<std::ofstream>(args.requests_out, std::ios::app);
      service.on_request([log](const kestrel::fake::RecordedRequest& r) {
        json::object headers;
        for (const auto& [name, value] : r.headers) headers[name] = value;
        *log << json::serialize(json::object{{"method", r.method}, {"target", r.target}, {"headers", headers},
                                             {"body", r.body}, {"connection", r.connection}})
             << std::endl;
      });
    }
    std::unique_ptr<kestrel::fake::FakeGateway> gateway;
    std::string authorities = service.ca_pem();
    if (!args.gateway_host_file.empty()) {
      // The service's usual heartbeat period.
      gateway = std::make_unique<kestrel::fake::FakeGateway>(
          args.gateway_silent ? std::string() : kestrel::fake::FakeGateway::hello_with_interval(41250));
      authorities += gateway->ca_pem();
      write_file(args.gateway_host_file, gateway->host() + "\n");
    }
    std::string board_text;
    if (!args.board.empty()) {
      std::ifstream in(args.board);
      if (!in) throw std::runtime_error("cannot read " + args.board);
      std::stringstream text;
      text << in.rdbuf();
      board_text = text.str();
    }
    std::unique_ptr<kestrel::fake::FakeVoice> voice;
    if (!args.voice_host_file.empty()) {
      if (!gateway) throw std::runtime_error("--voice-host-file needs --gateway-host-file");
      kestrel::fake::CallScript script;
      if (!board_text.empty()) {
        const auto config = json::parse(board_text).as_object();
        if (const auto* me = config.if_contains("me")) script.me_id = json::value_to<std::string>(me->at("id"));
        script.ready = kestrel::fake::ready_from_json(board_text);
      }
      kestrel::fake::FakeVoice::Options options;
      options.on_frame = [script](kestrel::fake::FakeGateway& ws, const std::string& frame) {
        print_line("voice: " + frame);
        const auto parsed = json::parse(frame);
        if (parsed.at("op") == 5) ws.send(kestrel::fake::other_speaking_frame(script, parsed.at("d").at("speaking") == 1));
      };
      voice = std::make_unique<kestrel::fake::FakeVoice>(options);
      script.voice_endpoint = voice->host();
      // The identify holds the client's token: only its arrival is told.
      script.on_frame = [](std::int64_t op, const std::string& frame) {
        print_line("gateway: " + (op == 2 ? std::string("identify") : frame));
      };
      kestrel::fake::answer_calls(*gateway, script);
      authorities += voice->ca_pem();
      write_file(args.voice_host_file, voice->host() + "\n");
    }
    std::unique_ptr<kestrel::fake::MessageBoard> board;
    std::unique_ptr<kestrel::fake::GroupRoutes> groups;
    if (!board_text.empty()) {
      auto echo = [gw = gateway.get()](std::string frame) {
        if (gw) gw->send(std::move(frame));
      };
      auto board_options = args.board_options;
      board_options.told = print_line;
      board = kestrel::fake::board_from_json(service, echo, board_text, board_options);
      const kestrel::fake::PeopleRoutes people(service, board_text, echo);
      for (const auto& channel_id : people.message_channels()) board->add_channel(channel_id, {});
      groups = group_routes_from_json(service, *board, board_text);
      if (gateway && !voice) kestrel::fake::answer_identify(*gateway, kestrel::fake::ready_from_json(board_text));
    }
    if (!args.gateway_close.empty()) {
      if (!gateway) throw std::runtime_error("--gateway-close needs --gateway-host-file");
      // Installed last, so it answers the identify in place of READY.
      std::size_t digits = 0;
      const unsigned long code = std::stoul(args.gateway_close, &digits);
      if (code > 4999) throw std::runtime_error("close code out of range: " + args.gateway_close);
      const std::string reason = digits < args.gateway_close.size() ? args.gateway_close.substr(digits + 1) : "";
      kestrel::fake::refuse_identify(*gateway, static_cast<unsigned short>(code), reason,
                                     args.gateway_data_after_close);
    }
    std::unique_ptr<kestrel::fake::GatewayFlood> flood;
    if (!args.gateway_flood.empty()) {
      if (!gateway) throw std::runtime_error("--gateway-flood needs --gateway-host-file");
      flood = std::make_unique<kestrel::fake::GatewayFlood>(
          kestrel::fake::GatewayFlood::parse(args.gateway_flood),
          [gw = gateway.get()](std::string frame) { gw->send(std::move(frame)); },
          [](std::uint64_t sent) { print_line("flood: sent " + std::to_string(sent)); });
    }
    if (!args.ca_out.empty()) write_file(args.ca_out, authorities);
    if (!args.port_file.empty()) write_file(args.port_file, std::to_string(service.port()) + "\n");
    print_line("listening on " + service.origin());

    std::string other_channel, edit_id, delete_id;
    if (!args.other_client.empty()) {
      if (!board) throw std::runtime_error("--other-client needs --board");
      std::istringstream words(args.other_client);
      if (!(words >> other_channel >> edit_id >> delete_id)) throw std::runtime_error("--other-client needs three ids");
    }
    if (!args.others_delete.empty() && !board) throw std::runtime_error("--others-delete needs --board");
    for (int received = 0; sigwait(&signals, &received) == 0 && (received == SIGUSR1 || received == SIGUSR2);) {
      if (received == SIGUSR1) {
        if (flood && !flood->start()) print_line("flood: one is running");
        continue;
      }
      if (!other_channel.empty()) {
        print_line(board->change_elsewhere(other_channel, edit_id, "edited elsewhere", delete_id)
                       ? "other client: edited " + edit_id + ", deleted " + delete_id
                       : std::string("other client: nothing to change"));
      }
      if (!args.others_delete.empty()) {
        print_line("others-delete: " + board->delete_newest(args.others_delete).value_or("none"));
      }
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "fake_service: " << e.what() << std::endl;
    return 1;
  }
}
