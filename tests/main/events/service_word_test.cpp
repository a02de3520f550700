#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/message_record.hpp"
#include "fake_service/fake_service.hpp"
#include "main/dispatch/message_tasks.hpp"
#include "main/shared/loop_event.hpp"
#include "main/shared/session_fixture.hpp"

// What the service says of a message, by whatever road, against what the person's own requests
// on their way show: once every answer has landed, the channel shows what the service holds.
namespace kestrel::main {
namespace {

using namespace testing;
using namespace std::chrono_literals;
using gateway::GatewayEvent;
using types::Message;

const types::User me = user("me", "me_name"), ann = user("u1", "ann");

std::string stamp(int second) { return fmt::format("2024-01-01T00:00:{:02}.000000+00:00", second); }

Message msg(std::string id, const types::User& author, std::string content, std::optional<std::string> edited = {},
            std::string nonce = "") {
  Message m = message(std::move(id), "c", author, stamp(0));
  m.content = std::move(content);
  m.edited_timestamp = std::move(edited);
  if (!nonce.empty()) m.nonce = types::Nonce::string(std::move(nonce));
  return m;
}

std::string json_of(const Message& m) {
  std::string edited = m.edited_timestamp ? fmt::format("\"{}\"", *m.edited_timestamp) : "null";
  std::string nonce = m.nonce_str() ? fmt::format(",\"nonce\":\"{}\"", *m.nonce_str()) : "";
  return fmt::format(R"({{"id":"{}","channel_id":"c","author":{{"id":"{}","username":"{}"}},"content":"{}",)"
                     R"("timestamp":"{}","edited_timestamp":{}{}}})",
                     m.id, m.author.id, m.author.username, m.content, m.timestamp, edited, nonce);
}

// The service in small: what it holds of channel "c", by id.
using Held = std::map<std::string, Message>;

std::vector<Message> page_of(const Held& held) {  // newest first, without nonces, as the service pages
  std::vector<Message> page;
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    Message m = it->second;
    m.nonce.reset();
    page.push_back(std::move(m));
  }
  return page;
}

// The real tasks of own requests, each against the loopback fake answering as scripted: the
// events they report, as the loop would receive them.
struct Tasks {
  fake::FakeService service;
  boost::asio::io_context io;

  std::vector<AppEvent> run(std::string method, std::string path, fake::Reply reply,
                            std::function<async::awaitable<void>(TaskFrame)> task, std::size_t events) {
    service.route(method, path, std::move(reply));
    rest::Seams seams{service.origin() + "/api/v10", net::TlsContext::with_roots(service.ca_pem()).value(), {}, {}, {}};
    seams.sleep = [](std::chrono::steady_clock::duration) -> async::awaitable<void> { co_return; };
    auto rest = rest::Rest::create("tok", std::move(seams));
    auto [tx, rx] = async::make_queue<LoopEvent>();
    boost::asio::co_spawn(io, task(TaskFrame{std::move(*rest), std::move(tx), "me"}), boost::asio::detached);
    std::vector<AppEvent> out;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (out.size() < events && std::chrono::steady_clock::now() < deadline) {
      if (auto event = rx.try_recv()) {
        out.push_back(std::move(std::get<LoopEvent::Session>(std::move(event->kind)).event));
        continue;
      }
      io.restart();
      io.run_for(5ms);
    }
    EXPECT_EQ(out.size(), events) << method << " " << path;
    return out;
  }
};

fake::Reply hang_up() {
  fake::Reply r;
  r.hang_up = true;
  return r;
}

// The account "me" showing channel "c" with ann's 100, its own 101 and ann's 102, as the service
// holds them; the timed auto-delete is on.
struct World {
  SessionFixture f;
  Held held;
  app::LoadTicket early_reload = 0;  // asked before anything below began
  bool gateway_closed = false;

