#include <gtest/gtest.h>

#include "ui/message_view.hpp"
#include "ui/mentions.hpp"
#include "ui/pgp_banner.hpp"
#include "ui/wrap.hpp"
#include "ui_fixtures.hpp"

namespace kestrel::ui {
namespace {

using namespace testing;
namespace p = palette;

constexpr int width = 40;

tui::Buffer view(const app::App& app, int height = 12) {
  return paint(width, height, [&](tui::Frame& f) { draw_messages(app, f.area(), f); });
}

// The inside rows of the view, without the side borders.
std::vector<std::string> inside(const tui::Buffer& buf) {
  std::vector<std::string> out;
  for (int y = 1; y + 1 < buf.area().height; ++y) out.push_back(cells(buf, 1, y, width - 2));
  return out;
}

// The same rows as a text picture: each padded to the inside width.
std::vector<std::string> padded(std::vector<std::string> rows, std::size_t count) {
  rows.resize(count);
  for (std::string& row : rows) {
    const auto w = text::display_width(row);
    row += std::string(static_cast<std::size_t>(width - 2) - std::min<std::size_t>(w, width - 2), ' ');
  }
  return rows;
}

std::string at(int minute) { return "2024-05-01T10:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":00+02:00"; }

app::App channel_app(types::MessageList messages) {
  app::App app = server_app({channel("general", 0), channel("lounge", 2)});
  app.messages_by_channel["general"] = std::move(messages);
  app.settings.images_enabled = false;
  return app;
}

types::Message text_message(std::string id, types::User author, int minute, std::string content) {
  types::Message m = message(std::move(id), "general", std::move(author), at(minute));
  m.content = std::move(content);
  return m;
}

const types::User ann = user("1", "ann", "Ann");
const types::User bob = user("2", "bob");

TEST(MessageView, HeadersSystemLinesMentionsAndAttachments) {
  types::Message joined = message("m3", "general", bob, at(2));
  joined.type = 7;
  types::Message empty_with_file = text_message("m5", ann, 4, "");
  types::Attachment file;
  file.filename = "notes.txt";
  file.size = 2048;
  empty_with_file.attachments.push_back(file);
  app::App app = channel_app({
      text_message("m1", ann, 0, "hello <@2> and <@!77>"),
      text_message("m2", ann, 1, "again"),
      joined,
      text_message("m4", ann, 3, "back"),
      empty_with_file,
  });
  app.users["2"] = bob;
  const tui::Buffer buf = view(app);
  EXPECT_EQ(test::rows(buf)[0], box_top(" # general ", width));
  EXPECT_EQ(inside(buf), padded({
                             "  Ann 10:00",
                             "  hello @bob and @77",
                             "  again",
                             "  → bob joined the server  10:02",
                             "  Ann 10:03",
                             "  back",
                             "  ",
                             "  📎 notes.txt (2 KB)",
                         },
                         10));
  const test::Legend legend{{'|', look(p::muted, p::pane_bg)}, {'_', look(tui::Color::reset(), p::pane_bg)},
                            {'A', look(p::accent, p::pane_bg, bold)},
                            {'i', look(p::muted, p::pane_bg, italic)}, {'t', look(p::text, p::pane_bg)}};
  const auto looks = test::look_rows(buf, legend);
  EXPECT_EQ(looks[1].substr(0, 12), "|__AAAA|||||");  // the time is muted, like the border
  EXPECT_EQ(looks[2].substr(0, 21), "|__tttttttttttttttttt");
  EXPECT_EQ(looks[4].substr(0, 33), "|__||" + std::string(21, 'i') + "|||||||");
}

TEST(MessageView, LongWordsAndWideTextWrapWithoutLoss) {
  const std::string word = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  app::App app = channel_app({text_message("m1", ann, 0, word + "\n\n日本語のテキスト")});
  EXPECT_EQ(inside(view(app)), padded({"  Ann 10:00", "  abcdefghijklmnopqrstuvwxyz0123456789", "  ABCD", "  ",
                                       "  日本語のテキスト"},
                                      10));
}

// A text written with CRLF line ends shows its lines as they are; a carriage return anywhere
// else is still a control character and shows as the replacement.
TEST(MessageView, CarriageReturnsOfLineBreaksAreDropped) {
  app::App app = channel_app({text_message("m1", ann, 0, "first\r\nsecond\r\n\r\nstray\rcr\r")});
  EXPECT_EQ(inside(view(app)), padded({"  Ann 10:00", "  first", "  second", "  ", "  stray\uFFFDcr\uFFFD"}, 10));
}

TEST(MessageView, PendingFailedAndDecryptedMessages) {
  types::Message pending = text_message("n1", ann, 0, "wait");
  pending.pending = true;
  types::Message failed = text_message("n2", ann, 1, "oops");
  failed.failed = true;
  app::App app = channel_app({pending, failed, text_message("m3", ann, 2, "-----BEGIN sealed-----")});
  app.decrypted["m3"] = "secret";
  app.tick = 1;
  const tui::Buffer buf = view(app);
  EXPECT_EQ(inside(buf), padded({"  Ann 10:00", "  wait  ⠙ sending", "  oops", "  ✗ failed",
                                 "  🔒 encrypted (decrypted locally)", "  secret"},
                                10));
  EXPECT_EQ(test::look_at(buf, 3, 2), look(p::muted, p::pane_bg));
  EXPECT_EQ(test::look_at(buf, 3, 3), look(p::red, p::pane_bg));
  EXPECT_EQ(test::look_at(buf, 3, 4), look(p::red, p::pane_bg, bold));
  EXPECT_EQ(test::look_at(buf, 3, 6), look(p::text, p::pane_bg));
}

// A send the service refused says why on a row of its own under its text: the innermost cause,
// cut to the pane, however long. Selected, the message shows the whole chain, wrapped, never
// raw on the terminal, and the window takes in all of it.
TEST(MessageView, AFailedSendSaysWhyCutToThePaneAndWholeWhenSelected) {
  types::Message refused = text_message("n1", ann, 0, "hi");
  refused.failed = true;
  refused.failure = Error("You are missing the following permissions SEND_MESSAGES\x1b[31m")
                        .context("HTTP status client error (403 Forbidden) for url (https://h/c/9)");
  app::App app = channel_app({refused, text_message("m2", bob, 1, "after")});
  tui::Buffer buf = view(app);
  EXPECT_EQ(inside(buf), padded({"  Ann 10:00", "  hi", "  ✗ failed: You are missing the follo…", "  bob 10:01", "  after"}, 10));
  EXPECT_EQ(test::look_at(buf, 3, 3), look(p::red, p::pane_bg, bold));
  EXPECT_EQ(test::look_at(buf, 37, 3), look(p::red, p::pane_bg, bold));

  app.focus = app::Pane::Messages;
  app.selected_message = "n1";
  buf = view(app, 9);  // 7 rows inside: the selected message's 7 fill it
  EXPECT_EQ(inside(buf), padded({"▎ Ann 10:00", "▎ hi", "▎ ✗ failed: HTTP status client error", "▎ (403 Forbidden) for url",
                                 "▎ (https://h/c/9): You are missing", "▎ the following permissions",
                                 "▎ SEND_MESSAGES\uFFFD[31m"},
                                7));
  EXPECT_EQ(test::look_at(buf, 3, 5), look(p::red, p::selection_bg, bold));
}

// A delete the service refused says why on the message, as a failed send does: the reason cut
// to the pane, and selected, the whole of it, the permission that is missing included.
TEST(MessageView, ARefusedDeleteSaysWhyOnItsMessage) {
  app::App app = channel_app({text_message("m1", ann, 0, "hi"), text_message("m2", bob, 1, "after")});
  app.delete_refusals.emplace("m1", Error("Error: You are missing the following permissions: MANAGE_MESSAGES")
                                        .context("HTTP status client error (403 Forbidden) for url (https://h/c/9)"));
  tui::Buffer buf = view(app);
  EXPECT_EQ(inside(buf), padded({"  Ann 10:00", "  hi", "  ✗ delete refused: Error: You are mi…", "  bob 10:01", "  after"},
                                10));
  EXPECT_EQ(test::look_at(buf, 3, 3), look(p::red, p::pane_bg, bold));

  app.focus = app::Pane::Messages;
  app.selected_message = "m1";
  buf = view(app, 9);
  EXPECT_EQ(inside(buf), padded({"▎ Ann 10:00", "▎ hi", "▎ ✗ delete refused: HTTP status", "▎ client error (403 Forbidden) for",
                                 "▎ url (https://h/c/9): Error: You are", "▎ missing the following permissions:",
                                 "▎ MANAGE_MESSAGES"},
                                7));
}

std::string without_trailing_blanks(std::string row) {
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// A text past the size whose rows drawing keeps from frame to frame: prose with mentions, wide
// and joined characters, line breaks and a word longer than any row.
std::string long_text(std::string_view marker) {
  std::string out;
  for (int i = 0; out.size() < 9000; ++i) {
    out += "word " + std::to_string(i) + " <@2> 漢字かな 👍🏽 ";
    if (i % 13 == 12) out += "\n";
    if (i % 41 == 40) out += std::string(150, 'x') + ' ';
  }
  return out + std::string(marker);
}

// The rows of a long message are kept between frames: each frame must still show what the text,
// the names it mentions and the width give now, wherever the window is inside it.
TEST(MessageView, ALongMessagesKeptRowsFollowItsTextNamesAndWidth) {
  app::App app = channel_app({text_message("m1", ann, 0, long_text("the end"))});
  app.remember_user(bob);
  struct Step {
    const char* name;
    void (*change)(app::App&);
    int width;
  } steps[] = {
      {"first frame", [](app::App&) {}, 50},
      {"scrolled into it", [](app::App& a) { a.message_scroll = 150; }, 50},
      {"edited", [](app::App& a) { a.messages_by_channel["general"][0].content = long_text("edited"); }, 50},
      {"its mention renamed", [](app::App& a) { a.users["2"].global_name = "Robert the Second"; }, 50},
      {"narrower", [](app::App&) {}, 37},
      {"at its top", [](app::App& a) { a.message_scroll = 32767; }, 37},
      {"at its end", [](app::App& a) { a.message_scroll = 0; }, 37},
  };
  constexpr int height = 14;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change(app);
    const tui::Buffer buf = paint(step.width, height, [&](tui::Frame& f) { draw_messages(app, f.area(), f); });
    // What the rows must be, from the text as it is now, wrapped afresh.
    std::vector<std::string> expected{"Ann 10:00"};
    const std::string written = rewrite_mentions(app.messages_by_channel["general"][0].content, app.users);
    for (std::string& row : wrap_each_paragraph(written, static_cast<std::size_t>(step.width - 4))) expected.push_back(row);
    const std::size_t visible = height - 2;
    const std::size_t above = expected.size() - visible;
    const std::size_t top = above - std::min<std::size_t>(app.message_scroll, above);
    for (std::size_t i = 0; i < visible; ++i) {
      EXPECT_EQ(without_trailing_blanks(cells(buf, 3, int(i) + 1, step.width - 4)),
                without_trailing_blanks(expected[top + i]))
          << "row " << top + i;
    }
  }
}

// A send whose answer was lost holds its channel's later sends back: both say so, so the wait
// does not look like a hang; a send behind an answered one is only sending.
TEST(MessageView, ASendHoldingItsLineAndThoseWaitingBehindIt) {
  auto copy = [](std::string nonce, int minute, std::string text) {
    types::Message m = text_message(nonce, ann, minute, std::move(text));
    m.nonce = types::Nonce::string(nonce);
    m.pending = true;
    return m;
  };
  app::App app = channel_app({copy("n1", 0, "one"), copy("n2", 1, "two"), copy("n3", 2, "three")});
  app.awaiting_echo = {"n1"};
  app.holding_line = {"n1"};
  app.tick = 1;
  EXPECT_EQ(inside(view(app)), padded({"  Ann 10:00", "  one  ⠙ no answer yet", "  two  ⠙ waits for the send above",
                                       "  three  ⠙ waits for the send above"},
                                      10));
  app.holding_line.clear();
  EXPECT_EQ(inside(view(app)), padded({"  Ann 10:00", "  one  ⠙ sending", "  two  ⠙ sending", "  three  ⠙ sending"}, 10));
}

// What did not go through says so on its message: a send the service took but never confirmed,
// and an auto-delete that failed, on a row of its own that wraps a long refusal and keeps the
// service's text from reaching the terminal raw.
TEST(MessageView, UnconfirmedSendsAndFailedAutoDeletes) {
  types::Message unconfirmed = text_message("n1", ann, 0, "posted?");
  unconfirmed.failed = true;
  unconfirmed.unconfirmed = true;
  app::App app = channel_app({unconfirmed, text_message("m2", ann, 1, "still here"), text_message("m3", ann, 2, "kept")});
  app.failed_auto_deletes["m2"].failures = 2;
  app.failed_auto_deletes["m3"].refused = "Missing Access (code 50001)\x1b[31m";
  const tui::Buffer buf = view(app);
  EXPECT_EQ(inside(buf), padded({"  Ann 10:00", "  posted?  ✗ unconfirmed", "  still here",
                                 "  ✗ auto-delete failed, retrying", "  kept",
                                 "  ✗ auto-delete refused: Missing", "  Access (code 50001)\uFFFD[31m"},
                                10));
  EXPECT_EQ(test::look_at(buf, 3, 4), look(p::red, p::pane_bg, bold));
}

app::App long_channel(std::size_t count) {
  types::MessageList messages;
  for (std::size_t i = 0; i < count; ++i)
    messages.push_back(text_message("m" + std::to_string(i), ann, static_cast<int>(i), "line " + std::to_string(i)));
  return channel_app(std::move(messages));
}

std::string first_inside_row(const app::App& app) { return inside(view(app))[0]; }

TEST(MessageView, ScrollCountsRowsUpFromTheNewest) {
  app::App app = long_channel(20);  // 21 rows, 10 shown
  const auto rows = inside(view(app));
  EXPECT_EQ(rows[0], padded({"  line 10"}, 1)[0]);
  EXPECT_EQ(rows[9], padded({"  line 19"}, 1)[0]);
  app.message_scroll = 3;
  EXPECT_EQ(first_inside_row(app), padded({"  line 7"}, 1)[0]);
  app.message_scroll = 32767;
  EXPECT_EQ(first_inside_row(app), padded({"  Ann 10:00"}, 1)[0]);
  app.message_scroll = 11;
  EXPECT_EQ(first_inside_row(app), padded({"  Ann 10:00"}, 1)[0]);
  app.message_scroll = 0;
  EXPECT_EQ(first_inside_row(app), padded({"  line 10"}, 1)[0]);
}

TEST(MessageView, TheWindowFollowsTheSelectionOnlyWithFocus) {
  app::App app = long_channel(20);
  app.selected_message = "m2";
  EXPECT_EQ(first_inside_row(app), padded({"  line 10"}, 1)[0]);  // not focused: not followed
  app.focus = app::Pane::Messages;
  tui::Buffer buf = view(app);
  EXPECT_EQ(inside(buf)[0], "▎ line 2" + std::string(30, ' '));
  EXPECT_EQ(test::look_at(buf, 1, 1), look(p::accent, p::selection_bg, bold));
  EXPECT_EQ(test::look_at(buf, 3, 1), look(p::text, p::selection_bg));
  EXPECT_EQ(test::look_at(buf, 38, 1), look(tui::Color::reset(), p::selection_bg));
  EXPECT_EQ(test::look_at(buf, 38, 2), look(tui::Color::reset(), p::pane_bg));

  app.message_scroll = 32767;
  app.selected_message = "m19";
  buf = view(app);
  EXPECT_EQ(inside(buf)[9], "▎ line 19" + std::string(29, ' '));
  // The first message's header belongs to it.
  app.selected_message = "m0";
  buf = view(app);
  EXPECT_EQ(inside(buf)[0], "▎ Ann 10:00" + std::string(27, ' '));
  EXPECT_EQ(inside(buf)[1], "▎ line 0" + std::string(30, ' '));
}

TEST(MessageWindow, MovesJustEnoughToShowTheSelectedRows) {
  const SelectedRows above{2, 4}, below{18, 21}, shown{12, 14};
  EXPECT_EQ(message_window(21, 10, 0, nullptr).top, 11u);
  EXPECT_EQ(message_window(21, 10, 0, &above).top, 2u);
  EXPECT_EQ(message_window(21, 10, 32767, &below).top, 11u);
  EXPECT_EQ(message_window(21, 10, 32767, &shown).top, 4u);
  EXPECT_EQ(message_window(21, 10, 5, &shown).top, 6u);
  EXPECT_EQ(message_window(4, 10, 7, nullptr).top, 0u);
  EXPECT_EQ(message_window(4, 10, 7, nullptr).end, 4u);
}

TEST(MessageView, BodiesOfChannelsWithoutMessages) {
  app::App app = channel_app({});
  app.messages_by_channel.clear();
  EXPECT_EQ(inside(view(app))[0], padded({"no messages — select a channel"}, 1)[0]);

  app.loading_messages.insert("general");
  tui::Buffer buf = view(app);
  EXPECT_EQ(test::rows(buf)[0], box_top(" ⠋ # general ", width));
  EXPECT_EQ(inside(buf)[4], padded({std::string(9, ' ') + "⠋ loading messages…"}, 1)[0]);

  app.selected_channel = 1;
  buf = view(app);
  EXPECT_EQ(test::rows(buf)[0], box_top(" ♪ lounge (voice) ", width));
  EXPECT_EQ(inside(buf)[4], "    this is a voice channel — read-onl");

  app.selected_channel = 7;
  buf = view(app, 8);
  EXPECT_EQ(test::rows(buf)[0], box_top(" — ", width));
  EXPECT_EQ(inside(buf)[2], "    this is a  channel — read-only her");
}

// A channel whose load failed says why in its place, wrapped whole, and how to ask again; a
// load in flight, or a list once loaded, shows instead.
TEST(MessageView, AChannelWhoseLoadFailedSaysWhyAndHowToTryAgain) {
  app::App app = channel_app({});
  app.messages_by_channel.clear();
  app.load_failures["general"] = "500 Internal Server Error";
  tui::Buffer buf = view(app);
  const std::vector<std::string> rows = inside(buf);
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 4, rows.begin() + 7),
            padded({"  ✗ couldn't load messages — 500", "  Internal Server Error", "  :r to try again"}, 3));
  EXPECT_EQ(test::look_at(buf, 3, 5).fg, p::red);
  EXPECT_EQ(test::look_at(buf, 3, 7).fg, p::muted);

