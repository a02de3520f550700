#pragma once

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "main/shared/app_event.hpp"
#include "main/shared/loop_queue.hpp"

namespace kestrel::main::testing {

// Runs the tasks started on `io` to their end and returns the events they sent, in order. Every
// event must belong to the session `key`.
inline std::vector<AppEvent> run_started_tasks(boost::asio::io_context& io, LoopRx& loop, std::string_view key) {
  io.restart();
  io.run();
  std::vector<AppEvent> events;
  while (auto event = loop.try_recv()) {
    auto& session = std::get<LoopEvent::Session>(event->kind);
    EXPECT_EQ(session.key, key);
    events.push_back(std::move(session.event));
  }
  return events;
}

}  // namespace kestrel::main::testing
