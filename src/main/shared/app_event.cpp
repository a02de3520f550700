#include "main/shared/app_event.hpp"

namespace kestrel::main {

bool frees_a_large_reply(const AppEvent& event) {
  if (const auto* live = std::get_if<AppEvent::Gateway>(&event.kind))
    return std::holds_alternative<gateway::GatewayEvent::Ready>(live->event.kind);
  // A decoded picture leaves behind, in a worker's arena, what decoding freed below the mapping
  // threshold (rows, smaller pictures shrunk on the way).
  return std::holds_alternative<AppEvent::Messages>(event.kind) ||
         std::holds_alternative<AppEvent::ImageDecoded>(event.kind) ||
         std::holds_alternative<AppEvent::OlderMessages>(event.kind) ||
         std::holds_alternative<AppEvent::GuildsLoaded>(event.kind) ||
         std::holds_alternative<AppEvent::DmsLoaded>(event.kind);
}

}  // namespace kestrel::main
