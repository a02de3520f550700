#include "main/events/apply_event.hpp"

#include <string>
#include <variant>

#include "app/notice.hpp"
#include "main/events/apply_live.hpp"
#include "main/events/apply_steps.hpp"

namespace kestrel::main {
namespace {

// Whether the event reports a failure: a result or outcome that is an error, an auto-delete not
// yet done, a post never confirmed, one of a group's invitations that failed, or the Gateway's end.
bool reports_failure(const AppEvent& event) {
  return std::visit(app::Overloaded{
                        [](const AppEvent::Gateway& live) {
                          return std::holds_alternative<gateway::GatewayEvent::Failed>(live.event.kind);
                        },
                        [](const AppEvent::AutoDeleted& deleted) {
                          return deleted.outcome.kind != rest::DeleteOutcome::Kind::Gone;
                        },
                        [](const AppEvent::SendUnconfirmed&) { return true; },
                        [](const AppEvent::RecipientsAdded& added) {
                          for (const auto& [user_id, outcome] : added.results)
                            if (!outcome) return true;
                          return false;
                        },
                        [](const auto& payload) {
                          if constexpr (requires { payload.result.has_value(); }) return !payload.result.has_value();
                          else return false;
                        },
                    },
                    event.kind);
}

// A failure the event put up holds the row; a notice of background work that went well yields
// to a failure still held.
void settle_notice(app::App& app, std::string shown, bool failed, app::NoticeClock::time_point now) {
  if (app.status == shown) return;
  if (failed) app::show_failure(app, std::move(app.status), now);
  else if (!app::notice_open(app, now)) app.status = std::move(shown);
}

}  // namespace

void apply_event_inner(std::optional<app::Action>& out, Session& session, AppEvent event,
                       std::chrono::steady_clock::time_point now) {
  out.reset();
  std::string shown = session.app.status;
  const bool failed = reports_failure(event);
  std::visit(app::Overloaded{
                 [&](AppEvent::Gateway& live) { apply_gateway(session, std::move(live.event)); },
                 [&](AppEvent::Voice& call) { apply_voice(session, std::move(call.event)); },
                 // Every other kind changes only the App; a kind without its `apply` overload
                 // fails to compile here.
                 [&](auto& result) { out = apply(session.app, std::move(result)); },
             },
             event.kind);
  settle_notice(session.app, std::move(shown), failed, now);
}

}  // namespace kestrel::main