  app.loading_messages.insert("general");
  EXPECT_EQ(inside(view(app))[4], padded({std::string(9, ' ') + "⠋ loading messages…"}, 1)[0]);
  app.loading_messages.clear();
  app.messages_by_channel["general"] = {text_message("m1", ann, 0, "hello")};
  EXPECT_EQ(inside(view(app))[1], padded({"  hello"}, 1)[0]) << "a list it has, it shows";
}

app::App image_app() {
  types::Message m = text_message("m1", ann, 0, "");
  types::Attachment image;
  image.filename = "cat.png";
  image.url = "https://cdn.example/cat.png";
  m.attachments.push_back(image);
  app::App app = channel_app({m});
  app.settings.images_enabled = true;
  return app;
}

TEST(MessageView, ImageAttachmentsReserveRowsWithTheirState) {
  app::App app = image_app();
  tui::Buffer buf = view(app, 14);
  EXPECT_EQ(inside(buf), padded({"  Ann 10:00", "  ", "  📷 cat.png", "  ⠋ loading image…"}, 12));
  EXPECT_EQ(test::look_at(buf, 3, 4), look(p::muted, p::pane_bg));

  app.images["https://cdn.example/cat.png"] = app::ImageEntry::Failed{"decode: bad data"};
  buf = view(app, 14);
  EXPECT_EQ(inside(buf)[3], padded({"  ✗ decode: bad data"}, 1)[0]);
  EXPECT_EQ(test::look_at(buf, 3, 4), look(p::red, p::pane_bg));

  // Half inside the window: 11 rows, 6 shown, the block's visible rows start at the top.
  app.images.clear();
  buf = view(app, 8);
  EXPECT_EQ(inside(buf), padded({"  ⠋ loading image…"}, 6));

  app.settings.images_enabled = false;
  EXPECT_EQ(inside(view(app, 14)), padded({"  Ann 10:00", "  ", "  📷 cat.png"}, 12));
}

TEST(PgpBanner, ByTheChannelAndAnyKnownPeerKey) {
  app::App app = channel_app({});
  EXPECT_EQ(pgp_banner(app), std::nullopt);
  app.pgp_channels.insert("general");
  EXPECT_EQ(pgp_banner(app), "🔒  PGP — waiting for peer pubkey (share yours with /pgp-share)");
  app.peer_keys["999"] = {};
  EXPECT_EQ(pgp_banner(app), "🔒  PGP — waiting for peer pubkey (share yours with /pgp-share)");
  app.peer_keys["998"] = std::vector<std::uint8_t>(32, 1);  // not a member of the channel
  EXPECT_EQ(pgp_banner(app), "🔒  PGP — outgoing messages will be encrypted");
  app.selected_channel = 9;
  EXPECT_EQ(pgp_banner(app), std::nullopt);
}

}  // namespace
}  // namespace kestrel::ui
