#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include "fake_service/fake_service.hpp"
#include "main/loop/loop_harness.hpp"
#include "main/startup/dialog_loop.hpp"
#include "platform/term/key_decoder.hpp"
#include "platform/text/utf8.hpp"
#include "platform/tui/surface.hpp"
#include "rest/rest.hpp"
#include "support/buffer_view.hpp"
#include "support/test_backend.hpp"
#include "ui/palette.hpp"

namespace kestrel::main::testing {

using namespace std::chrono_literals;

using term::char_key;
using term::named_key;

// A dialog run on the test's thread against scripted terminal events: token checks go to a
// loopback fake of the service, the unlock's key derivation to a pool thread of its own.
class DialogHarness {
 public:
  DialogHarness()
      : surface_(tui::Surface::create(backend).value()),
        context{*surface_, events, io.get_executor(), blocking.get_executor(),
                TokenChecks(rest::Seams{service.origin() + "/api/v10",
                                        net::TlsContext::with_roots(service.ca_pem()).value(), {}, {}, {}})} {}
  ~DialogHarness() {
    held.reset();
    blocking.join();
    io.restart();
    io.poll();
  }

  // Starts `dialog` (a coroutine of the context giving T) and runs it until it waits.
  template <class T, class Dialog>
  void start(std::optional<T>& out, Dialog dialog) {
    auto run = [](std::optional<T>* out, Dialog dialog, DialogContext* context) -> async::awaitable<void> {
      out->emplace(co_await dialog(*context));
    };
    boost::asio::co_spawn(io, run(&out, std::move(dialog), &context), [](std::exception_ptr fault) {
      if (fault) std::rethrow_exception(fault);
    });
    settle();
  }

  void key(term::KeyEvent key) {
    events.push(term::NextEvent(std::optional<term::TermEvent>(key)));
    settle();
  }
  void type(std::string_view text) {
    for (char32_t ch : text::to_scalars(text)) key(char_key(ch));
  }
  // The terminal's bytes in these reads, through the real key decoder, its events pushed in turn.
  void feed(const std::vector<std::string_view>& reads) {
    term::KeyDecoder decoder;
    std::vector<term::TermEvent> decoded;
    for (const std::string_view read : reads) decoder.feed(read, decoded);
    decoder.flush_pending(decoded);
    for (term::TermEvent& event : decoded) {
      events.push(term::NextEvent(std::optional<term::TermEvent>(std::move(event))));
      settle();
    }
  }
  // The terminal's bytes in one read, `after` the one before it, and then a quiet of `quiet`,
  // through one real key decoder that paced reads share: its events pushed in turn.
  void read_paced(std::chrono::milliseconds after, std::string_view read, std::chrono::milliseconds quiet = 0ms) {
    std::vector<term::TermEvent> decoded;
    paced_at_ += after;
    paced_decoder_.feed(read, paced_at_, decoded);
    paced_at_ += quiet;
    paced_decoder_.wait_until(paced_at_, decoded);
    for (term::TermEvent& event : decoded) {
      events.push(term::NextEvent(std::optional<term::TermEvent>(std::move(event))));
      settle();
    }
  }
  void end_terminal() {
    events.push(term::NextEvent(std::optional<term::TermEvent>()));
    settle();
  }
  // Runs what is ready, without waiting for anything.
  void settle() {
    io.restart();
    io.poll();
  }
  // Runs until the condition holds; false after the time limit.
  template <class Condition>
  bool run_until(Condition done, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      io.restart();
      io.run_for(5ms);
    }
    return true;
  }
  bool wait_for_text(std::string_view text) {
    return run_until([&] { return shows(text); });
  }

  // What the terminal shows now, one string per row.
  std::vector<std::string> screen() const { return test::rows(surface_->shown()); }
  std::string screen_text() const {
    std::string all;
    for (const auto& row : screen()) all += row + "\n";
    return all;
  }
  bool shows(std::string_view text) const { return screen_text().find(text) != std::string::npos; }
  const tui::Buffer& shown() const { return surface_->shown(); }
  // The text of the first row with a cell on the accent background (a selected list row).
  std::string highlighted_row() const {
    const tui::Buffer& buf = shown();
    const auto all = screen();
    for (int y = 0; y < buf.area().height; ++y)
      for (int x = 0; x < buf.area().width; ++x)
        if (buf.at(x, y).bg == ui::palette::accent) return all[static_cast<std::size_t>(y)];
    return {};
  }
  // The row holding `text`, or an empty one.
  std::string row_with(std::string_view text) const {
    for (const auto& row : screen())
      if (row.find(text) != std::string::npos) return row;
    return {};
  }

  fake::FakeService service;
  test::TestBackend backend{80, 30};
  ScriptedEvents events;
  boost::asio::io_context io;
  boost::asio::thread_pool blocking{1};
  // A blocking pool that runs nothing until the test runs it: the unlock's key derivation then
  // waits as long as the test likes.
  std::optional<boost::asio::io_context> held{std::in_place};
  void hold_blocking_work() { context.blocking = held->get_executor(); }

 private:
  std::unique_ptr<tui::Surface> surface_;
  term::KeyDecoder paced_decoder_;
  term::KeyDecoder::Clock::time_point paced_at_{};

 public:
  DialogContext context;
};

// The number of bullets on a row.
inline std::size_t bullets_on(const std::string& row) {
  std::size_t count = 0;
  for (std::size_t at = row.find("•"); at != std::string::npos; at = row.find("•", at + 1)) ++count;
  return count;
}

}  // namespace kestrel::main::testing