  World() {
    f.app() = app_with_server({channel("c", 0)});
    f.app().me = me;
    f.app().remember_user(me);
    f.app().settings.opsec_auto_delete = true;
    held = {{"100", msg("100", ann, "a")}, {"101", msg("101", me, "hello")}, {"102", msg("102", ann, "b")}};
    f.app().loading_messages.insert("c");
    f.apply(AppEvent::Messages{"c", page_of(held), 50, f.app().loads.ask_latest("c")});
    early_reload = f.app().loads.ask_latest("c");
  }
  void live(GatewayEvent::Kind event) {
    if (!gateway_closed) f.gateway(std::move(event));
  }
  // The person's `:r` after everything: the service's page as it is now.
  void reload_now() {
    f.apply(AppEvent::Messages{"c", page_of(held), 50, f.app().loads.ask_latest("c")});
  }
  std::vector<std::pair<std::string, std::string>> shown() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Message* m : const_cast<app::App&>(f.session.app).current_messages_sorted()) out.emplace_back(m->id, m->content);
    return out;
  }
  std::vector<std::pair<std::string, std::string>> service() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [id, m] : held) out.emplace_back(id, m.content);
    return out;
  }
};

// What another road did meanwhile: on the service, and how the client hears of it.
struct Other {
  const char* name;
  std::function<void(World&)> on_service;  // what it changed on the service
  std::function<void(World&)> tell;        // its word reaching the client
  bool before_echo = false;                // told first, it comes before a send's echo too
};

