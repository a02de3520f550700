#include "platform/term/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/data_file.hpp"
#include "support/split_reads.hpp"

namespace kestrel::term {
namespace {

std::vector<std::string> described(const std::vector<TermEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(describe(e));
  return out;
}

// Feeds the pieces in order, then lets the escape time-out pass.
std::vector<std::string> decode(const std::vector<std::string_view>& pieces) {
  KeyDecoder d;
  std::vector<TermEvent> events;
  for (auto p : pieces) d.feed(p, events);
  d.flush_pending(events);
  EXPECT_FALSE(d.has_pending());
  return described(events);
}

struct Case {
  std::string bytes;
  std::vector<std::string> events;
};

const Case cases[] = {
    // characters
    {"a", {"a"}}, {"A", {"Shift+A"}}, {"é日😀", {"é", "日", "😀"}}, {" ", {"Space"}},
    // C0 control keys
    {"\x01", {"Ctrl+a"}}, {"\x03", {"Ctrl+c"}}, {"\x13", {"Ctrl+s"}}, {"\x09", {"Tab"}}, {"\x0d", {"Enter"}},
    {"\x0a", {"Ctrl+j"}}, {"\x7f", {"Backspace"}}, {"\x08", {"Backspace"}}, {std::string(1, '\0'), {"Ctrl+Space"}},
    {"\x1c", {"Ctrl+\\"}},
    // Esc and Alt
    {"\x1b", {"Esc"}}, {"\x1b\x1b", {"Esc", "Esc"}}, {"\x1b" "a", {"Alt+a"}}, {"\x1b" "1", {"Alt+1"}},
    {"\x1b\x7f", {"Alt+Backspace"}}, {"\x1b\x03", {"Ctrl+Alt+c"}}, {"\x1b\x0d", {"Alt+Enter"}}, {"\x1bé", {"Alt+é"}},
    {"\x1b[", {"Alt+["}}, {"\x1bO", {"Alt+Shift+O"}},
    // Esc before bytes that are no key: the Esc stays, the bytes go as they would alone
    {"\x1b\xa1", {"Esc"}}, {"\x1b\xc0" "a", {"Esc", "a"}}, {"\x1b\xc2\x85<", {"Esc", "<"}},
    {"\x1b\xc2\x9b" "A", {"Esc", "Shift+A"}}, {"\x1b\xed\xa0\x80z", {"Esc", "z"}}, {"\x1b\xff\x1b", {"Esc", "Esc"}},
    {"\x1b\xe4\xb8", {"Esc"}},
    // cursor and function keys, with modifiers
    {"\x1b[A", {"Up"}}, {"\x1b[B", {"Down"}}, {"\x1b[C", {"Right"}}, {"\x1b[D", {"Left"}}, {"\x1b[H", {"Home"}},
    {"\x1b[F", {"End"}}, {"\x1bOA", {"Up"}}, {"\x1bOH", {"Home"}}, {"\x1bOP", {"F1"}}, {"\x1bOS", {"F4"}},
    {"\x1bOM", {"Enter"}}, {"\x1b[1;5A", {"Ctrl+Up"}}, {"\x1b[1;2D", {"Shift+Left"}}, {"\x1b[1;3C", {"Alt+Right"}},
    {"\x1b[1;6B", {"Ctrl+Shift+Down"}}, {"\x1b[1;2P", {"Shift+F1"}}, {"\x1b[2~", {"Insert"}}, {"\x1b[3~", {"Delete"}},
    {"\x1b[3;5~", {"Ctrl+Delete"}}, {"\x1b[5~", {"PageUp"}}, {"\x1b[6~", {"PageDown"}}, {"\x1b[1~", {"Home"}},
    {"\x1b[4~", {"End"}}, {"\x1b[7~", {"Home"}}, {"\x1b[8~", {"End"}}, {"\x1b[11~", {"F1"}}, {"\x1b[15~", {"F5"}},
    {"\x1b[17~", {"F6"}}, {"\x1b[21~", {"F10"}}, {"\x1b[23~", {"F11"}}, {"\x1b[24;5~", {"Ctrl+F12"}},
    {"\x1b[Z", {"Shift+BackTab"}},
    // the kitty keyboard protocol
    {"\x1b[9;5u", {"Ctrl+Tab"}}, {"\x1b[9;6u", {"Ctrl+Shift+BackTab"}}, {"\x1b[49;3u", {"Alt+1"}},
    {"\x1b[99;5u", {"Ctrl+c"}}, {"\x1b[106;5u", {"Ctrl+j"}}, {"\x1b[27u", {"Esc"}}, {"\x1b[13;2u", {"Shift+Enter"}},
    {"\x1b[127;5u", {"Ctrl+Backspace"}}, {"\x1b[97;1:2u", {"a repeat"}}, {"\x1b[97;1:3u", {"a release"}},
    {"\x1b[97;2u", {"Shift+A"}}, {"\x1b[49:33;2u", {"Shift+!"}}, {"\x1b[99;6u", {"Ctrl+Shift+C"}},
    {"\x1b[1;1:3A", {"Up release"}}, {"\x1b[3;1:2~", {"Delete repeat"}}, {"\x1b[57399u", {"0"}},
    {"\x1b[57414u", {"Enter"}}, {"\x1b[57441;2u", {}}, {"\x1b[1u", {}}, {"\x1b[55296u", {}},
    // xterm's modifyOtherKeys form (tmux's extended keys)
    {"\x1b[27;5;9~", {"Ctrl+Tab"}}, {"\x1b[27;3;49~", {"Alt+1"}},
    // mouse reports, focus
    {"\x1b[<0;3;4M", {"mouse down left 2,3"}}, {"\x1b[<0;3;4m", {"mouse up left 2,3"}},
    {"\x1b[<2;1;1M", {"mouse down right 0,0"}}, {"\x1b[<32;5;6M", {"mouse drag left 4,5"}},
    {"\x1b[<35;1;1M", {"mouse moved none 0,0"}}, {"\x1b[<64;9;9M", {"mouse scroll up none 8,8"}},
    {"\x1b[<65;9;9M", {"mouse scroll down none 8,8"}}, {"\x1b[<16;2;2M", {"mouse down Ctrl+left 1,1"}},
    {"\x1b[M !!", {"mouse down left 0,0"}}, {"\x1b[M#\"\"", {"mouse up none 1,1"}}, {"\x1b[<0;0;0M", {}},
    {"\x1b[I", {"focus gained"}}, {"\x1b[O", {"focus lost"}},
    // bracketed paste: one event; the control sequences it holds are dropped whole, a lone ESC
    // alone, an unfinished one at its end too; what follows the end mark is keys again
    {"\x1b[200~hi \x1b[A\x1b[201~x", {"paste \"hi \"", "x"}}, {"\x1b[200~\xff\x1b[201~", {"paste \"\uFFFD\""}},
    {"\x1b[200~a\x1b[1;31mb\x1b[?25lc\x1b[201~", {"paste \"abc\""}},
    {"\x1b[200~a\x1b]0;TITLE\x07" "b\x1b]8;;http://x\x1b\\c\x1b[201~", {"paste \"abc\""}},
    {"\x1b[200~a\x1bP+q544e\x1b\\b\x1b_Gi=1\x1b\\c\x1b[201~", {"paste \"abc\""}},
    {"\x1b[200~a\x1bOAb\x1bOPc\x1b[201~", {"paste \"abc\""}},
    {"\x1b[200~a\x1b" "7b\x1b(Bc\x1b#8d\x1b[201~", {"paste \"abcd\""}},
    {"\x1b[200~a\x1b\rb\x1b\xc3\xa9" "c\x1b\x1b[Ad\x1b[201~", {"paste \"a\uFFFDbécd\""}},
    {"\x1b[200~a\x1b[1\rb\x1b]0;cut\x1b[Ac\x1b[200~d\x1b[201~", {"paste \"a\uFFFDbcd\""}},
    {"\x1b[200~a\x1b[12\x1b[201~x", {"paste \"a\"", "x"}}, {"\x1b[200~a\x1b]0;title\x1b[201~x", {"paste \"a\"", "x"}},
    {"\x1b[200~a\x1b\x1b[201~x", {"paste \"a\"", "x"}}, {"\x1b[200~a\x1bO\x1b[201~x", {"paste \"a\"", "x"}},
    // key reports in a paste are text to drop, Ctrl-c's release and the c key included
    {"\x1b[200~a\x1b[99;5:3u\x1b[99ub\x1b[201~", {"paste \"ab\""}},
    // swallowed whole: OSC, DCS, APC, replies, unknown sequences
    {"\x1b]52;c;aGk=\x07x", {"x"}}, {"\x1b]0;title\x1b\\x", {"x"}}, {"\x1bP+q544e\x1b\\x", {"x"}},
    {"\x1b_Gi=1;OK\x1b\\x", {"x"}}, {"\x1b^pm\x1b\\x", {"x"}}, {"\x1b[?1u", {}}, {"\x1b[?62;22c", {}},
    {"\x1b[>1;10;0c", {}}, {"\x1b[?1049;2$y", {}}, {"\x1b[99X", {}}, {"\x1bOx", {}}, {"\x1b[1;5", {}},
    {"\x1b]0;cut short\x1b[A", {"Up"}}, {"\x1b]unfinished", {}}, {"\x1b[1\x03", {"Ctrl+c"}},
    // invalid bytes are never typed
    {"\xff", {}}, {"\xc3(", {"("}}, {"\xe4\xb8", {}}, {"\xc2\x9b", {}}, {"\xed\xa0\x80z", {"z"}},
    // several in one read
    {"ab\x1b[Ac\x1b", {"a", "b", "Up", "c", "Esc"}},
};

TEST(KeyDecoder, BytesToEvents) {
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(decode({c.bytes}), c.events);
  }
}

TEST(KeyDecoder, AnySplitGivesTheSameEvents) {
  for (const auto& c : cases) {
    const std::string_view s = c.bytes;
    for (std::size_t cut = 1; cut < s.size(); ++cut) {
      SCOPED_TRACE(testing::PrintToString(c.bytes) + " cut at " + std::to_string(cut));
      EXPECT_EQ(decode({s.substr(0, cut), s.substr(cut)}), c.events);
    }
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < s.size(); ++i) bytes.push_back(s.substr(i, 1));
    SCOPED_TRACE(testing::PrintToString(c.bytes) + " byte by byte");
    EXPECT_EQ(decode(bytes), c.events);
  }
}

