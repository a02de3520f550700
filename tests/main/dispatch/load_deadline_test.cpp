#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <variant>

#include "main/events/apply_steps.hpp"
#include "service_fixture.hpp"

namespace kestrel::main {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// A page whose body comes a byte at a time is never silent for long, yet its load ends at the
// request's overall limit, with a failure that says so, and the channel stops showing it is
// loading. The trickle takes 5 s, ten times the limit: the service's pace decides, not the machine's.
TEST(LoadDeadline, ATricklingPageEndsItsLoadAtTheOverallLimit) {
  ServiceRig rig;
  net::Timeouts limited;
  limited.total = 500ms;
  rest::Seams seams{rig.service.origin() + api, net::TlsContext::with_roots(rig.service.ca_pem()).value(), {}, {}, {}};
  seams.timeouts = limited;
  rig.rest = rest::Rest::create("tok", std::move(seams)).value();
  fake::Reply page = fake::Reply::json(200, std::string(100, ' ') + "[]");
  page.trickle = 50ms;
  rig.service.route("GET", std::string(api) + "/channels/10/messages", page);

  rig.dispatch(app::Action::LoadMessages{"10"});
  auto events = rig.run();
  ASSERT_EQ(events.size(), 1u);
  auto& landed = std::get<AppEvent::Messages>(events[0].kind);
  ASSERT_FALSE(landed.result) << "the page was read whole";
  apply(rig.app, std::move(landed));
  EXPECT_FALSE(rig.app.loading_messages.contains("10")) << "the spinner runs on";
  EXPECT_NE(rig.app.status.find("no whole answer within 500 ms"), std::string::npos) << rig.app.status;
}

}  // namespace
}  // namespace kestrel::main