TEST(ServiceWord, OwnRequestsAnsweredLateOrLostAgainstEveryOtherRoadEndWithWhatTheServiceHolds) {
  const auto edit_by_other = [](std::string id) {
    return Other{"another client's edit",
                 [id](World& w) {
                   if (!w.held.contains(id)) return;
                   Message& m = w.held[id];
                   m.content = "theirs";
                   m.edited_timestamp = stamp(30);
                 },
                 [id](World& w) {
                   if (w.held.contains(id)) w.live(GatewayEvent::MessageUpdate{w.held[id]});
                 }};
  };
  const auto delete_by_other = [](std::string id) {
    return Other{"another client's delete", [id](World& w) { w.held.erase(id); },
                 [id](World& w) { w.live(GatewayEvent::MessageDelete{"c", id}); }};
  };
  const Other reload{"a reload asked before", [](World&) {},
                     [](World& w) {
                       // Made when asked: before the own request, so it knows nothing of it.
                       Held before = {{"100", msg("100", ann, "a")}, {"101", msg("101", me, "hello")},
                                      {"102", msg("102", ann, "b")}};
                       w.f.apply(AppEvent::Messages{"c", page_of(before), 50, w.early_reload});
                     },
                     true};
  const Other closed{"the Gateway closed, the newest deleted on the service",
                     [](World& w) { w.held.erase("102"); },
                     [](World& w) {
                       w.f.gateway(GatewayEvent::Failed{Error("connection reset")});
                       w.gateway_closed = true;
                     },
                     true};

  // The sent message: 200, whose echo carries the nonce.
  const Message sent = msg("200", me, "new", std::nullopt, "n1");
  const auto start_send = [&](World& w) {
    Message local = unsent_copy("n1", "c", me);
    local.content = "new";
    app::send_started(w.f.app(), "c", "n1", local);
    w.held["200"] = sent;
  };
  const auto send_task = [](TaskFrame frame) {
    return send_message_task(frame, frame.rest.line_up("send c", "n1"), rest::TakeBack{}, "c", "new", "n1", std::nullopt);
  };

  struct Row {
    std::string name;
    std::string target;
    fake::Reply reply;  // how the service answers the own request
    std::string method, path;
    std::function<void(World&)> start;
    std::function<async::awaitable<void>(TaskFrame)> task;
    std::size_t events = 1;
    bool echo_first = false;  // the send's echo comes before its answer
    bool echo_after = false;  // after it
  };
  const auto edited = [&](std::string text, int at) {
    Message m = msg("101", me, std::move(text), stamp(at));
    return m;
  };
  fake::Reply late_first_edit = fake::Reply::json(200, json_of(edited("first", 10)));
  fake::Reply answered_sent = fake::Reply::json(200, json_of(sent));
  fake::Reply timed_out = hang_up();  // the transport's time-out after the request went out tells the same
  const Row rows[] = {
      {"edit answered late", "101", late_first_edit, "PATCH", "/api/v10/channels/c/messages/101",
       [&](World& w) {
         // A second edit goes while the first's answer is late; the service holds the second.
         app::edit_started(w.f.app(), "c", "101", "first");
         app::edit_started(w.f.app(), "c", "101", "second");
         w.held["101"] = edited("second", 20);
         w.f.apply(AppEvent::MessageEdited{edited("second", 20), "c", "101"});
         w.live(GatewayEvent::MessageUpdate{edited("first", 10)});
         w.live(GatewayEvent::MessageUpdate{edited("second", 20)});
       },
       [](TaskFrame frame) { return edit_message_task(std::move(frame), "c", "101", "first", 0); }},
      {"delete answered 404", "101", fake::Reply::json(404, R"({"message":"Unknown Message","code":10008})"),
       "DELETE", "/api/v10/channels/c/messages/101",
       [](World& w) {
         // Deleted already: by another client, or by a try of ours whose answer was cut.
         app::delete_started(w.f.app(), "c", "101");
         w.held.erase("101");
       },
       [](TaskFrame frame) { return delete_message_task(std::move(frame), "c", "101"); }},
      {"send answered after its echo", "200", answered_sent, "POST", "/api/v10/channels/c/messages",
       start_send, send_task,
       1, true},
      {"answer cut after the echo", "200", hang_up(), "POST", "/api/v10/channels/c/messages",
       start_send, send_task,
       2, true},
      {"answer past the time limit, its echo after", "200", timed_out, "POST", "/api/v10/channels/c/messages",
       start_send, send_task,
       2, false, true},
  };

  for (const Row& row : rows) {
    const Other others[] = {edit_by_other(row.target), delete_by_other(row.target), reload, closed};
    Tasks tasks;
    // The own request's answers as its real task reports them.
    const std::vector<AppEvent> answers = tasks.run(row.method, row.path, row.reply, row.task, row.events);
    for (const Other& other : others) {
      for (const bool other_first : {true, false}) {
        // The live connection keeps its order: no word of the sent message comes before its echo.
        if (row.echo_after && other_first && !other.before_echo) continue;
        SCOPED_TRACE(fmt::format("{} × {}, {}", row.name, other.name, other_first ? "before the answer" : "after it"));
        World w;
        row.start(w);
        other.on_service(w);
        if (other_first && other.before_echo) other.tell(w);
        if (row.echo_first) w.live(GatewayEvent::MessageCreate{sent});
        if (other_first && !other.before_echo) other.tell(w);
        w.f.apply(answers.front());
        if (row.echo_after) w.live(GatewayEvent::MessageCreate{sent});
        if (!other_first) other.tell(w);
        // A send waiting for its echo is told unconfirmed a while after its lost answer.
        for (std::size_t i = 1; i < answers.size(); ++i) w.f.apply(answers[i]);
        if (w.gateway_closed) w.reload_now();  // `:r`, the one refresh left

        EXPECT_EQ(w.shown(), w.service());
        for (const Message* m : w.f.app().current_messages_sorted()) {
          EXPECT_FALSE(m->pending || m->failed) << m->id << " still marked";
        }
        if (row.method == "POST") {
          // Settled as an answered send is: into the timed auto-delete, once, and no failure told.
          const auto queued = std::count_if(w.f.app().opsec_queue.begin(), w.f.app().opsec_queue.end(),
                                            [](const app::OpsecEntry& e) { return e.message_id == "200"; });
          // None for a message gone before its answer came.
          EXPECT_EQ(queued, w.held.contains("200") || !other_first ? 1 : 0);
          EXPECT_EQ(w.f.app().sending, 0u);
          // No failure told, and once settled nothing says it may not have been posted.
          const std::string& status = w.f.app().status;
          EXPECT_TRUE(status.rfind("send:", 0) != 0) << status;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kestrel::main