TEST(KeyDecoder, LongSequencesGiveTheSameEventsHoweverSplitAndLeakNothing) {
  const std::string long_csi = "\x1b[" + std::string(70, ';') + "1;5A";
  const std::string long_intermediates = "\x1b[1" + std::string(70, ' ') + "q";
  const std::string long_dcs = "\x1bP" + std::string(70000, 'a');
  const struct {
    std::string name, bytes;
    std::vector<std::string> events;
  } cases[] = {
      {"CSI past 64 bytes", long_csi + "x", {"x"}},
      {"CSI past 64 bytes in intermediates", long_intermediates + "x", {"x"}},
      {"CSI past 64 bytes cut by a control", "\x1b[" + std::string(80, '1') + "\x03x", {"Ctrl+c", "x"}},
      {"parameter after an intermediate", "\x1b[5\"96ux", {"x"}},
      {"DCS past 64 KiB, BEL inside", long_dcs + "\x07hello\x1b\\x", {"x"}},
      {"DCS past 64 KiB cut by a key", long_dcs + "\x1b[Az", {"Up", "z"}},
      {"OSC past 64 KiB ended by BEL", "\x1b]0;" + std::string(70000, 'a') + "\x07z", {"z"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string_view s = c.bytes;
    EXPECT_EQ(decode({s}), c.events) << "whole";
    for (const std::size_t cut : {std::size_t(3), std::size_t(40), std::size_t(66), s.size() - 3}) {
      if (cut >= s.size()) continue;
      EXPECT_EQ(decode({s.substr(0, cut), s.substr(cut)}), c.events) << "cut at " << cut;
    }
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < s.size(); ++i) bytes.push_back(s.substr(i, 1));
    EXPECT_EQ(decode(bytes), c.events) << "byte by byte";
  }
}

TEST(KeyDecoder, InputsFoundByFuzzingGiveTheSameEventsAsOneRead) {
  // Each file says how its bytes are split into reads.
  const struct {
    const char* file;
    std::vector<std::string> events;
  } cases[] = {
      {"long_csi_bytewise.bin", {}},
      {"long_csi_split.bin", {}},
      {"dcs_over_64k_bel.bin", {}},
      {"osc_over_64k_then_key.bin", {"Up", "z"}},
      // The shifted key of a kitty report is no text when it is a control or no scalar value.
      {"kitty_shifted_c1.bin", {"Shift+A"}},
      {"kitty_shifted_del.bin", {"Ctrl+Shift+A"}},
      {"kitty_shifted_surrogate.bin", {"Shift+A"}},
      // Esc in one read with a C1 control or an invalid byte is still the Esc key.
      {"esc_then_c1_control.bin", {"]", "Esc", "<"}},
      {"esc_then_invalid_byte.bin", {"Esc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = kestrel::test_files::data_text(std::string("term/data/") + c.file);
    const auto input = kestrel::test_files::split_reads(file);
    EXPECT_EQ(decode(input.reads), c.events);
    EXPECT_EQ(decode({input.bytes}), c.events);
  }
}

TEST(KeyDecoder, ALoneEscWaitsForTheTimeOut) {
  KeyDecoder d;
  EXPECT_TRUE(d.feed("\x1b").empty());
  EXPECT_TRUE(d.has_pending());
  EXPECT_EQ(described(d.flush_pending()), (std::vector<std::string>{"Esc"}));
  EXPECT_EQ(described(d.feed("a")), (std::vector<std::string>{"a"}));
  // Without the time-out in between, the same bytes are Alt+a.
  EXPECT_TRUE(d.feed("\x1b").empty());
  EXPECT_EQ(described(d.feed("a")), (std::vector<std::string>{"Alt+a"}));
  EXPECT_TRUE(d.flush_pending().empty());
}

// A paste is one event however many reads bring it; past the bound its beginning is kept and the
// event says it was cut, and the keys after its end mark are keys again.
TEST(KeyDecoder, APasteKeepsItsBeginningUpToTheBoundAndSaysWhenItWasCut) {
  for (const std::size_t extra : {std::size_t(0), std::size_t(100)}) {
    SCOPED_TRACE(extra);
    const std::string bytes =
        "\x1b[200~" + std::string(KeyDecoder::max_paste_bytes + extra, 'a') + "\x1b[201~x";
    KeyDecoder d;
    std::vector<TermEvent> events;
    for (std::size_t at = 0; at < bytes.size(); at += 4096) d.feed(std::string_view(bytes).substr(at, 4096), events);
    ASSERT_EQ(events.size(), 2u);
    const auto* paste = std::get_if<PasteEvent>(&events[0]);
    ASSERT_NE(paste, nullptr);
    EXPECT_EQ(paste->text, std::string(KeyDecoder::max_paste_bytes, 'a'));
    EXPECT_EQ(paste->cut, extra > 0);
    EXPECT_EQ(describe(events[1]), "x");
    EXPECT_FALSE(d.has_pending());
  }
}

// A pause anywhere in a paste, over the escape time-out or far past it, leaves it open: what
// came shows as a part of it, and the rest, key names, line breaks and sequences split by the
// pause included, is its text up to the end mark. Only the byte after the mark is a key. (A
// pause after the first byte or two of the start mark makes them the Esc or Alt+[ key, as a
// person's Esc must not wait.)
TEST(KeyDecoder, APausedPasteStaysOpenUntilItsEndMarkWhereverThePauseFalls) {
  using namespace std::chrono_literals;
  const std::string bytes = "\x1b[200~one\r\n:q\r\x1b[31mtwo 東京\x1b]0;t\x07\x1b[201~x";
  for (const std::chrono::milliseconds pause : {60ms, 1500ms, 4900ms, 7000ms, 8000ms, 60000ms}) {
    for (std::size_t cut = 3; cut < bytes.size(); ++cut) {
      SCOPED_TRACE(testing::PrintToString(bytes.substr(0, cut)) + " then a pause of " + std::to_string(pause.count()));
      KeyDecoder d;
      const KeyDecoder::Clock::time_point start{};
      std::vector<TermEvent> events;
      d.feed(std::string_view(bytes).substr(0, cut), start, events);
      d.wait_until(start + pause, events);
      d.feed(std::string_view(bytes).substr(cut), start + pause, events);
      d.wait_until(start + pause + 10s, events);
      std::string text;
      std::vector<std::string> keys;
      for (std::size_t i = 0; i < events.size(); ++i) {
        if (const auto* paste = std::get_if<PasteEvent>(&events[i])) {
          text += paste->text;
          EXPECT_EQ(paste->part == PasteEvent::Part::End, i + 2 == events.size()) << describe(*paste);
        } else {
          keys.push_back(describe(events[i]));
        }
      }
      EXPECT_EQ(text, "one\r\n:q\rtwo 東京");
      EXPECT_EQ(keys, std::vector<std::string>{"x"});
      EXPECT_FALSE(d.has_pending());
    }
  }
}

// No byte ends a paste before its end mark: Ctrl-c, as the byte a copied log holds or as a key
// report, is text of it (a sequence dropped as any other), and so is what follows, whatever
// sequence it cuts into.
TEST(KeyDecoder, NoByteInsideAPasteEndsIt) {
  const struct {
    std::string inside;
    std::string events;
  } cases[] = {
      {"\x03", "paste \"so far\uFFFDrest:q\uFFFD\""},
      {"\x1b[99;5u", "paste \"so farrest:q\uFFFD\""},
      {"\x1b[27;5;99~", "paste \"so farrest:q\uFFFD\""},
      {"\x1b[27u\x1b[27u", "paste \"so farrest:q\uFFFD\""},
      {"\x1b]0;unfinished\x03", "paste \"so far\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.inside));
    EXPECT_EQ(decode({"\x1b[200~so far" + c.inside + "rest:q\r\x1b[201~x"}), (std::vector<std::string>{c.events, "x"}));
  }
}

// The way out of a paste whose end mark never comes is Esc twice, alone, once the paste has
// stalled; whatever else a stalled paste's bytes are, however they are paced, stays its text.
// After the way out the input is dropped for a while, up to the end mark if it comes.
TEST(KeyDecoder, OnlyEscTwiceAloneInAStalledPasteGetsOutOfIt) {
  using namespace std::chrono_literals;
  struct Step {
    std::chrono::milliseconds after;  // since the step before
    std::string bytes;
  };
  const std::string open = "paste \"abc\" (more)", stalled = "paste \"\" (stalled)", stopped = "paste \"\" (stopped)";
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> events;
  } cases[] = {
      {"Esc, Esc", {{0ms, "\x1b[200~abc"}, {1500ms, "\x1b"}, {200ms, "\x1b"}, {100ms, ":q\r"}}, {open, stalled, stopped}},
      {"both in one read", {{0ms, "\x1b[200~abc"}, {1500ms, "\x1b\x1b"}}, {open, stalled, stopped}},
      {"the kitty protocol's Esc", {{0ms, "\x1b[200~abc"}, {1500ms, "\x1b[27u"}, {150ms, "\x1b[27u"}},
       {open, stalled, stopped}},
      {"three times", {{0ms, "\x1b[200~abc"}, {1500ms, "\x1b\x1b\x1b"}}, {open, stalled, stopped}},
      {"what the paste held back is dropped with it", {{0ms, "\x1b[200~abc\r\x1b[20"}, {3s, "\x1b\x1b"}},
       {open, stalled, "paste \"\uFFFD\" (stopped)"}},
      {"the end mark after it gives the keys back at once",
       {{0ms, "\x1b[200~abc"}, {1500ms, "\x1b\x1b"}, {100ms, ":q\r\x1b[201~x"}}, {open, stalled, stopped, "x"}},
      {"before the paste stalled: text", {{0ms, "\x1b[200~abc"}, {500ms, "\x1b\x1b"}, {1500ms, "\x1b[201~x"}},
       {open, stalled, "paste \"\"", "x"}},
      {"a second apart: each alone",
       {{0ms, "\x1b[200~abc"}, {1500ms, "\x1b"}, {1500ms, "\x1b"}, {300ms, "\x1b[201~x"}},
       {open, stalled, stalled, "paste \"\"", "x"}},
      {"with more bytes right behind: a stalled paste's rest",
       {{0ms, "\x1b[200~abc"}, {7s, "\x1b\x1b"}, {20ms, "東京"}, {8s, "\x1b[201~x"}},
       {open, stalled, "paste \"東京\" (more)", stalled, "paste \"\"", "x"}},
      {"a key report other than Esc", {{0ms, "\x1b[200~abc"}, {1500ms, "\x1b\x1b[99;5u"}, {100ms, "\x1b[201~x"}},
       {open, stalled, "paste \"\"", "x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder d;
    KeyDecoder::Clock::time_point at{};
    std::vector<TermEvent> events;
    for (const Step& step : c.steps) {
      at += step.after;
      d.feed(step.bytes, at, events);
    }
    d.wait_until(at + 60s, events);
    EXPECT_EQ(described(events), c.events);
  }
}

TEST(KeyDecoder, AnOverlongStringSequenceIsSwallowedToItsEnd) {
  const std::string osc = "\x1b]52;c;" + std::string(200000, 'A') + "\x07";
  KeyDecoder d;
  std::vector<TermEvent> events;
  for (std::size_t i = 0; i < osc.size(); i += 4096) d.feed(std::string_view(osc).substr(i, 4096), events);
  d.feed("x", events);
  EXPECT_EQ(described(events), (std::vector<std::string>{"x"}));
}

TEST(KeyDecoder, HostileBytesNeverCrashOrHang) {
  std::string noise;
  std::uint32_t state = 12345;
  for (int i = 0; i < 200000; ++i) {
    state = state * 1103515245 + 12345;
    const char pool[] = "\x1b[O];<?~uM0123456789:\x07\\\x7f\xc3\xe4\xff" "aZ";
    noise += pool[(state >> 16) % (sizeof pool - 1)];
  }
  KeyDecoder d;
  std::vector<TermEvent> events;
  for (std::size_t i = 0; i < noise.size(); i += 777) d.feed(std::string_view(noise).substr(i, 777), events);
  d.flush_pending(events);
  EXPECT_FALSE(d.has_pending());
  for (const auto& e : events)
    if (const auto* k = std::get_if<KeyEvent>(&e); k && k->code == KeyCode::Char) {
      EXPECT_GE(k->ch, U' ');
    }
}

}  // namespace
}  // namespace kestrel::term
