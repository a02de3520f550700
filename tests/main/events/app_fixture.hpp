#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <variant>

#include "app/fixtures.hpp"
#include "main/events/apply_steps.hpp"

namespace kestrel::main::testing {

using namespace kestrel::app::testing;

// An account's App alone, for the events whose effects need nothing else: no session, no
// Gateway, no call. The live connections' events need the SessionFixture.
class AppFixture {
 public:
  app::App& app() { return app_; }

  // Applies the event and returns the follow-up.
  std::optional<app::Action> apply(AppEvent event) {
    return std::visit(app::Overloaded{
                          [](AppEvent::Gateway&) { return live_event("a Gateway"); },
                          [](AppEvent::Voice&) { return live_event("a call's"); },
                          [&](auto& result) { return main::apply(app_, std::move(result)); },
                      },
                      event.kind);
  }

 private:
  static std::optional<app::Action> live_event(const char* what) {
    ADD_FAILURE() << what << " event needs the SessionFixture";
    return std::nullopt;
  }

  app::App app_;
};

}  // namespace kestrel::main::testing
