#include "main/events/apply_event.hpp"

#include <variant>

#include "main/events/apply_live.hpp"
#include "main/events/apply_steps.hpp"

namespace kestrel::main {

void apply_event_inner(std::optional<app::Action>& out, Session& session, AppEvent event) {
  out.reset();
  std::visit(app::Overloaded{
                 [&](AppEvent::Gateway& live) { apply_gateway(session, std::move(live.event)); },
                 [&](AppEvent::Voice& call) { apply_voice(session, std::move(call.event)); },
                 // Every other kind changes only the App; a kind without its `apply` overload
                 // fails to compile here.
                 [&](auto& result) { out = apply(session.app, std::move(result)); },
             },
             event.kind);
}

}  // namespace kestrel::main
