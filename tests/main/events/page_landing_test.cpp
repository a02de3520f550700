#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/message_record.hpp"
#include "app/stored_messages.hpp"
#include "main/shared/session_fixture.hpp"

namespace kestrel::main {
namespace {

using namespace testing;
using gateway::GatewayEvent;
using types::Message;

const types::User me = user("me", "me_name"), ann = user("u1", "ann");

// The account "me" showing channel "c", which holds nothing yet.
SessionFixture showing_c() {
  SessionFixture f;
  f.app() = app_with_server({channel("c", 0)});
  f.app().me = me;
  f.app().remember_user(me);
  f.app().loading_messages.insert("c");
  return f;
}

// Stamped after its id, so that the shown order is the order of the ids.
Message by(const types::User& author, std::string id, std::string nonce = "") {
  Message m = message(id, "c", author, fmt::format("2024-01-01T00:00:00.{:0>9}+00:00", id));
  if (!nonce.empty()) m.nonce = types::Nonce::string(std::move(nonce));
  return m;
}

std::vector<Message> page_of(std::vector<std::string> ids) {
  std::vector<Message> page;
  for (auto& id : ids) page.push_back(by(ann, std::move(id)));
  return page;
}

std::vector<std::string> shown_ids(const app::App& app) { return ids(app.current_messages_sorted()); }

// A page answers a request made a while ago. Whatever came meanwhile, or was held already and is
// newer than the page's newest message, is still there once it has landed, exactly once: a live
// message, the echo of an own send, a copy still sending, a copy whose send failed.
TEST(PageLanding, KeepsWhatCameWhileItWasOnItsWay) {
  enum class When { HeldBefore, BeforeTheReply, AfterIt };
  struct Kind {
    const char* name;
    std::function<void(SessionFixture&)> arrive;
    Message service_copy;  // what a page asked for after it arrived holds
    std::string id;        // its id once all is applied
    bool pending = false, failed = false;
  };
  const Kind kinds[] = {
      {"a live message", [](SessionFixture& f) { f.gateway(GatewayEvent::MessageCreate{by(ann, "200")}); },
       by(ann, "200"), "200"},
      {"the echo of an own send",
       [](SessionFixture& f) {
         f.app().messages_by_channel["c"].push_back(unsent_copy("n1", "c", me));
         f.gateway(GatewayEvent::MessageCreate{by(me, "201", "n1")});
       },
       by(me, "201", "n1"), "201"},
      {"a copy still sending",
       [](SessionFixture& f) { f.app().messages_by_channel["c"].push_back(unsent_copy("n2", "c", me)); }, {}, "n2",
       true, false},
      {"a copy whose send failed",
       [](SessionFixture& f) {
         f.app().messages_by_channel["c"].push_back(unsent_copy("n3", "c", me));
         f.apply(AppEvent::MessageSent{Error("HTTP status server error (500 Internal Server Error)"), "c", "n3"});
       },
       {}, "n3", false, true},
  };
  const std::pair<When, const char*> whens[] = {{When::HeldBefore, "held before the page"},
                                                {When::BeforeTheReply, "arrives before the reply"},
                                                {When::AfterIt, "arrives after it"}};
  for (const Kind& kind : kinds) {
    for (const auto& [when, when_name] : whens) {
      SCOPED_TRACE(fmt::format("{}, {}", kind.name, when_name));
      SessionFixture f = showing_c();
      std::vector<Message> page = page_of({"102", "101", "100"});
      // Held before the request, the service has it (copies it never had); arriving later, the
      // page was made without it.
      if (when == When::HeldBefore && !kind.service_copy.id.empty()) page.insert(page.begin(), kind.service_copy);
      if (when != When::AfterIt) kind.arrive(f);
      f.apply(AppEvent::Messages{"c", page});
      if (when == When::AfterIt) kind.arrive(f);

      EXPECT_EQ(shown_ids(f.app()), (std::vector<std::string>{"100", "101", "102", kind.id}));
      const Message& last = *f.app().current_messages_sorted().back();
      EXPECT_EQ(last.pending, kind.pending);
      EXPECT_EQ(last.failed, kind.failed);
    }
  }
}

// The page replaces what is stored in the span it covers, from its oldest message to its newest:
// a stored message there that the page lacks is gone. Older stored messages stay only when the
// page is full and reaches them; a short page is the whole history, and a full one that does
// not meet them leaves a gap that older pages could never fill.
TEST(PageLanding, ReplacesOnlyTheSpanItCovers) {
  struct Case {
    const char* name;
    std::vector<std::string> stored;
    std::vector<std::string> page;  // newest first, as the service pages
    std::vector<std::string> shown;
  } cases[] = {
      {"a full page meeting older ones keeps them", {"90", "95", "100", "101", "103", "104"}, {"103", "102", "100"},
       {"90", "95", "100", "102", "103", "104"}},
      {"a full page with a gap before it drops them", {"90", "95"}, {"103", "102", "100"}, {"100", "102", "103"}},
      {"a short page is all there is", {"90", "95", "100"}, {"102", "100"}, {"100", "102"}},
      {"an empty page leaves everything", {"90", "95"}, {}, {"90", "95"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionFixture f = showing_c();
    for (const auto& id : c.stored) f.app().messages_by_channel["c"].push_back(by(ann, id));
    f.apply(AppEvent::Messages{"c", page_of(c.page), 3});
    EXPECT_EQ(shown_ids(f.app()), c.shown);
  }

  // Past the 500 a channel keeps, the oldest go, wherever they stand in the list.
  const auto numbers = [](int from, int to) {
    std::vector<std::string> out;
    for (int n = from; n <= to; ++n) out.push_back(std::to_string(n));
    return out;
  };
  SessionFixture f = showing_c();
  for (const auto& id : numbers(2001, 2460)) f.app().messages_by_channel["c"].push_back(by(ann, id));
  std::vector<std::string> newest_first = numbers(1001, 1050);
  std::reverse(newest_first.begin(), newest_first.end());
  f.apply(AppEvent::Messages{"c", page_of(newest_first)});
  std::vector<std::string> kept = numbers(1011, 1050);
  for (const auto& id : numbers(2001, 2460)) kept.push_back(id);
  EXPECT_EQ(shown_ids(f.app()), kept);
}

// A page answered while a delete was on its way still holds the message; once the delete has gone
// through, the message leaves again, whether the person deleted it or the timed auto-delete did.
TEST(PageLanding, AMessageDeletedMeanwhileLeavesOnceTheDeleteWentThrough) {
  const std::pair<const char*, AppEvent> deletes[] = {
      {"a delete", AppEvent::MessageDeleted{{}, "c", "101"}},
      {"an auto-delete", AppEvent::AutoDeleted{{}, "c", "101", {}}},
  };
  for (const auto& [name, deleted] : deletes) {
    SCOPED_TRACE(name);
    SessionFixture f = showing_c();
    f.app().messages_by_channel["c"] = {by(ann, "100"), by(me, "101")};
    app::delete_started(f.app(), "c", "101");
    f.apply(AppEvent::Messages{"c", page_of({"101", "100"})});
    f.apply(deleted);
    EXPECT_EQ(shown_ids(f.app()), std::vector<std::string>{"100"});
  }
}

// Something happens to message 101 while a page of its channel is on its way, made before it
// happened; once all has landed the channel shows the newer state, whatever the page said, and
// nothing is remembered for it any more.
TEST(PageLanding, WhatHappenedWhileAPageWasOnItsWayStaysDone) {
  Message edited = by(me, "101");
  edited.content = "edited";
  edited.edited_timestamp = "2024-01-01T00:10:00.000000+00:00";
  // The arm's own change, before its request.
  const auto edit_locally = [](SessionFixture& f) { app::edit_started(f.app(), "c", "101", "edited"); };
  struct Change {
    const char* name;
    std::function<void(SessionFixture&)> start;   // before the page lands
    std::function<void(SessionFixture&)> answer;  // before it, or after with `answered_late`
    bool deletes;
    bool answered_late = false;
  };
  const Change changes[] = {
      {"an edit on the Gateway", [&](SessionFixture& f) { f.gateway(GatewayEvent::MessageUpdate{edited}); },
       [](SessionFixture&) {}, false},
      {"a delete on the Gateway", [](SessionFixture& f) { f.gateway(GatewayEvent::MessageDelete{"c", "101"}); },
       [](SessionFixture&) {}, true},
      {"an own edit", edit_locally, [&](SessionFixture& f) { f.apply(AppEvent::MessageEdited{edited, "c", "101"}); },
       false},
      {"an own edit answered after the page", edit_locally,
       [&](SessionFixture& f) { f.apply(AppEvent::MessageEdited{edited, "c", "101"}); }, false, true},
      {"an own delete", [](SessionFixture& f) { app::delete_started(f.app(), "c", "101"); },
       [](SessionFixture& f) { f.apply(AppEvent::MessageDeleted{{}, "c", "101"}); }, true},
      {"an own delete answered after the page", [](SessionFixture& f) { app::delete_started(f.app(), "c", "101"); },
       [](SessionFixture& f) { f.apply(AppEvent::MessageDeleted{{}, "c", "101"}); }, true, true},
      {"a timed auto-delete", [](SessionFixture& f) { app::delete_started(f.app(), "c", "101"); },
       [](SessionFixture& f) { f.apply(AppEvent::AutoDeleted{{}, "c", "101", {}}); }, true},
  };
  const auto page = [](std::vector<std::string> newest_first) {
    std::vector<Message> out;
    for (auto& id : newest_first) out.push_back(by(id == "101" ? me : ann, std::move(id)));
    return out;
  };
  const auto store = [&](SessionFixture& f, std::vector<std::string> ids) {
    for (auto& id : ids) f.app().messages_by_channel["c"].push_back(page({id}).front());
  };
  struct Load {
    const char* name;
    // Asks, and gives back what lands the page(s) once the change has started.
    std::function<std::function<void(SessionFixture&)>(SessionFixture&)> ask;
    std::vector<std::string> shown;  // were 101 not touched
    bool holds_101 = true;           // when the change starts
  };
  const Load loads[] = {
      {"a first load",
       [&](SessionFixture& f) {
         store(f, {"101"});  // it came live, or was sent from here
         const auto ticket = f.app().loads.ask_latest("c");
         return [=](SessionFixture& f) { f.apply(AppEvent::Messages{"c", page({"102", "101", "100"}), 50, ticket}); };
       },
       {"100", "101", "102"}},
      {"a reload",
       [&](SessionFixture& f) {
         store(f, {"100", "101", "102"});
         const auto ticket = f.app().loads.ask_latest("c");
         return [=](SessionFixture& f) {
           f.apply(AppEvent::Messages{"c", page({"103", "102", "101", "100"}), 50, ticket});
         };
       },
       {"100", "101", "102", "103"}},
      {"two reloads landing out of order",
       [&](SessionFixture& f) {
         store(f, {"100", "101"});
         const auto first = f.app().loads.ask_latest("c");
         const auto second = f.app().loads.ask_latest("c");
         return [=](SessionFixture& f) {
           f.apply(AppEvent::Messages{"c", page({"102", "101", "100"}), 50, second});
           // Made before 102 was posted: older news than what has landed.
           f.apply(AppEvent::Messages{"c", page({"101", "100"}), 50, first});
         };
       },
       {"100", "101", "102"}},
      {"an older page",
       [&](SessionFixture& f) {
         store(f, {"102", "103"});
         f.app().loading_older.insert("c");
         const auto ticket = f.app().loads.ask_older("c", "102");
         return [=](SessionFixture& f) { f.apply(AppEvent::OlderMessages{"c", page({"101", "100"}), 50, ticket}); };
       },
       {"100", "101", "102", "103"}, false},
  };
  for (const Load& load : loads) {
    for (const Change& change : changes) {
      SCOPED_TRACE(fmt::format("{}, {}", change.name, load.name));
      SessionFixture f = showing_c();
      std::vector<std::string> shown = load.shown;
      if (change.deletes) std::erase(shown, "101");
      // While the answer of an own change is still out, the page does not undo it either.
      const auto expect_newer = [&](bool answered) {
        EXPECT_EQ(shown_ids(f.app()), shown);
        if (change.deletes) return;
        const Message* held = app::find_message(f.app().messages_by_channel["c"], "101");
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->content, "edited");
        EXPECT_EQ(held->pending, !answered);
      };
      const auto land = load.ask(f);
      change.start(f);
      if (!change.answered_late) change.answer(f);
      land(f);
      if (change.answered_late && load.holds_101) expect_newer(false);
      if (change.answered_late) change.answer(f);
      expect_newer(true);
      EXPECT_FALSE(f.app().loads.holds("c"));
    }
  }
}

// Two reloads on their way: the channel shows it is loading until both have come back, in
// whichever order they land and whether or not one of them fails.
TEST(PageLanding, TheChannelLoadsUntilItsLastReloadIsBack) {
  struct Case {
    const char* name;
    bool first_lands_first;
    bool one_fails;
  } cases[] = {
      {"in the order asked", true, false},
      {"out of order", false, false},
      {"the first one failing", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionFixture f = showing_c();
    const auto first = f.app().loads.ask_latest("c");
    const auto second = f.app().loads.ask_latest("c");
    const auto land = [&](app::LoadTicket ticket, bool fails) {
      if (fails) f.apply(AppEvent::Messages{"c", Error("HTTP 500"), 50, ticket});
      else f.apply(AppEvent::Messages{"c", page_of({"101", "100"}), 50, ticket});
    };
    land(c.first_lands_first ? first : second, c.one_fails);
    EXPECT_TRUE(f.app().loading_messages.contains("c"));
    land(c.first_lands_first ? second : first, false);
    EXPECT_FALSE(f.app().loading_messages.contains("c"));
    EXPECT_EQ(shown_ids(f.app()), (std::vector<std::string>{"100", "101"}));
  }
}

// A page asked before a reload that landed first no longer fits in front of what is stored
// when the reload let the older messages go: it is dropped rather than shown behind a gap. When
// the reload kept them it still fits.
TEST(PageLanding, AnOlderPageAskedBeforeAReloadFitsOnlyWhereItWasAsked) {
  struct Case {
    const char* name;
    std::vector<std::string> reload;  // newest first, full
    std::vector<std::string> shown;
  } cases[] = {
      {"the reload left a gap", {"300", "299", "298"}, {"298", "299", "300"}},
      {"the reload met what was stored", {"103", "102", "101"}, {"98", "99", "100", "101", "102", "103"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionFixture f = showing_c();
    for (const auto& id : {"100", "101", "102"}) f.app().messages_by_channel["c"].push_back(by(ann, id));
    f.app().loading_older.insert("c");
    const auto older = f.app().loads.ask_older("c", "100");
    const auto reload = f.app().loads.ask_latest("c");
    f.apply(AppEvent::Messages{"c", page_of(c.reload), 3, reload});
    f.apply(AppEvent::OlderMessages{"c", page_of({"99", "98"}), 3, older});
    EXPECT_EQ(shown_ids(f.app()), c.shown);
    EXPECT_FALSE(f.app().loading_older.contains("c"));
  }
}

// A page holds a message once, however often the reply lists it (the copy edited last), and
// only messages of the channel it was asked for; an update then edits the one copy.
TEST(PageLanding, StoresEachMessageOfTheAskedChannelOnce) {
  Message later = by(ann, "101");
  later.content = "second copy";
  later.edited_timestamp = "2024-01-01T00:05:00.000000+00:00";
  Message elsewhere = by(ann, "105");
  elsewhere.channel_id = "other";
  const std::vector<Message> reply = {by(ann, "102"), by(ann, "101"), later, elsewhere, by(ann, "100")};
  const std::pair<const char*, std::function<void(SessionFixture&)>> pages[] = {
      {"a latest page", [&](SessionFixture& f) { f.apply(AppEvent::Messages{"c", reply}); }},
      {"an older page",
       [&](SessionFixture& f) {
         f.app().messages_by_channel["c"] = {by(ann, "200")};
         f.apply(AppEvent::OlderMessages{"c", reply});
       }},
  };
  for (const auto& [name, land] : pages) {
    SCOPED_TRACE(name);
    SessionFixture f = showing_c();
    land(f);
    std::vector<std::string> shown = ids(f.app().messages_by_channel["c"]);
    std::erase(shown, "200");
    EXPECT_EQ(shown, (std::vector<std::string>{"100", "101", "102"}));
    EXPECT_EQ(app::find_message(f.app().messages_by_channel["c"], "101")->content, "second copy");
    EXPECT_FALSE(f.app().messages_by_channel.contains("other"));

    Message update = by(ann, "101");
    update.content = "updated";
    update.edited_timestamp = "2024-01-01T00:06:00.000000+00:00";  // edited after the page's copy
    f.gateway(GatewayEvent::MessageUpdate{update});
    const auto& stored = f.app().messages_by_channel["c"];
    EXPECT_EQ(std::count_if(stored.begin(), stored.end(), [](const Message& m) { return m.id == "101"; }), 1);
    EXPECT_EQ(app::find_message(stored, "101")->content, "updated");
  }
}

// A server may answer a page with far more than was asked for: only the newest of them are kept,
// oldest first as a channel keeps them, and never more than a channel keeps.
TEST(PageLanding, KeepsAtMostWhatWasAskedForNewestFirst) {
  struct Case {
    const char* name;
    std::size_t received;
    std::uint32_t asked;
    std::size_t kept;
  } cases[] = {{"a page of 50 answered with 1,000", 1000, 50, 50},
               {"asked for more than a channel keeps", 800, 1000, 500},
               {"fewer than asked", 20, 50, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> newest_first;
    for (std::size_t i = c.received; i > 0; --i) newest_first.push_back(std::to_string(1000 + i));
    // Shuffled by a fixed rule, so "newest" must come from the ids, not from the places.
    std::vector<std::string> received = newest_first;
    for (std::size_t i = 0; i + 1 < received.size(); i += 2) std::swap(received[i], received[i + 1]);
    std::rotate(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(received.size() / 3), received.end());

    std::vector<std::string> expected(newest_first.rbegin() + static_cast<std::ptrdiff_t>(c.received - c.kept),
                                      newest_first.rend());

    SessionFixture latest = showing_c();
    latest.apply(AppEvent::Messages{"c", page_of(received), c.asked});
    EXPECT_EQ(ids(latest.app().messages_by_channel["c"]), expected);

    SessionFixture older = showing_c();
    older.app().messages_by_channel["c"] = {by(ann, "9000")};
    older.apply(AppEvent::OlderMessages{"c", page_of(received), c.asked});
    std::vector<std::string> with_stored = expected;
    with_stored.push_back("9000");
    EXPECT_EQ(ids(older.app().messages_by_channel["c"]), with_stored);
  }
}

}  // namespace
}  // namespace kestrel::main

namespace kestrel::main {
namespace {

// A page that would land in front of a gap is dropped: an older page whose message it was asked
// before was pushed out by live messages past the cap meanwhile, and a reload the service made
// before another one asked earlier, landing after it with 50 and more messages between them.
TEST(PageLanding, APageThatWouldStandInFrontOfAGapIsDropped) {
  const auto numbers = [](int from, int to) {
    std::vector<std::string> out;
    for (int n = from; n <= to; ++n) out.push_back(std::to_string(n));
    return out;
  };
  const auto newest_first = [&](int from, int to) {
    std::vector<std::string> ids = numbers(from, to);
    std::reverse(ids.begin(), ids.end());
    return page_of(ids);
  };
  {
    SCOPED_TRACE("an older page, its message pushed out past the cap");
    SessionFixture f = showing_c();
    for (const auto& id : numbers(1000, 1049)) f.app().messages_by_channel["c"].push_back(by(ann, id));
    f.app().loading_older.insert("c");
    const auto ticket = f.app().loads.ask_older("c", "1000");
    for (const auto& id : numbers(2000, 2500)) f.gateway(GatewayEvent::MessageCreate{by(ann, id)});
    ASSERT_EQ(shown_ids(f.app()).front(), "2001") << "1000 was pushed out";
    f.apply(AppEvent::OlderMessages{"c", newest_first(950, 999), 50, ticket});
    EXPECT_EQ(shown_ids(f.app()), numbers(2001, 2500));
  }
  {
    SCOPED_TRACE("two reloads the service answered in the other order");
    SessionFixture f = showing_c();
    const auto first = f.app().loads.ask_latest("c");
    const auto second = f.app().loads.ask_latest("c");
    // The second was made first, before 60 more messages were posted; the first after them.
    f.apply(AppEvent::Messages{"c", newest_first(1061, 1110), 50, first});
    f.apply(AppEvent::Messages{"c", newest_first(1001, 1050), 50, second});
    EXPECT_EQ(shown_ids(f.app()), numbers(1061, 1110));
  }
}

// A message that comes by another road than a page, older than the oldest of a full latest page
// that landed first, would stand in front of it past a gap: the messages between were never told
// (the live connection closed, or behind, with more posts than a page holds). It is left to the
// older page that brings it where it meets what is stored; an own send's copy is settled all the
// same, with no failure and its timed delete set up; an own delete refused after the page does
// not put its copy back there. Before any page, nothing is missing between.
TEST(PageLanding, AMessageByAnotherRoadOlderThanAFullPageWaitsForTheOlderPage) {
  const auto newest_first = [](int from, int to) {
    std::vector<std::string> ids;
    for (int n = to; n >= from; --n) ids.push_back(std::to_string(n));
    return page_of(ids);
  };
  struct Case {
    const char* name;
    bool page_first;  // a full latest page of 1100..1149 lands before the message comes
    std::function<void(SessionFixture&)> arrive;  // message 1000 comes, by its road
    bool own;
    bool deleting = false;  // 1000 is stored, and its delete on its way before the page
  } cases[] = {
      {"an own send's answer after the page", true,
       [](SessionFixture& f) { f.apply(AppEvent::MessageSent{by(me, "1000", "n1"), "c", "n1"}); }, true},
      {"an own send's echo, then its answer, after the page", true,
       [](SessionFixture& f) {
         f.gateway(GatewayEvent::MessageCreate{by(me, "1000", "n1")});
         f.apply(AppEvent::MessageSent{by(me, "1000", "n1"), "c", "n1"});
       },
       true},
      {"a late live message after the page", true,
       [](SessionFixture& f) { f.gateway(GatewayEvent::MessageCreate{by(ann, "1000")}); }, false},
      {"an own delete refused after the page", true,
       [](SessionFixture& f) {
         f.apply(AppEvent::MessageDeleted{Error("HTTP status client error (403 Forbidden)"), "c", "1000"});
       },
       false, true},
      {"an own send's answer before any page", false,
       [](SessionFixture& f) { f.apply(AppEvent::MessageSent{by(me, "1000", "n1"), "c", "n1"}); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionFixture f = showing_c();
    f.app().settings.opsec_auto_delete = true;
    if (c.own) app::send_started(f.app(), "c", "n1", unsent_copy("n1", "c", me));
    if (c.deleting) {
      f.app().messages_by_channel["c"].push_back(by(me, "1000"));
      app::delete_started(f.app(), "c", "1000");
    }
    if (c.page_first) {
      f.apply(AppEvent::Messages{"c", newest_first(1100, 1149), 50, f.app().loads.ask_latest("c")});
    } else {
      f.gateway(GatewayEvent::MessageCreate{by(ann, "1100")});
    }
    c.arrive(f);
    const std::vector<std::string> shown = shown_ids(f.app());
    if (!c.page_first) {
      EXPECT_EQ(shown, (std::vector<std::string>{"1000", "1100"}));
      continue;
    }
    EXPECT_EQ(shown.front(), "1100") << "nothing in front of the page";
    EXPECT_EQ(shown.size(), 50u) << "the own copy is settled";
    if (c.own) {
      EXPECT_EQ(f.app().sending, 0u);
      EXPECT_TRUE(f.app().sends.empty());
      ASSERT_EQ(f.app().opsec_queue.size(), 1u);
      EXPECT_EQ(f.app().opsec_queue[0].message_id, "1000");
    }
    // The older page files it where it meets what is stored.
    f.apply(AppEvent::OlderMessages{"c", newest_first(1000, 1099), 100, f.app().loads.ask_older("c", "1100")});
    EXPECT_EQ(shown_ids(f.app()).front(), "1000");
    EXPECT_EQ(shown_ids(f.app()).size(), 150u);
  }
}

}  // namespace
}  // namespace kestrel::main
