#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <fmt/format.h>

#include "app/notice.hpp"
#include "main/shared/session_fixture.hpp"

namespace kestrel::main {
namespace {

using namespace testing;

// A refusal as the REST layer reports it: where it struck, then the service's reason.
Error refused(std::string reason, unsigned status = 403) {
  return Error(std::move(reason)).context(fmt::format("HTTP status client error ({}) for url (https://h/api/v10/x)", status));
}

// The popups that ask for something may be closed while the request is under way (Esc closes
// them even while busy). However their request fails, the failure reaches the person: the popup
// still open shows the whole chain and takes keys again; closed, the status says what failed and
// its innermost cause, held against the notices of work that went well.
TEST(PopupFailures, ReachThePopupWhenOpenElseTheStatusWithTheirCause) {
  struct Case {
    const char* name;
    std::function<app::FormState&(app::App&)> open;  // opens the popup, busy, and gives its form
    std::function<AppEvent()> failure;
    std::string popup_error;
    std::string status;
  };
  const Case cases[] = {
      {"join",
       [](app::App& app) -> app::FormState& { return app.join_modal.emplace(app::JoinModal{"abc", {}}).form; },
       [] { return AppEvent{AppEvent::InviteJoined{refused("Unknown Invite (10006)", 404), false, 1}}; },
       "HTTP status client error (404) for url (https://h/api/v10/x): Unknown Invite (10006)",
       "join: Unknown Invite (10006)"},
      {"group",
       [](app::App& app) -> app::FormState& { return app.user_picker.emplace().form; },
       [] { return AppEvent{AppEvent::GroupCreated{refused("Missing Access (50001)"), 1}}; },
       "HTTP status client error (403) for url (https://h/api/v10/x): Missing Access (50001)",
       "group: Missing Access (50001)"},
      {"invite: each failure, the users that made it unsaid",
       [](app::App& app) -> app::FormState& {
         app.user_picker.emplace().target_group = "grp";
         return app.user_picker->form;
       },
       [] {
         return AppEvent{AppEvent::RecipientsAdded{
             "grp", {{"u1", refused("Unknown User (10013)", 404)}, {"u2", Status{}},
                     {"u3", Error("connection refused").context("connect")}},
             1}};
       },
       "2 failed: HTTP status client error (404) for url (https://h/api/v10/x): Unknown User (10013); connect: "
       "connection refused",
       "invite: Unknown User (10013); connection refused"},
      {"new channel",
       [](app::App& app) -> app::FormState& {
         return app.create_channel.emplace(app::CreateChannelModal{"b", "new", {}, 0}).form;
       },
       [] { return AppEvent{AppEvent::ChannelCreated{refused("Missing Permissions (50013)"), "b", 1}}; },
       "HTTP status client error (403) for url (https://h/api/v10/x): Missing Permissions (50013)",
       "new channel: Missing Permissions (50013)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      SessionFixture f;
      app::FormState& form = c.open(f.app());
      form.busy = true;
      form.ticket = 1;  // the request's, whose answer carries it
      EXPECT_FALSE(f.apply(c.failure()));
      EXPECT_FALSE(form.busy) << "the popup takes keys again";
      EXPECT_EQ(form.error, c.popup_error);
      EXPECT_EQ(f.app().status, "connecting…") << "the popup tells it";
    }
    {
      SessionFixture f;  // the popup closed while its request was under way
      EXPECT_FALSE(f.apply(c.failure()));
      EXPECT_EQ(f.app().status, c.status);
      EXPECT_EQ(f.app().notice_held_until, f.now + app::failure_hold) << "held as a failure";
    }
  }
}

}  // namespace
}  // namespace kestrel::main
