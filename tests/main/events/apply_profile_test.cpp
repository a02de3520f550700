/*
 * Tests how profile-popup replies are applied. A profile, note or block reply changes the popup
 * only when its user id matches the popup's. Failures show inside the popup, not in the global
 * status. Replies that arrive with no popup open change nothing visible. Each test builds a fresh
 * AppFixture, opens the popup with open_profile, feeds events through apply and then inspects the
 * app's state.
 */
#include <gtest/gtest.h>

#include <string>

#include "app_fixture.hpp"

namespace kestrel::main {
namespace {

using namespace testing;

// Builds a profile whose only filled field is its user, made by the fixture's user helper.
types::UserProfile profile_of(std::string id, std::string name) {
  types::UserProfile p;
  p.user = user(std::move(id), std::move(name));
  return p;
}

// Leaves the popup as a request for user_id would, open and loading; emplace replaces any popup
// already open.
void open_profile(app::App& app, std::string user_id) {
  app.profile.emplace().user_id = std::move(user_id);
  app.profile->loading = true;
}

TEST(ApplyProfile, ProfileReachesOnlyThePopupOfTheUserAsked) {
  AppFixture f;
  open_profile(f.app(), "b");
  // A's reply and A's failure arrive after the popup was reopened on B.
  f.apply(AppEvent::ProfileLoaded{"a", profile_of("a", "ann")});
  // Both a success and a failure for the wrong user must leave B's popup untouched.
  f.apply(AppEvent::ProfileLoaded{"a", Error("HTTP status client error (403 Forbidden) for url (u)")});
  EXPECT_TRUE(f.app().profile->loading);
  EXPECT_FALSE(f.app().profile->error);
  EXPECT_FALSE(f.app().profile->profile);
  // The user cache still takes the profile even though the popup ignores it.
  EXPECT_TRUE(f.app().users.contains("a"));  // remembered all the same

  f.apply(AppEvent::ProfileLoaded{"b", profile_of("b", "bob")});
  EXPECT_FALSE(f.app().profile->loading);
  ASSERT_TRUE(f.app().profile->profile);
  EXPECT_EQ(f.app().profile->profile->user.username, "bob");
}

TEST(ApplyProfile, ProfileFailureEndsLoadingAndShowsInThePopup) {
  AppFixture f;
  open_profile(f.app(), "b");
  f.apply(AppEvent::ProfileLoaded{"b", Error("parse profile")});
  EXPECT_FALSE(f.app().profile->loading);
  EXPECT_EQ(f.app().profile->error, "parse profile");
  // The global status keeps its starting "connecting…", so the failure is shown in the popup
  // alone.
  EXPECT_EQ(f.app().status, "connecting…");
}

TEST(ApplyProfile, NoteAndBlockRepliesGoToTheirPopupOnly) {
  // The note fields are the popup's expected note state; popup_status is the popup's expected
  // status line, nullopt where the reply must leave it alone.
  struct Case {
    const char* name;
    AppEvent event;
    std::string note_input;
    bool note_loaded;
    bool note_failed;
    std::optional<std::string> popup_status;
  } cases[] = {
      {"note loaded", AppEvent::NoteLoaded{"b", std::string("likes tea")}, "likes tea", true, false, std::nullopt},
      {"note unreadable", AppEvent::NoteLoaded{"b", Error("parse note")}, "", true, true, std::nullopt},
      {"note for another user", AppEvent::NoteLoaded{"a", std::string("x")}, "", false, false, std::nullopt},
      {"note saved", AppEvent::NoteSaved{{}, "b"}, "", false, false, "note saved"},
      {"note not saved", AppEvent::NoteSaved{Error("e1"), "b"}, "", false, false, "note: e1"},
      {"blocked", AppEvent::UserBlocked{{}, "b"}, "", false, false, "blocked"},
      {"not blocked", AppEvent::UserBlocked{Error("e2"), "b"}, "", false, false, "block: e2"},
      {"block of another user", AppEvent::UserBlocked{{}, "a"}, "", false, false, std::nullopt},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture f;
    open_profile(f.app(), "b");
    // Marked busy so the check below can prove that only a reply carrying a popup status clears
    // it.
    f.app().profile->busy = true;
    f.apply(std::move(c.event));
    EXPECT_EQ(f.app().profile->note_input, c.note_input);
    EXPECT_EQ(f.app().profile->note_loaded, c.note_loaded);
    EXPECT_EQ(f.app().profile->note_failed, c.note_failed);
    EXPECT_EQ(f.app().profile->status, c.popup_status);
    EXPECT_EQ(f.app().profile->busy, !c.popup_status);
    EXPECT_EQ(f.app().status, "connecting…");
  }
}

// No popup is opened here: the replies for "b" must neither create one nor fall back to the global
// status.
TEST(ApplyProfile, RepliesAfterThePopupClosedShowNothing) {
  AppFixture f;
  f.apply(AppEvent::NoteSaved{Error("e1"), "b"});
  f.apply(AppEvent::UserBlocked{Error("e2"), "b"});
  f.apply(AppEvent::ProfileLoaded{"b", Error("e3")});
  EXPECT_FALSE(f.app().profile);
  EXPECT_EQ(f.app().status, "connecting…");
}

}  // namespace
}  // namespace kestrel::main
