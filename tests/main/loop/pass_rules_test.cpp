/*
 * Tests two rules of the main loop's pass, each table-driven with the case's name attached to any
 * failed expectation. clamp_selections pulls the selected server row and channel index back inside
 * the lists of an app that holds one server. shows_loading answers whether any in-flight mark that
 * draws a spinner is set.
 */
#include "main/loop/pass_rules.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "app/fixtures.hpp"
#include "support/numbered.hpp"

namespace kestrel::main {
namespace {

using app::testing::app_with_server;
using app::testing::channel;
using app::testing::guild;

TEST(ClampSelections, BringsSelectionsBackInsideTheirLists) {
  struct Case {
    const char* name;
    std::size_t guild, channel;
    std::size_t want_guild, want_channel;
    // The one server always sits at row 1, with row 0 for direct messages, so a server past the
    // list clamps to 1.
    int channels;  // text channels of the one server
  };
  // A channel at or past the count becomes the last index: 9 or 3 with three channels both give 2.
  // With no channels, or on the direct-message row with no DMs, the channel falls to 0.
  const Case cases[] = {
      {"inside stays", 1, 1, 1, 1, 3},
      {"server past the list: the last server", 5, 0, 1, 0, 3},
      {"channel past the list: the last channel", 1, 9, 1, 2, 3},
      {"channel equal to the count: the last channel", 1, 3, 1, 2, 3},
      {"no channels: 0", 1, 4, 1, 0, 0},
      {"the direct-message row with no DMs: channel 0", 0, 2, 0, 0, 3},
  };
  for (const Case& c : cases) {
    std::vector<types::Channel> channels;
    // A fresh app and channel list are built per case, so no clamp carries over from an earlier
    // case.
    for (int i = 0; i < c.channels; ++i) channels.push_back(channel(test::numbered("c", i), 0, i));
    app::App app = app_with_server(std::move(channels));
    app.selected_guild = c.guild;
    app.selected_channel = c.channel;
    clamp_selections(app);
    EXPECT_EQ(app.selected_guild, c.want_guild) << c.name;
    EXPECT_EQ(app.selected_channel, c.want_channel) << c.name;
  }
}

// Each case sets a single mark on an otherwise idle app, and that mark alone must flip the answer.
TEST(ShowsLoading, EachInFlightMarkCountsAndNothingElse) {
  const std::pair<const char*, std::function<void(app::App&)>> cases[] = {
      {"servers", [](app::App& a) { a.loading_guilds = true; }},
      {"direct messages", [](app::App& a) { a.loading_dms = true; }},
      {"a server's channels", [](app::App& a) { a.loading_guild_channels.insert("g1"); }},
      {"a channel's messages", [](app::App& a) { a.loading_messages.insert("c1"); }},
      {"a send", [](app::App& a) { a.sending = true; }},
      {"a loading profile", [](app::App& a) { a.profile.emplace().loading = true; }},
      {"a running job in front", [](app::App& a) {
         a.jobs["j"].status = app::JobStatus::Running{};
         a.foreground_job = "j";
       }},
  };
  for (const auto& [name, mark] : cases) {
    app::App app;
    // Cleared first so the baseline is idle; only then does the false-then-true pair show that
    // this one mark caused the change.
    app.loading_guilds = app.loading_dms = false;
    EXPECT_FALSE(shows_loading(app)) << name;
    mark(app);
    EXPECT_TRUE(shows_loading(app)) << name;
  }
  // Marks that exist but must not count: together they still leave shows_loading false.
  app::App idle;
  idle.loading_guilds = idle.loading_dms = false;
  idle.profile.emplace().loading = false;  // a profile already shown does not animate
  idle.loading_older.insert("c1");         // older pages have no spinner
  idle.jobs["done"].status = app::JobStatus::Done{};
  idle.foreground_job = "done";            // a finished job's popup has no spinner
  idle.jobs["bg"].status = app::JobStatus::Running{};  // nor has a job in the background
  EXPECT_FALSE(shows_loading(idle));
}

}  // namespace
}  // namespace kestrel::main
