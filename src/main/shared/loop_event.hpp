#pragma once

#include <string>
#include <utility>
#include <variant>

#include "app/alternative_of.hpp"
#include "main/shared/app_event.hpp"
#include "platform/async/tick.hpp"

namespace kestrel::main {

// One element of the main loop's queue.
struct LoopEvent {
  // A background result for the session stored under `key` (its account's user id).
  struct Session {
    std::string key;
    AppEvent event;
  };
  // The 90 ms animation beat.
  using Tick = async::Tick;

  using Kind = std::variant<Session, Tick>;

  template <app::alternative_of<Kind> Payload>
  LoopEvent(Payload&& payload) : kind(std::forward<Payload>(payload)) {}

  Kind kind;
};

}  // namespace kestrel::main
