#include <algorithm>
#include <optional>
#include <utility>

#include "main/dispatch/auto_delete.hpp"
#include "main/loop/app_loop.hpp"
#include "main/loop/pass_rules.hpp"

// What the main loop asks of the ticker after a pass, and what a tick does.
namespace kestrel::main {

bool AppLoop::animating() const {
  if (switcher_ || quick_switch_) return true;
  return std::any_of(sessions_.begin(), sessions_.end(), [](const auto& s) { return shows_loading(s.second.app); });
}

// Only a change is sent, so a beat keeps its phase; a tick of a one-time plan used it up.
void AppLoop::plan_ticks() {
  TickPlan plan{.beat = animating(), .at = std::nullopt};
  if (!plan.beat) {
    const auto now = seams_.now();
    const auto wall_now = seams_.wall_now();
    for (const auto& [key, session] : sessions_)
      if (const auto due = next_auto_delete(session.app, now, wall_now); due && (!plan.at || *due < *plan.at))
        plan.at = due;
  }
  if (plan == planned_) return;
  planned_ = plan;
  plan_tx_.send(plan);
}

void AppLoop::on_tick() {
  if (!planned_.beat) planned_ = TickPlan{};
  if (animating()) {
    for (auto& [key, session] : sessions_) ++session.app.tick;
    dirty_ = true;
  }
  for (auto& [key, session] : sessions_) {
    for (app::OpsecEntry& entry : take_due_auto_deletes(session.app, seams_.wall_now()))
      seams_.start_auto_delete(session, std::move(entry), key, tx_);
    for (app::OpsecEntry& entry : take_due_auto_delete_retries(session.app, seams_.now()))
      seams_.start_auto_delete(session, std::move(entry), key, tx_);
  }
  if (quick_switch_ && seams_.now() - quick_switch_->pressed >= quick_switch_pause) commit_quick_switch();
}

}  // namespace kestrel::main
