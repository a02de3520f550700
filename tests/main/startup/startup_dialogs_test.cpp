/*
 * Drives the start-up dialogs (boot, the create-vault form, unlock, the account picker, add
 * account and the error box) through DialogHarness, one scripted key or terminal read at a time,
 * and checks both the screen and the vault file on disk. Token checks go to the harness's fake
 * service, where serve_users routes "/api/v10/users/@me" to reply_for_token and, given a
 * ReplyGate, holds each reply until the test opens it. The Boot fixture builds a fresh config
 * folder before its harness, seeds a vault under "secret1", and offers unlock and add_token steps
 * that wait for each screen before typing. Handlers must be registered before a dialog sends its
 * check.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog_harness.hpp"
#include "main/startup/add_account.hpp"
#include "main/startup/boot.hpp"
#include "main/startup/error_dialog.hpp"
#include "platform/text/utf8.hpp"
#include "vault/vault.hpp"
#include "vault/vault_test_support.hpp"

namespace kestrel::main {
namespace {

using namespace std::chrono_literals;
using fake::Reply;
using testing::bullets_on;
using testing::DialogHarness;
using testing::char_key;
using testing::named_key;
using Booted = Result<std::optional<BootResult>>;
using Added = Result<std::optional<vault::Account>>;
using term::KeyCode;
using vault::test::ReadOnlyFolder;

// Matches what the fake service answers for the token "good": the global name as the label, id 42,
// user name tess, and the token itself.
const vault::Account tess{"Tess", "42", "tess", "good"};
const vault::Account otto{"otto", "43", "otto", "second"};  // no global name: the user name

// The authorization header carries the bare token, so the header value is compared as it stands.
// An empty or unknown token falls through to the 401 refusal.
Reply reply_for_token(std::string_view token) {
  if (token == "good") return Reply::json(200, R"({"id": "42", "username": "tess", "global_name": "Tess"})");
  if (token == "second") return Reply::json(200, R"({"id": "43", "username": "otto"})");
  // Same user as "good", but held 300 ms. This lets tests press Esc or end the input while a check
  // is still out, and then see the late reply arrive.
  if (token == "slow") {
    auto reply = Reply::json(200, R"({"id": "42", "username": "tess", "global_name": "Tess"})");
    reply.delay = 300ms;
    return reply;
  }
  // Any other token, including the empty string from a request with no header, gets this refusal.
  // The dialogs show it as "invalid token" or "auth failed: … 401".
  return Reply::json(401, R"({"message": "401: Unauthorized", "code": 0})");
}

// Holds back replies until the test opens it (at the latest when it goes), so a test can look at
// a dialog while its check is out however quickly the service would answer.
class ReplyGate {
 public:
  // The promise inside makes the gate non-copyable, and a copy would not share its state.
  ReplyGate() = default;
  ReplyGate(const ReplyGate&) = delete;
  ReplyGate& operator=(const ReplyGate&) = delete;
  // Opening on destruction releases any reply still held on the service's thread. Without it, a
  // test that ends early, for example on a failed ASSERT, would leave that thread waiting forever.
  ~ReplyGate() { open(); }

  // std::promise throws if set twice, so the flag makes a second open, including the one in the
  // destructor, a no-op.
  void open() {
    if (!open_) opening_.set_value();
    open_ = true;
  }
  // What a held reply waits on, on the service's thread; it may outlive the gate by a moment.
  std::shared_future<void> opened() const { return opened_; }

 private:
  std::promise<void> opening_;
  // Built after opening_ because of the declaration order. Each handler keeps its own copy of the
  // shared_future, whose shared state stays valid after the gate is gone.
  std::shared_future<void> opened_ = opening_.get_future().share();
  bool open_ = false;
};

// The fake service knows three tokens: "good" (Tess), "second" (otto, no global name) and
// "slow" (Tess, after a pause); every other token is refused. Given a gate, every reply waits
// for it to open.
void serve_users(fake::FakeService& service, std::shared_future<void> gate = {}) {
  // Tests call this a second time, with a gate, to hold back the replies of later checks.
  service.handle("GET", "/api/v10/users/@me", [gate](const fake::RecordedRequest& request) {
    // value_or("") sends a request without the header down the refusal branch.
    Reply reply = reply_for_token(request.header("authorization").value_or(""));
    // The gate is captured by value, so the hook runs on the service's thread just before the
    // reply goes out, and it stays valid there.
    if (gate.valid()) reply.before_send = [gate] { gate.wait(); };
    return reply;
  });
}

// Reads the vault file from disk with the password, independent of any dialog's in-memory list. On
// failure the EXPECT reports the error chain, and the empty list returned makes the caller's
// comparison fail rather than crash.
std::vector<vault::Account> saved_accounts(std::string_view password) {
  auto accounts = vault::unlock(password);
  EXPECT_TRUE(accounts) << accounts.error().chain();
  return accounts ? *accounts : std::vector<vault::Account>{};
}

// Start-up from the first step, with a fresh config folder and the fake service.
class Boot : public ::testing::Test {
 protected:
  // The route must be in place before any dialog sends its first check.
  Boot() { serve_users(h.service); }

  // The boot coroutine runs until it waits for input, leaving `booted` empty until it returns.
  void start() {
    h.start(booted, [](DialogContext& c) { return boot(c); });
  }
  // Every Boot test that seeds uses "secret1", the password unlock() types.
  void seed(const std::vector<vault::Account>& accounts) { ASSERT_TRUE(vault::test::seed("secret1", accounts)); }
  // Needs a seeded vault, since it asserts the unlock title. The wait is needed because the key
  // derivation runs on the harness's pool thread, so the picker appears only after real time
  // passes.
  void unlock() {
    start();
    ASSERT_TRUE(h.shows(" unlock vault "));
    h.type("secret1");
    h.key(named_key(KeyCode::Enter));
    ASSERT_TRUE(h.wait_for_text(" choose account ")) << h.screen_text();
  }
  // Typing the token and pressing Enter sends the check, and "authenticated as @" means the reply
  // came. The backspaces then erase from the proposed label before `label` is typed. Example: with
  // "good" the label field holds "Tess", so 4 backspaces empty it and "  Main  " is saved trimmed
  // as "Main".
  void add_token(std::string_view token, int label_backspaces = 0, std::string_view label = "") {
    ASSERT_TRUE(h.wait_for_text(" add account ")) << h.screen_text();
    h.type(token);
    h.key(named_key(KeyCode::Enter));
    ASSERT_TRUE(h.wait_for_text("authenticated as @")) << h.screen_text();
    for (int i = 0; i < label_backspaces; ++i) h.key(named_key(KeyCode::Backspace));
    h.type(label);
    h.key(named_key(KeyCode::Enter));
  }
  // Ann and Tess in an unlocked vault whose file is then moved away; an account added from the
  // picker ("second", @otto) fails to save, and its error box is dismissed.
  void add_with_the_vault_away(const vault::Account& ann) {
    // Renaming the file after the unlock makes the picker's later saves fail with "the vault file
    // is gone". The 'a' key opens the add dialog from the picker.
    seed({tess, ann});
    unlock();
    std::filesystem::rename(config.current(), moved_away());
    h.key(char_key(U'a'));
    add_token("second");
    ASSERT_TRUE(h.wait_for_text(" error · press any key ")) << h.screen_text();
    h.key(char_key(U'x'));
    ASSERT_TRUE(h.shows(" choose account "));
  }
  // Where add_with_the_vault_away puts the file. The tests rename it back to restore the vault.
  std::filesystem::path moved_away() const { return config.base() / "moved-away.json"; }
  // The picker's account rows, top to bottom.
  std::vector<std::string> picker_rows() const {
    // A picker account row shows "@user" after a blank and lies inside the box border "│". Rows
    // lacking either are skipped.
    std::vector<std::string> out;
    for (const auto& row : h.screen())
      if (row.find(" @") != std::string::npos && row.find("│") != std::string::npos) out.push_back(row);
    return out;
  }
  // Valid only after the test has asserted that boot ended successfully with a result.
  const BootResult& result() const { return *booted->value(); }

  // Declared before h, so the folder exists before the harness and its dialog are built, and it
  // outlives them.
  vault::test::ConfigFolder config;
  DialogHarness h;
  std::optional<Booted> booted;
};

// On an 80 × 30 screen the create-vault box is 64 × 26 at row 2 (its first line wraps once):
// its two fields' middle rows.
constexpr std::size_t password_row = 14;
// Together with password_row, this row is read with bullets_on to count the masked characters in
// each field.
constexpr std::size_t confirm_row = 18;

// A dangling link counts as a vault that is present, so boot asks to unlock it. A file where the
// folder should be cannot be probed, so boot offers to create a vault. Each case then presses Esc
// and requires boot to have ended.
TEST(BootProbe, AVaultAtEitherPathIsUnlockedElseOneIsCreated) {
  struct Case {
    const char* name;
    void (*arrange)(const vault::test::ConfigFolder&);
    const char* title;
  };
  const Case cases[] = {
      {"nothing", [](const vault::test::ConfigFolder&) {}, " create vault "},
      {"the current path", [](const vault::test::ConfigFolder& c) { vault::test::write_file(c.current(), "{}"); },
       " unlock vault "},
      {"the older path only", [](const vault::test::ConfigFolder& c) { vault::test::write_file(c.legacy(), "{}"); },
       " unlock vault "},
      {"a dangling link", [](const vault::test::ConfigFolder& c) {
         // A symlink can be made only inside an existing folder, so the folder is created first.
         std::filesystem::create_directories(c.current().parent_path());
         std::filesystem::create_symlink(c.base() / "nowhere", c.current());
       }, " unlock vault "},
      {"a path that cannot be examined", [](const vault::test::ConfigFolder& c) {
         // The file sits where the folder should be; per the case name, the vault's path then
         // cannot be examined.
         vault::test::write_file(c.base() / "kestrel", "a file where the folder should be");
       }, " create vault "},
  };
  // Each case gets its own config folder and harness, so nothing written by one case is seen by
  // the next.
  for (const auto& c : cases) {
    vault::test::ConfigFolder config;
    c.arrange(config);
    DialogHarness h;
    std::optional<Booted> booted;
    h.start(booted, [](DialogContext& ctx) { return boot(ctx); });
    EXPECT_TRUE(h.shows(c.title)) << c.name << "\n" << h.screen_text();
    h.key(named_key(KeyCode::Esc));
    EXPECT_TRUE(booted.has_value()) << c.name;
  }
}

// These cases use their own harness with only the create-vault form. The minimum length is counted
// in bytes: "abcde" has 5 bytes and is refused, while "ééé" has 3 characters but 6 UTF-8 bytes and
// is accepted.
TEST_F(Boot, CreateVaultFormRules) {
  struct Case {
    const char* name;
    std::string password, confirm;
    const char* error;  // none: the form accepts
  };
  const Case cases[] = {
      {"five ASCII characters are too short", "abcde", "abcde", "password must be at least 6 chars"},
      {"three two-byte characters make six bytes", "ééé", "ééé", nullptr},
      {"a confirmation that differs", "abcdef", "abcdeF", "passwords don't match"},
  };
  for (const auto& c : cases) {
    DialogHarness form;
    std::optional<Result<std::optional<crypto::SecretText>>> out;
    form.start(out, [](DialogContext& ctx) { return new_password_screen(ctx); });
    form.type(c.password);
    // The first Enter only moves the focus, so no length error can show before the confirmation is
    // submitted.
    form.key(named_key(KeyCode::Enter));  // moves to the confirm field only
    EXPECT_FALSE(form.shows("password must")) << c.name;
    form.type(c.confirm);
    form.key(named_key(KeyCode::Enter));
    if (c.error == nullptr) {
      // Three layers must all hold: the slot is filled, the Result succeeded, and the optional
      // holds a password.
      ASSERT_TRUE(out.has_value() && *out && **out) << c.name;
      EXPECT_EQ((**out)->view(), c.password) << c.name;
      continue;
    }
    EXPECT_FALSE(out.has_value()) << c.name;
    EXPECT_TRUE(form.shows(c.error)) << c.name;
    // A refusal keeps the typed password. For "abcde" the row shows 5 bullets, one per character,
    // not one per byte.
    EXPECT_EQ(bullets_on(form.screen()[password_row]), text::scalar_count(c.password)) << c.name;
    const bool mismatch = std::string_view(c.error) == "passwords don't match";
    // A mismatch empties the confirm field, so it shows 0 bullets, while a too-short password
    // keeps both fields as typed.
    EXPECT_EQ(bullets_on(form.screen()[confirm_row]), mismatch ? 0 : text::scalar_count(c.confirm)) << c.name;
  }
}

TEST_F(Boot, CreateVaultErrorLineStaysOnFocusMovesAndGoesWithTyping) {
  DialogHarness form;
  std::optional<Result<std::optional<crypto::SecretText>>> out;
  form.start(out, [](DialogContext& ctx) { return new_password_screen(ctx); });
  form.type("abcdef");
  // Tab moves to the confirm field, just as the first Enter does.
  form.key(named_key(KeyCode::Tab));
  form.type("abcdeX");
  form.key(named_key(KeyCode::Enter));
  ASSERT_TRUE(form.shows("passwords don't match"));
  // The confirm field was emptied by the mismatch, so these 3 characters give exactly 3 bullets.
  form.type("abc");  // the focus stayed on the confirm field
  EXPECT_EQ(bullets_on(form.screen()[confirm_row]), 3u);
  EXPECT_FALSE(form.shows("passwords don't match"));
  form.key(named_key(KeyCode::Enter));
  ASSERT_TRUE(form.shows("passwords don't match"));
  // Up, Down and Tab move the focus three times, which leaves it on the password field, as the
  // Backspace below relies on.
  for (auto code : {KeyCode::Up, KeyCode::Down, KeyCode::Tab}) form.key(named_key(code));
  EXPECT_TRUE(form.shows("passwords don't match")) << "moving the focus keeps the error";
  form.key(named_key(KeyCode::Backspace));  // on the password field now
  EXPECT_FALSE(form.shows("passwords don't match"));
  // The password "abcdef" loses one character to the Backspace: 6 − 1 = 5 bullets.
  EXPECT_EQ(bullets_on(form.screen()[password_row]), 5u);
  // Ctrl-c cancels the form, which ends with a successful Result holding no password.
  form.key(term::ctrl(U'c'));
  ASSERT_TRUE(out.has_value() && *out);
  EXPECT_FALSE(**out);
}

// A paste, its marks split across reads, types one line into the focused field: its line
// break neither moves the focus nor submits.
TEST_F(Boot, APastedPasswordIsOneLineOfTheFocusedField) {
  DialogHarness form;
  std::optional<Result<std::optional<crypto::SecretText>>> out;
  form.start(out, [](DialogContext& ctx) { return new_password_screen(ctx); });
  // The bracketed-paste marks ESC[200~ and ESC[201~ are split across reads, and the decoder joins
  // them. The pasted "secret1\r" gives 7 bullets in the password field, while the carriage return
  // neither moves the focus nor submits.
  form.feed({"\x1b[2", "00~secr", "et1\r\x1b[20", "1~"});
  EXPECT_EQ(bullets_on(form.screen()[password_row]), 7u);
  EXPECT_EQ(bullets_on(form.screen()[confirm_row]), 0u);
  form.key(named_key(KeyCode::Tab));
  // A CR LF pair inside a paste is treated like the lone CR above.
  form.feed({"\x1b[200~secret1\r\n\x1b[201~"});
  EXPECT_FALSE(out.has_value()) << "the pasted line break submitted the form";
  // A real Enter on the confirm field submits, and both fields hold "secret1".
  form.key(named_key(KeyCode::Enter));
  ASSERT_TRUE(out.has_value() && *out && **out);
  EXPECT_EQ((**out)->view(), "secret1");
}

// A paste whose end mark has not come stays open in a form as on the main screen: its Ctrl-c
// byte is text, not the dialog's quit; once it stalls the form says how to get out, and Esc
// twice ends the paste, not the dialog: the field keeps what came, and the form says why the
// next keys do nothing for a while.
TEST_F(Boot, AStalledPasteInAFormShowsItsWayOutAndCtrlCInItIsText) {
  DialogHarness form;
  std::optional<Result<std::optional<crypto::SecretText>>> out;
  form.start(out, [](DialogContext& ctx) { return new_password_screen(ctx); });
  // At time 0 one read opens a paste, brings "secr" and the byte 0x03 (Ctrl-c), and no end mark
  // follows. The 1500 ms of quiet passed to wait_until makes the decoder report the stall, and the
  // form then shows its hint.
  form.read_paced(0ms, "\x1b[200~secr\x03", 1500ms);
  EXPECT_FALSE(out.has_value()) << "Ctrl-c in the paste left the dialog";
  // The four bullets are "secr"; the paste stays open and the dialog does not quit.
  EXPECT_EQ(bullets_on(form.screen()[password_row]), 4u);
  EXPECT_TRUE(form.shows("paste open, no end yet: Esc Esc stops it")) << form.screen_text();
  // Two Esc reads 200 ms apart, followed by 100 ms of quiet, end the open paste rather than the
  // form.
  form.read_paced(0ms, "\x1b");
  form.read_paced(200ms, "\x1b", 100ms);
  EXPECT_FALSE(out.has_value()) << "Esc left the dialog";
  EXPECT_EQ(bullets_on(form.screen()[password_row]), 4u);
  EXPECT_TRUE(form.shows("paste stopped: keys off until 2 s idle")) << form.screen_text();
}

// A first run with no vault goes from the create-vault form straight to add account, and after it
// to the result, with no picker.
TEST_F(Boot, FirstRunCreatesTheVaultWithTheFirstAccount) {
  start();
  ASSERT_TRUE(h.shows(" create vault "));
  h.type("secret1");
  h.key(named_key(KeyCode::Tab));
  h.type("secret1");
  h.key(named_key(KeyCode::Enter));
  // The token "  good \t" is sent trimmed as "good". Four backspaces erase the proposed "Tess",
  // and "  Main  " is saved as "Main".
  add_token("  good \t", 4, "  Main  ");
  // The result comes only after work outside the polled io loop finishes, so the test runs the
  // loop until it arrives.
  ASSERT_TRUE(h.run_until([&] { return booted.has_value(); }));
  ASSERT_TRUE(*booted) << booted->error().chain();
  ASSERT_TRUE(booted->value().has_value());
  const vault::Account main{"Main", "42", "tess", "good"};
  EXPECT_EQ(result().accounts, std::vector<vault::Account>{main});
  EXPECT_EQ(result().user_id, "42");
  EXPECT_EQ(result().password.view(), "secret1");
  // Read back from disk, so this shows that the first run wrote the vault under the chosen
  // password.
  EXPECT_EQ(saved_accounts("secret1"), std::vector<vault::Account>{main});
  EXPECT_FALSE(h.shows(" choose account ")) << "the first run goes straight on";
  // Only the add dialog's check reached the service.
  EXPECT_EQ(h.service.requests().size(), 1u) << "no second check: the dialog verified the token";
  // The session starts with the user the dialog read: no signing-in box asks again.
  ASSERT_TRUE(result().me);
  EXPECT_EQ(result().me->id, "42");
  EXPECT_EQ(result().me->username, "tess");
}

TEST_F(Boot, CancellingTheFirstAccountWritesNoVault) {
  start();
  h.type("secret1");
  // Enter on the password field only moves to the confirm field; the second Enter submits.
  h.key(named_key(KeyCode::Enter));
  h.type("secret1");
  h.key(named_key(KeyCode::Enter));
  ASSERT_TRUE(h.shows(" add account "));
  h.key(named_key(KeyCode::Esc));
  ASSERT_TRUE(booted.has_value() && *booted);
  EXPECT_FALSE(booted->value().has_value());
  // Cancelling the first account ends boot with no result and leaves no vault file behind.
  EXPECT_FALSE(std::filesystem::exists(config.current()));
}

TEST_F(Boot, UnlockWithAWrongPasswordAsOftenAsNeeded) {
  seed({tess});
  start();
  // Enter on an empty field sends nothing and only prompts for a password.
  h.key(named_key(KeyCode::Enter));
  EXPECT_TRUE(h.shows("enter your password"));
  // Each wrong try shows the spinner in place of the prompt, then "wrong password" once the
  // derivation on the pool thread fails. The cursor row "▏" is the field, and it is emptied each
  // time.
  for (int attempt = 0; attempt < 2; ++attempt) {
    h.type("wrong!");
    h.key(named_key(KeyCode::Enter));
    EXPECT_TRUE(h.shows("decrypting…"));
    EXPECT_FALSE(h.shows("enter your password"));
    ASSERT_TRUE(h.wait_for_text("wrong password")) << h.screen_text();
    EXPECT_EQ(bullets_on(h.row_with("▏")), 0u) << "the field is emptied";
  }
  // The field was emptied, so Enter prompts again.
  h.key(named_key(KeyCode::Enter));
  EXPECT_TRUE(h.shows("enter your password"));
  h.type("secret1");
  h.key(named_key(KeyCode::Enter));
  ASSERT_TRUE(h.wait_for_text(" choose account "));
  // The seeded vault holds only Tess, so the picker lists one account row.
  EXPECT_EQ(picker_rows().size(), 1u);
}

// The screen's text without blanks and borders: a wrapped line runs on into the next row.
std::string unbroken(const std::string& screen) {
  // Worked example: "│ab \n│cd" gives "abcd". Each "│" is 3 bytes in UTF-8, so it is skipped as a
  // unit. Callers strip the blanks from the expected text too, so text wrapped across rows can
  // still be matched.
  std::string out;
  for (std::size_t at = 0; at < screen.size();) {
    if (screen.compare(at, 3, "│") == 0) {
      at += 3;
    } else {
      if (screen[at] != ' ' && screen[at] != '\n') out.push_back(screen[at]);
      ++at;
    }
  }
  return out;
}

// A FIFO in the vault's place would hold the read, and the spinner, until something wrote to it.
TEST_F(Boot, UnlockSaysWhatIsInThePlaceOfTheVaultFile) {
  // mkfifo needs the folder to exist.
  std::filesystem::create_directories(config.current().parent_path());
  ASSERT_EQ(::mkfifo(config.current().c_str(), 0600), 0);
  start();
  h.type("secret1");
  h.key(named_key(KeyCode::Enter));
  const bool told = h.wait_for_text("not a regular");
  // If the dialog never said why, a read may still be blocked on the FIFO. Opening and closing its
  // write end releases that read so the pool thread can finish and the harness's join can return.
  if (!told) ::close(::open(config.current().c_str(), O_WRONLY | O_NONBLOCK));  // lets the read go
  ASSERT_TRUE(told) << h.screen_text();
  std::string expected = "not a regular file: " + config.current().string();
  // Blanks are removed to match unbroken(), which drops them together with line breaks.
  std::erase(expected, ' ');
  EXPECT_NE(unbroken(h.screen_text()).find(expected), std::string::npos) << h.screen_text();
  EXPECT_FALSE(h.shows("decrypting…"));
}

TEST_F(Boot, UnlockSpinnerTurnsWhileTheKeyIsDerived) {
  seed({tess});
  // The derivation is queued on `held` and waits there until the test runs it on its own thread.
  h.hold_blocking_work();
  start();
  h.type("secret1");
  h.key(named_key(KeyCode::Enter));
  const std::string first = h.row_with("decrypting…");
  ASSERT_FALSE(first.empty());
  // The x must not reach the field: the later unlock with "secret1" succeeds only if the password
  // is unchanged.
  h.key(char_key(U'x'));  // ignored while busy
  // Real time passes in run_until so the spinner's frame can change, while the derivation stays
  // held.
  ASSERT_TRUE(h.run_until([&] {
    const std::string now = h.row_with("decrypting…");
    return !now.empty() && now != first;
  })) << "the spinner never moved";
  // Runs the held derivation now, letting the unlock finish.
  h.held->run();
  ASSERT_TRUE(h.wait_for_text(" choose account ")) << "the x did not reach the password";
}

TEST_F(Boot, EscWhileDecryptingQuitsAtOnce) {
  seed({tess});
  h.hold_blocking_work();
  start();
  h.type("secret1");
  h.key(named_key(KeyCode::Enter));
  ASSERT_TRUE(h.shows("decrypting…"));
  h.key(named_key(KeyCode::Esc));
  // Esc ends boot at once with a successful Result and no BootResult, without waiting for the held
  // derivation.
  ASSERT_TRUE(booted.has_value()) << "boot waited for the key derivation";
  ASSERT_TRUE(*booted);
  EXPECT_FALSE(booted->value().has_value());
  // The derivation runs after boot has ended, and `booted` must keep its value.
  h.held->run();  // the late result goes nowhere
}

TEST_F(Boot, AnUnlockThatNeverRunsEndsStartUp) {
  seed({tess});
  h.hold_blocking_work();
  start();
  h.type("secret1");
  h.key(named_key(KeyCode::Enter));
  // Destroying the context drops the queued derivation without running it. Boot must notice this
  // and end with an error rather than wait forever.
  h.held.reset();  // the pool goes away with the check unrun
  ASSERT_TRUE(h.run_until([&] { return booted.has_value(); }));
  ASSERT_FALSE(*booted);
  EXPECT_EQ(booted->error().chain(), "the password check did not complete");
}

TEST_F(Boot, PickerMovesWithinTheListAndAsksBeforeDeleting) {
  seed({tess, otto});
  unlock();
  EXPECT_NE(h.highlighted_row().find("Tess"), std::string::npos);
  // Up on the first row keeps the selection.
  h.key(named_key(KeyCode::Up));
  EXPECT_NE(h.highlighted_row().find("Tess"), std::string::npos) << "Up on the first account";
  // Both 'j' and Down move down; the Down on the last row keeps the selection there.
  h.key(char_key(U'j'));
  h.key(named_key(KeyCode::Down));
  EXPECT_NE(h.highlighted_row().find("@otto"), std::string::npos) << "Down on the last account";
  // Only the lower-case k moves up; 'K' does nothing.
  h.key(char_key(U'K'));  // letters are matched exactly
  EXPECT_NE(h.highlighted_row().find("@otto"), std::string::npos);
  h.key(char_key(U'k'));
  EXPECT_NE(h.highlighted_row().find("Tess"), std::string::npos);

  // 'x' asks before deleting, and 'd' does the same further down.
  h.key(char_key(U'x'));
  EXPECT_TRUE(h.shows(" delete account? "));
  // While the question is open, 'q', 'd' and 'a' neither answer it nor act as picker keys.
  for (char32_t other : {U'q', U'd', U'a'}) {
    h.key(char_key(other));
    EXPECT_TRUE(h.shows(" delete account? ")) << "any other key leaves the question";
  }
  // 'N' declines the delete.
  h.key(char_key(U'N'));
  EXPECT_FALSE(h.shows(" delete account? "));
  h.key(char_key(U'd'));
  // Ctrl-c withdraws the question without quitting, so `booted` stays empty.
  h.key(term::ctrl(U'c'));  // withdraws the question, does not quit
  EXPECT_FALSE(h.shows(" delete account? "));
  EXPECT_FALSE(booted.has_value());
  // 'q' quits the picker, and boot ends with no result.
  h.key(char_key(U'q'));
  ASSERT_TRUE(booted.has_value() && *booted);
  EXPECT_FALSE(booted->value().has_value());
  // None of the declined or withdrawn deletes reached the file.
  EXPECT_EQ(saved_accounts("secret1"), (std::vector<vault::Account>{tess, otto}));
}

TEST_F(Boot, AddingAnAccountAlreadyListedChangesNothing) {
  seed({tess});
  unlock();
  // '+' opens the add dialog, just as 'a' does.
  h.key(char_key(U'+'));
  add_token("good");
  ASSERT_TRUE(h.wait_for_text(" choose account "));
  // Tess is already listed, so the add changes nothing and the picker shows a notice in place of
  // its instructions.
  EXPECT_TRUE(h.shows("already added: @tess")) << h.screen_text();
  EXPECT_FALSE(h.shows("Select an account")) << "the notice stands in for the instructions";
  // Any key ends the notice; 'j' on a one-row list moves nowhere.
  h.key(char_key(U'j'));
  ASSERT_TRUE(h.wait_for_text("Select an account")) << h.screen_text();
  EXPECT_FALSE(h.shows("already added")) << "told once";
  EXPECT_EQ(picker_rows().size(), 1u);
  h.key(char_key(U'a'));
  add_token("second");
  ASSERT_TRUE(h.wait_for_text(" choose account "));
  ASSERT_EQ(picker_rows().size(), 2u);
  // The new account is the second row, after the ones already saved.
  EXPECT_NE(picker_rows()[1].find("otto"), std::string::npos) << "appended at the end";
  EXPECT_NE(h.highlighted_row().find("Tess"), std::string::npos) << "the picker opens on the first account";
  EXPECT_EQ(saved_accounts("secret1"), (std::vector<vault::Account>{tess, otto}));
}

// Saying 'y' to delete the only account saves an empty list, and the add dialog opens. Esc there
// ends boot with no result.
TEST_F(Boot, DeletingTheLastAccountSavesAnEmptyListAndAsksForANewOne) {
  seed({tess});
  unlock();
  h.key(char_key(U'd'));
  h.key(char_key(U'y'));
  ASSERT_TRUE(h.shows(" add account "));
  EXPECT_EQ(saved_accounts("secret1"), std::vector<vault::Account>{});
  h.key(named_key(KeyCode::Esc));
  ASSERT_TRUE(booted.has_value() && *booted);
  EXPECT_FALSE(booted->value().has_value());
}

// An unlocked empty vault skips the picker and opens the add dialog at once. The account added is
// then saved and listed.
TEST_F(Boot, AnEmptyVaultOpensTheAddDialogRightAfterTheUnlock) {
  seed({});
  start();
  h.type("secret1");
  h.key(named_key(KeyCode::Enter));
  ASSERT_TRUE(h.wait_for_text(" add account "));
  add_token("second");
  ASSERT_TRUE(h.wait_for_text(" choose account "));
  EXPECT_EQ(saved_accounts("secret1"), std::vector<vault::Account>{otto});
}

TEST_F(Boot, ARefusedSignInShowsTheErrorBoxThenThePicker) {
  // The token "expired" is refused by the fake service with 401.
  const vault::Account stale{"Stale", "7", "old", "expired"};
  seed({stale, tess});
  unlock();
  // Enter signs in with the first row, Stale. The refusal opens the error box, and its text
  // carries the 401.
  h.key(named_key(KeyCode::Enter));
  ASSERT_TRUE(h.wait_for_text("auth failed: ")) << h.screen_text();
  EXPECT_NE(h.row_with("auth failed: ").find("401"), std::string::npos) << h.row_with("auth failed: ");
  EXPECT_TRUE(h.shows(" error · press any key "));
  // Any key, here a space, dismisses the box and returns to the picker with Stale still selected.
  h.key(char_key(U' '));
  ASSERT_TRUE(h.shows(" choose account "));
  EXPECT_NE(h.highlighted_row().find("Stale"), std::string::npos);
  h.key(named_key(KeyCode::Down));
  // The gate is registered for the next check only, so the spinner can be seen before the reply.
  ReplyGate gate;
  serve_users(h.service, gate.opened());
  h.key(named_key(KeyCode::Enter));
  EXPECT_TRUE(h.shows("signing in…"));
  gate.open();
  ASSERT_TRUE(h.run_until([&] { return booted.has_value(); }));
  ASSERT_TRUE(*booted && booted->value().has_value());
  EXPECT_EQ(result().user_id, "42");
  // The refused account stays in the list; a failed sign-in removes nothing.
  EXPECT_EQ(result().accounts, (std::vector<vault::Account>{stale, tess}));
  EXPECT_EQ(result().password.view(), "secret1");
  ASSERT_TRUE(result().me) << "the sign-in's own user goes on to the session";
  EXPECT_EQ(result().me->username, "tess");
}

TEST_F(Boot, TheEndOfTheInputWhileSigningInEndsStartUpWithoutWaitingForTheCheck) {
  // The token "slow" holds the reply for 300 ms, so the check is still out when the input ends.
  const vault::Account slow{"Slow", "42", "tess", "slow"};
  seed({slow});
  unlock();
  h.key(named_key(KeyCode::Enter));
  ASSERT_TRUE(h.shows("signing in…"));
  h.end_terminal();  // as a caught stop signal ends it
  h.end_terminal();  // and an ended stream stays ended
  ASSERT_TRUE(booted.has_value()) << "start-up waited for the check";
  ASSERT_TRUE(*booted) << booted->error().chain();
  EXPECT_FALSE(booted->value().has_value());
}

TEST_F(Boot, EscWhileSigningInReturnsToThePickerAndTheLateResultChangesNothing) {
  // Another user id than Tess's: a save lists one account per user id.
  const vault::Account slow{"Slow", "44", "tess", "slow"};
  seed({tess, slow});
  unlock();
  h.key(named_key(KeyCode::Down));
  h.key(named_key(KeyCode::Enter));
  ASSERT_TRUE(h.shows("signing in…"));
  // An Esc release still cancels the sign-in and returns to the picker.
  h.key(term::KeyEvent{KeyCode::Esc, 0, term::Modifiers::None, term::KeyKind::Release});  // any kind counts here
  ASSERT_TRUE(h.shows(" choose account "));
  EXPECT_NE(h.highlighted_row().find("Tess"), std::string::npos);
  // Runs past the 300 ms delay so the late reply arrives, then checks that boot did not end and
  // the picker stays.
  h.run_until([] { return false; }, 500ms);
  EXPECT_FALSE(booted.has_value());
  EXPECT_TRUE(h.shows(" choose account "));
}

TEST_F(Boot, FailedSavesAfterAddingAndDeletingAreShownAndThePickerListsWhatIsSavedAndAddedThisRun) {
  seed({tess});
  unlock();
  // Writes into the vault's folder fail while `read_only` lives. A process that can still write
  // there cannot show the failure, so the test is skipped.
  ReadOnlyFolder read_only(config.current().parent_path());
  if (read_only.writable()) GTEST_SKIP() << "this process writes into read-only folders";
  h.key(char_key(U'a'));
  add_token("second");
  ASSERT_TRUE(h.wait_for_text("save failed: ")) << h.screen_text();
  EXPECT_TRUE(h.shows(" error · press any key "));
  h.key(named_key(KeyCode::Enter));
  ASSERT_TRUE(h.shows(" choose account "));
  // The account added this run is listed although its save failed: 1 saved + 1 added = 2 rows.
  EXPECT_EQ(picker_rows().size(), 2u);

  // The selection is on Tess, and 'd' then 'y' deletes it. The save fails and the error box opens.
  h.key(char_key(U'd'));
  h.key(char_key(U'y'));
  ASSERT_TRUE(h.shows("save failed: ")) << h.screen_text();
  h.key(named_key(KeyCode::Enter));
  ASSERT_TRUE(h.shows(" choose account "));
  // The failed save leaves Tess in the list.
  EXPECT_EQ(picker_rows().size(), 2u) << "a delete that was not saved deletes nothing";
  EXPECT_TRUE(h.shows("save failed: ")) << "the picker says why";
  // Read from disk: the vault still holds only Tess.
  EXPECT_EQ(saved_accounts("secret1"), std::vector<vault::Account>{tess}) << "the file is as it was";
}

TEST_F(Boot, AFailedSaveAfterAddingToAnEmptyListIsShownToo) {
  seed({});
  start();
  h.type("secret1");
  h.key(named_key(KeyCode::Enter));
  ASSERT_TRUE(h.wait_for_text(" add account "));
  // Made read-only only after the unlock, so the vault can still be read and only the save after
  // the add fails.
  ReadOnlyFolder read_only(config.current().parent_path());
  if (read_only.writable()) GTEST_SKIP() << "this process writes into read-only folders";
  add_token("second");
  ASSERT_TRUE(h.wait_for_text("save failed: ")) << h.screen_text();
  h.key(char_key(U'x'));
  ASSERT_TRUE(h.shows(" choose account "));
  // The unsaved account is still listed, so the picker opens with one row.
  EXPECT_EQ(picker_rows().size(), 1u);
}

// The text inside the error box's red border, its rows joined, without blanks.
std::string error_box_text(const tui::Buffer& buf) {
  // `top` is left on the last row whose text holds the title. Returns empty when there is no box.
  const auto all = test::rows(buf);
  int top = -1;
  for (std::size_t y = 0; y < all.size(); ++y)
    if (all[y].find(" error · press any key ") != std::string::npos) top = static_cast<int>(y);
  if (top < 0) return {};
  // The box's left and right edges are the outermost red-foreground cells on the title row.
  int left = buf.area().width, right = -1;
  for (int x = 0; x < buf.area().width; ++x) {
    if (buf.at(x, top).fg != ui::palette::red) continue;
    left = std::min(left, x);
    right = std::max(right, x);
  }
  std::string text;
  // Walks down while the left edge is still a "│". Non-blank cells between the edges are joined,
  // so "│save fail│" over "│ed: x    │" gives "savefailed:x".
  for (int y = top + 1; y < buf.area().height && buf.at(left, y).symbol.view() == "│"; ++y)
    for (int x = left + 1; x < right; ++x)
      if (buf.at(x, y).symbol.view() != " ") text += buf.at(x, y).symbol.view();
  return text;
}

// The vault moved away after the unlock, as a sync tool or a backup script does: no save starts
// from an empty list in its place, each failure is told, and the picker keeps the list as saved,
// with an account added meanwhile kept for this run alone.
TEST_F(Boot, AVaultMovedAwayIsNotRewrittenByThePickersSaves) {
  const vault::Account ann{"Ann", "50", "ann", "t50"};
  const vault::Account bob{"Bob", "51", "bob", "t51"};
  seed({tess, ann, bob});
  unlock();
  // The rename after the unlock leaves no file at the vault's path, so each save must fail instead
  // of writing a new file.
  const auto moved = config.base() / "moved-away.json";
  std::filesystem::rename(config.current(), moved);
  // The moved file's bytes are kept so the end of the test can show it was never rewritten.
  const std::string kept = vault::test::read_file(moved);
  std::string told = "save failed: the vault file is gone: " + config.current().string();

  // 'j' selects Ann, and 'd' then 'y' tries to delete her.
  h.key(char_key(U'j'));
  h.key(char_key(U'd'));
  h.key(char_key(U'y'));
  ASSERT_TRUE(h.shows(" error · press any key ")) << h.screen_text();
  // error_box_text drops blanks, so the expected text loses them too.
  std::erase(told, ' ');
  EXPECT_NE(error_box_text(h.shown()).find(told), std::string::npos) << h.screen_text();
  h.key(char_key(U'x'));
  ASSERT_TRUE(h.shows(" choose account "));
  // The delete was not saved, so Tess, Ann and Bob are all still listed.
  ASSERT_EQ(picker_rows().size(), 3u) << h.screen_text();
  EXPECT_NE(picker_rows()[1].find("@ann"), std::string::npos) << "the account whose delete failed is listed";
  EXPECT_TRUE(h.shows("save failed: the vault file is gone")) << h.screen_text();

  // Adding otto also fails to save, but otto is kept for this run as a fourth row.
  h.key(char_key(U'a'));
  add_token("second");
  ASSERT_TRUE(h.wait_for_text(" error · press any key ")) << h.screen_text();
  EXPECT_NE(error_box_text(h.shown()).find(told), std::string::npos) << h.screen_text();
  h.key(char_key(U'x'));
  ASSERT_EQ(picker_rows().size(), 4u) << h.screen_text();
  EXPECT_NE(picker_rows()[3].find("@otto"), std::string::npos);

  EXPECT_FALSE(std::filesystem::exists(config.current())) << "nothing written";
  EXPECT_EQ(vault::test::read_file(moved), kept);
  // Enter signs in from the picker. The result's list includes otto, whose save failed.
  h.key(named_key(KeyCode::Enter));
  ASSERT_TRUE(h.run_until([&] { return booted.has_value(); }));
  ASSERT_TRUE(*booted && booted->value().has_value());
  EXPECT_EQ(result().accounts, (std::vector<vault::Account>{tess, ann, bob, otto}));
  // The main loop saves with the vault start-up unlocked: it refuses as well.
  const auto later = booted->value()->store.save("secret1", vault::AddAccount{otto});
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error().outer(), "the vault file is gone: " + config.current().string());
  EXPECT_FALSE(std::filesystem::exists(config.current()));
}

// An account added while the vault file was away is tagged "not saved" in the picker; once the
// file is back, the next save (here a delete) writes it too, and the tag goes.
TEST_F(Boot, AnAccountNotSavedIsTaggedAndWrittenByTheNextSaveThatSucceeds) {
  const vault::Account ann{"Ann", "50", "ann", "t50"};
  // The helper's ASSERTs only return from the helper itself; this stops the test too when one of
  // them failed.
  ASSERT_NO_FATAL_FAILURE(add_with_the_vault_away(ann));
  ASSERT_EQ(picker_rows().size(), 3u) << h.screen_text();
  // Only the account added while the file was away carries the tag; Ann's row, read from the file,
  // does not.
  EXPECT_NE(picker_rows()[2].find("@otto  not saved"), std::string::npos) << h.screen_text();
  EXPECT_EQ(picker_rows()[1].find("not saved"), std::string::npos) << h.screen_text();

  // With the file back, 'j' selects Ann and 'd' then 'y' deletes her. That save also writes otto,
  // which was never saved.
  std::filesystem::rename(moved_away(), config.current());
  h.key(char_key(U'j'));
  h.key(char_key(U'd'));
  h.key(char_key(U'y'));
  ASSERT_TRUE(h.wait_for_text(" choose account ")) << h.screen_text();
  EXPECT_FALSE(h.shows("save failed")) << h.screen_text();
  EXPECT_EQ(saved_accounts("secret1"), (std::vector<vault::Account>{tess, otto}));
  ASSERT_EQ(picker_rows().size(), 2u) << h.screen_text();
  EXPECT_FALSE(h.shows("not saved")) << h.screen_text();
}

// The person adds the "not saved" account again once the file is back, to have it saved: the
// picker saves it rather than dropping it as "already added", and lists it once.
TEST_F(Boot, AddingANotSavedAccountAgainSavesIt) {
  const vault::Account ann{"Ann", "50", "ann", "t50"};
  ASSERT_NO_FATAL_FAILURE(add_with_the_vault_away(ann));

  // The file is back before otto is added again.
  std::filesystem::rename(moved_away(), config.current());
  h.key(char_key(U'a'));
  add_token("second");
  ASSERT_TRUE(h.wait_for_text(" choose account ")) << h.screen_text();
  EXPECT_FALSE(h.shows("already added")) << h.screen_text();
  // The second add saves otto after Tess and Ann, and the list shows otto once, with no tag.
  EXPECT_EQ(saved_accounts("secret1"), (std::vector<vault::Account>{tess, ann, otto}));
  ASSERT_EQ(picker_rows().size(), 3u) << h.screen_text();
  EXPECT_FALSE(h.shows("not saved")) << h.screen_text();
}

// The first run's save fails in the ways a new user's machine can make it fail; each time the
// error box says where and why, and the account typed goes on for this run.
TEST_F(Boot, AFailedFirstRunSaveIsShownAndTheAccountGoesOn) {
  struct Case {
    const char* name;
    // Returns a ReadOnlyFolder when the case needs one, and it is kept in `broken` for the whole
    // run. `shown` gives the text the box must hold.
    std::function<std::optional<ReadOnlyFolder>(const vault::test::ConfigFolder&)> break_it;
    std::function<std::string(const vault::test::ConfigFolder&)> shown;
  };
  const Case cases[] = {
      {"the folder cannot be made",
       [](const vault::test::ConfigFolder& config) {
         // A file at the folder's path makes the folder impossible to create, which gives the
         // "File exists" message below.
         vault::test::write_file(config.current().parent_path(), "a file in the way");
         return std::nullopt;
       },
       [](const vault::test::ConfigFolder& config) {
         return "save failed: mkdir " + config.current().parent_path().string() + ": File exists";
       }},
      {"the folder takes no files",
       [](const vault::test::ConfigFolder& config) {
         std::filesystem::create_directories(config.current().parent_path());
         return std::optional<ReadOnlyFolder>(std::in_place, config.current().parent_path());
       },
       [](const vault::test::ConfigFolder& config) {
         // The check matches only up to ".lock: ", the path of the lock file the save could not
         // make, and not the reason text that follows.
         return "save failed: " + config.current().string() + ".lock: ";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vault::test::ConfigFolder fresh;
    DialogHarness run;
    serve_users(run.service);
    const auto broken = c.break_it(fresh);
    if (broken && broken->writable()) {
      // GTEST_SKIP would end the whole test, including the remaining case, so only this case is
      // passed over.
      std::puts("skipped: this process writes into read-only folders");
      continue;
    }
    std::optional<Booted> ended;
    run.start(ended, [](DialogContext& context) { return boot(context); });
    run.type("secret1");
    run.key(named_key(KeyCode::Enter));
    run.type("secret1");
    run.key(named_key(KeyCode::Enter));
    ASSERT_TRUE(run.wait_for_text(" add account ")) << run.screen_text();
    run.type("good");
    run.key(named_key(KeyCode::Enter));
    ASSERT_TRUE(run.wait_for_text("authenticated as @")) << run.screen_text();
    // Enter accepts the proposed label "Tess", so the account is `tess`. Its save then fails and
    // the error box opens.
    run.key(named_key(KeyCode::Enter));
    ASSERT_TRUE(run.wait_for_text(" error · press any key ")) << run.screen_text();
    // Wrapped, never cut: the whole text is in the box.
    std::string expected = c.shown(fresh);
    std::erase(expected, ' ');
    EXPECT_NE(error_box_text(run.shown()).find(expected), std::string::npos) << run.screen_text();
    // Boot keeps the box up and does not end until a key dismisses it.
    EXPECT_FALSE(ended.has_value()) << "start-up waits for the box";
    run.key(char_key(U'x'));
    ASSERT_TRUE(run.run_until([&] { return ended.has_value(); }));
    ASSERT_TRUE(*ended) << ended->error().chain();
    ASSERT_TRUE(ended->value().has_value());
    const BootResult& result = *ended->value();
    EXPECT_EQ(result.accounts, std::vector<vault::Account>{tess});
    EXPECT_EQ(result.user_id, "42");
    EXPECT_EQ(result.password.view(), "secret1");
    // The account goes on to the session for this run only; no vault file was written.
    EXPECT_FALSE(std::filesystem::exists(fresh.current()));
  }
}

template <class T, class Dialog>
std::shared_ptr<void> start_dialog(DialogHarness& h, Dialog dialog) {
  // The result slot is kept on the heap and returned as shared_ptr<void>, so cases with different
  // result types fit one std::function. The caller must hold it as long as the dialog may still
  // write into it.
  auto out = std::make_shared<std::optional<T>>();
  h.start(*out, std::move(dialog));
  return out;
}

// A resize is drawn at once at the new size, without waiting for the next key: smaller than a
// dialog's full form and back to a large screen.
TEST(DialogResize, EachDialogRedrawsAtTheNewSize) {
  // The picker case captures this by reference; it outlives every harness in the loop.
  const std::vector<vault::Account> accounts = {{"Tess", "42", "tess", "t"}};
  struct Case {
    const char* name;
    std::function<std::shared_ptr<void>(DialogHarness&)> start;
    std::string at_60x15;
  };
  const Case cases[] = {
      {"unlock", [](DialogHarness& h) { return start_dialog<Result<std::optional<Unlocked>>>(h, unlock_screen); },
       "Esc / Ctrl-C quit"},
      {"create vault",
       [](DialogHarness& h) { return start_dialog<Result<std::optional<crypto::SecretText>>>(h, new_password_screen); },
       "enlarge the terminal to "},
      {"picker",
       [&](DialogHarness& h) {
         return start_dialog<Result<PickerChoice>>(h, [&](DialogContext& c) { return picker_screen(c, accounts); });
       },
       "q quit"},
      {"add account",
       [](DialogHarness& h) { return start_dialog<Result<std::optional<vault::Account>>>(h, add_account_screen); },
       "Esc cancel"},
      {"error box",
       [](DialogHarness& h) {
         return start_dialog<Status>(h, [](DialogContext& c) { return error_dialog(c, "save failed: disk full"); });
       },
       "save failed: disk full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the harness, so it is destroyed after it, while the dialog may still write
    // into the slot.
    std::shared_ptr<void> outcome;
    DialogHarness h;
    outcome = c.start(h);
    for (const tui::Size size : {tui::Size{60, 15}, tui::Size{120, 40}}) {
      // The backend is resized and the dialog is then sent the resize event. With no key pressed,
      // the next frame must fill exactly the new area.
      h.backend.resize(size.width, size.height);
      h.events.push(term::NextEvent(std::optional<term::TermEvent>(term::ResizeEvent{size.width, size.height})));
      h.settle();
      EXPECT_EQ(h.shown().area(), (tui::Rect{0, 0, size.width, size.height}));
      if (size.width == 60) {
        // At 60 × 15 each dialog still shows its given text. The create-vault form, which does not
        // fit, asks for a larger terminal.
        EXPECT_TRUE(h.shows(c.at_60x15)) << h.screen_text();
      }
    }
    // Back at 120 × 40 each dialog shows the full logo again, except the error box, which has
    // none.
    if (std::string_view(c.name) != "error box") {
      EXPECT_TRUE(h.shows("╶┬╴")) << "the full logo\n" << h.screen_text();
    }
  }
}

// Esc and the key after it read together come as that key with Alt: a form closes as on Esc,
// the key typed into no field and the form's Enter never run.
TEST(DialogKeys, AKeyRightAfterEscClosesTheFormUntyped) {
  struct Case {
    const char* name;
    // Starts the dialog and gives the check whether it ended with nothing.
    std::function<std::function<bool()>(DialogHarness&)> start;
  };
  // Holds the shared slot and later checks that the dialog ended with a successful Result and no
  // value.
  const auto ended_empty = [](auto out) {
    return [out] { return out->has_value() && **out && !(*out)->value(); };
  };
  const Case cases[] = {
      {"create vault",
       [&](DialogHarness& h) {
         auto out = std::make_shared<std::optional<Result<std::optional<crypto::SecretText>>>>();
         h.start(*out, new_password_screen);
         return std::function<bool()>(ended_empty(out));
       }},
      {"unlock",
       [&](DialogHarness& h) {
         auto out = std::make_shared<std::optional<Result<std::optional<Unlocked>>>>();
         h.start(*out, unlock_screen);
         return std::function<bool()>(ended_empty(out));
       }},
      {"add account",
       [&](DialogHarness& h) {
         auto out = std::make_shared<std::optional<Added>>();
         h.start(*out, add_account_screen);
         return std::function<bool()>(ended_empty(out));
       }},
  };
  for (const Case& c : cases) {
    // Both keys carry Alt, the way an Esc read together with the next key arrives. Each closes the
    // form without the key being typed and without Enter running.
    for (const term::KeyEvent key : {named_key(KeyCode::Enter, term::Modifiers::Alt), term::alt(U'x')}) {
      SCOPED_TRACE(std::string(c.name) + ", " + term::describe(key));
      std::function<bool()> closed_empty;  // outlives the harness, which may still hold the dialog
      DialogHarness h;
      closed_empty = c.start(h);
      // Typed into the form's first field before the Alt key is sent.
      h.type("secret1");
      h.key(key);
      EXPECT_TRUE(closed_empty()) << h.screen_text();
    }
  }
}

TEST(ErrorDialog, OnlyAKeyPressOrTheEndOfTheStreamClosesIt) {
  using testing::DialogHarness;
  DialogHarness h;
  std::optional<Status> closed;
  h.start(closed, [](DialogContext& c) { return error_dialog(c, "save failed: disk full"); });
  EXPECT_TRUE(h.shows("save failed: disk full"));
  // Key releases and repeats do not close the box.
  for (auto kind : {term::KeyKind::Release, term::KeyKind::Repeat}) {
    h.key(term::KeyEvent{term::KeyCode::Enter, 0, term::Modifiers::None, kind});
    EXPECT_FALSE(closed.has_value());
  }
  // A resize redraws the box but does not close it.
  h.events.push(term::NextEvent(std::optional<term::TermEvent>(term::ResizeEvent{100, 40})));
  h.settle();
  EXPECT_FALSE(closed.has_value());
  // A key press closes the box with a successful status.
  h.key(testing::char_key(U'z'));
  ASSERT_TRUE(closed.has_value());
  EXPECT_TRUE(*closed);

  DialogHarness ended;
  std::optional<Status> by_end;
  ended.start(by_end, [](DialogContext& c) { return error_dialog(c, "x"); });
  // The end of the input also closes the box with success.
  ended.end_terminal();
  ASSERT_TRUE(by_end.has_value());
  EXPECT_TRUE(*by_end);

  DialogHarness failed;
  std::optional<Status> by_error;
  failed.start(by_error, [](DialogContext& c) { return error_dialog(c, "x"); });
  // A read error ends the box with that error, its chain unchanged.
  failed.events.push(term::NextEvent(Error("read: input/output error")));
  failed.settle();
  ASSERT_TRUE(by_error.has_value());
  ASSERT_FALSE(*by_error);
  EXPECT_EQ(by_error->error().chain(), "read: input/output error");
}

// The add-account dialog alone.
class AddAccount : public ::testing::Test {
 protected:
  // Routes checks to the fake service before each test starts the dialog.
  AddAccount() { serve_users(h.service); }
  void start() {
    h.start(added, [](DialogContext& c) { return add_account_screen(c); });
  }
  DialogHarness h;
  std::optional<Added> added;
};

TEST_F(AddAccount, ABlankTokenIsNotSent) {
  // Blanks alone are not sent: the dialog asks for a token, and no request arrives during 50 ms.
  start();
  h.type("   ");
  h.key(named_key(KeyCode::Enter));
  EXPECT_TRUE(h.shows("paste a token"));
  h.run_until([] { return false; }, 50ms);
  EXPECT_TRUE(h.service.requests().empty());
}

TEST_F(AddAccount, ARefusedTokenStaysForCorrection) {
  ReplyGate gate;
  serve_users(h.service, gate.opened());
  start();
  h.type("wrong");
  // The token dialog has one field until a check succeeds, so Tab leaves the focus where it is.
  h.key(named_key(KeyCode::Tab));  // never switches fields
  h.key(named_key(KeyCode::Enter));
  // The gate holds the refusal, so the spinner stays on screen until the gate opens.
  EXPECT_TRUE(h.shows("verifying token…"));
  gate.open();
  ASSERT_TRUE(h.wait_for_text("invalid token"));
  EXPECT_TRUE(h.shows("Token"));
  // The refused token stays in the field: "wrong" gives 5 bullets.
  EXPECT_EQ(bullets_on(h.row_with("▏")), 5u);
  // The first Backspace clears the error. Four more then empty the field before "second" is typed.
  h.key(named_key(KeyCode::Backspace));
  EXPECT_FALSE(h.shows("invalid token"));
  for (int i = 0; i < 4; ++i) h.key(named_key(KeyCode::Backspace));
  h.type("second");
  h.key(named_key(KeyCode::Enter));
  ASSERT_TRUE(h.wait_for_text("authenticated as @otto"));
  // otto has no global name, so the proposed label is his user name.
  EXPECT_TRUE(h.shows("otto▏")) << "a user without a global name is labelled with the user name";
  h.key(named_key(KeyCode::Enter));
  ASSERT_TRUE(added.has_value() && *added && added->value());
  EXPECT_EQ(*added->value(), otto);
}

TEST_F(AddAccount, NoConnectionShowsTheTransportError) {
  // Points the checks at port 1 on the loopback address, not at the fake service's origin. The
  // check then fails without an HTTP reply and shows a transport error rather than "invalid
  // token".
  h.context.token_checks = TokenChecks(rest::Seams{
      "https://127.0.0.1:1/api/v10", net::TlsContext::with_roots(h.service.ca_pem()).value(), {}, {}, {}});
  start();
  h.type("good");
  h.key(named_key(KeyCode::Enter));
  ASSERT_TRUE(h.wait_for_text("auth: ")) << h.screen_text();
  EXPECT_FALSE(h.shows("invalid token"));
}

TEST_F(AddAccount, TheLabelIsTheDisplayNameUnlessOneIsTyped) {
  struct Case {
    int backspaces;
    std::string typed;
    std::string label;
  };
  // The proposed label is "Tess", 4 characters. One backspace plus "ra" gives "Tesra". A label
  // that is emptied or holds only blanks falls back to "Tess", and "  Work  " is trimmed to
  // "Work".
  const Case cases[] = {
      {0, "", "Tess"},            // as proposed
      {1, "ra", "Tesra"},         // edited
      {4, "", "Tess"},            // emptied
      {4, "   ", "Tess"},         // blanks only
      {4, "  Work  ", "Work"},    // trimmed
  };
  for (const auto& c : cases) {
    DialogHarness dialog;
    serve_users(dialog.service);
    std::optional<Added> out;
    dialog.start(out, [](DialogContext& ctx) { return add_account_screen(ctx); });
    dialog.type(" good ");
    dialog.key(named_key(KeyCode::Enter));
    ASSERT_TRUE(dialog.wait_for_text("authenticated as @tess"));
    EXPECT_TRUE(dialog.shows("Label (display name)"));
    for (int i = 0; i < c.backspaces; ++i) dialog.key(named_key(KeyCode::Backspace));
    dialog.type(c.typed);
    dialog.key(named_key(KeyCode::Enter));
    ASSERT_TRUE(out.has_value() && *out && out->value()) << c.label;
    EXPECT_EQ(*out->value(), (vault::Account{c.label, "42", "tess", "good"})) << c.typed;
    // The token typed as " good " reaches the service trimmed.
    EXPECT_EQ(dialog.service.requests().at(0).header("authorization"), "good") << "sent trimmed";
  }
}

TEST_F(AddAccount, APastedTokenIsCheckedOnlyOnEnterAndALabelCanBePastedToo) {
  start();
  // A paste split across four reads brings " good\r\n". The line break is dropped, so the field
  // holds " good" (5 bullets, the leading blank included) and no check is sent.
  h.feed({"\x1b[20", "0~ go", "od\r\n\x1b[2", "01~"});
  h.run_until([] { return false; }, 50ms);
  EXPECT_TRUE(h.service.requests().empty()) << "the pasted line break started a check";
  EXPECT_EQ(bullets_on(h.row_with("▏")), 5u);
  // Only a real Enter sends the check, with the token trimmed.
  h.key(named_key(KeyCode::Enter));
  ASSERT_TRUE(h.wait_for_text("authenticated as @tess"));
  for (int i = 0; i < 4; ++i) h.key(named_key(KeyCode::Backspace));
  // Four backspaces empty the proposed "Tess". The pasted "Wo\trk\r" then loses its tab and
  // carriage return, which leaves "Work" in the field without submitting.
  h.feed({"\x1b[200~Wo\trk\r\x1b[201~"});
  EXPECT_TRUE(h.shows("Work▏")) << h.screen_text();
  EXPECT_FALSE(added.has_value());
  h.key(named_key(KeyCode::Enter));
  ASSERT_TRUE(added.has_value() && *added && added->value());
  EXPECT_EQ(*added->value(), (vault::Account{"Work", "42", "tess", "good"}));
}

TEST_F(AddAccount, EscWhileCheckingReturnsNothingAtOnce) {
  start();
  h.type("slow");
  h.key(named_key(KeyCode::Enter));
  ASSERT_TRUE(h.shows("verifying token…"));
  // Keys other than Esc are ignored while the check is out.
  h.key(char_key(U'z'));  // ignored while busy
  h.key(named_key(KeyCode::Esc));
  ASSERT_TRUE(added.has_value() && *added);
  EXPECT_FALSE(added->value().has_value());
  // Runs past the 300 ms delay so the reply arrives after the dialog has ended, and nothing may
  // change.
  h.run_until([] { return false; }, 500ms);  // the late result goes nowhere
}

TEST_F(AddAccount, TheTokenIsNeverDrawn) {
  start();
  h.type("good");
  EXPECT_FALSE(h.shows("good"));
  EXPECT_EQ(bullets_on(h.row_with("▏")), 4u);
  // The token appears neither on the shown screen nor in any bytes written to the terminal
  // backend; only 4 bullets stand for it.
  for (const auto& write : h.backend.writes()) EXPECT_EQ(write.find("good"), std::string::npos);
}

}  // namespace
}  // namespace kestrel::main
