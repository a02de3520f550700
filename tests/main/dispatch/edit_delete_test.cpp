/*
 * Tests how edit and delete Actions change a channel's held messages at dispatch, which requests
 * their tasks send, and how applying the answers either puts messages back or forgets them.
 * EditDelete fills channel "8" with a duplicated id "1", whose first copy is failed, and scripts
 * one successful edit answer. Tests that need other answers replace transport.script. EditPopup
 * adds an open edit popup on message "2" and feeds keys through input::handle_key. Each key's
 * Action goes to dispatch and each answer to apply, in the order a user's typing would cause.
 */
#include <gtest/gtest.h>

#include "app/stored_messages.hpp"
#include "input/handle_key.hpp"
#include "main/events/apply_steps.hpp"
#include "main/dispatch/dispatch_fixture.hpp"

namespace kestrel::main {
namespace {

using A = app::Action;
using testing::DispatchTest;
using testing::own_message;
using namespace app::testing;

// Channel "8" holds message "1" twice (a duplicate the service sent twice) between two others.
class EditDelete : public DispatchTest {
 protected:
  EditDelete() {
    // The first copy of "1" is marked failed, so tests can see an edit clear the mark and a
    // refused delete bring it back.
    auto failed = own_message("1", "8", "old");
    failed.failed = true;
    // Held order: "0", "1" (failed, "old"), "1" ("old twin"), "2".
    app.messages_by_channel["8"] = {own_message("0", "8", "zero"), failed, own_message("1", "8", "old twin"),
                                    own_message("2", "8", "two")};
    // With "1" selected, tests can see a delete clear the selection.
    app.selected_message = "1";
    // One 200 answer carrying the edited message with content "new".
    transport.script = {{200, {}, R"({"id": "1", "channel_id": "8", "author": {"id": "42", "username": "me"},
                                       "content": "new", "timestamp": "2024-01-01T00:00:00+00:00"})"}};
  }
  std::vector<std::string> contents() const {
    std::vector<std::string> out;
    // at() throws once channel "8" is erased, so tests that erase it do not call contents()
    // afterwards.
    for (const auto& m : app.messages_by_channel.at("8")) out.push_back(m.content);
    return out;
  }
};

TEST_F(EditDelete, AnEditChangesTheFirstCopyOnlyAndMarksItPending) {
  // Only the first held copy of "1" (index 1) gets the new text, at dispatch and before any
  // answer.
  dispatch(A::EditMessage{"8", "1", "new"});
  EXPECT_EQ(contents(), (std::vector<std::string>{"zero", "new", "old twin", "two"}));
  const auto& edited = app.messages_by_channel.at("8")[1];
  // The edited copy becomes pending and loses its failed mark; the twin at index 2 is untouched.
  EXPECT_TRUE(edited.pending);
  EXPECT_FALSE(edited.failed);
  EXPECT_FALSE(app.messages_by_channel.at("8")[2].pending);
  EXPECT_EQ(app.selected_message, "1");
  const auto events = run();
  const auto& done = only<AppEvent::MessageEdited>(events);
  EXPECT_EQ(done.channel_id, "8");
  EXPECT_EQ(done.message_id, "1");
  ASSERT_TRUE(done.result) << done.result.error().chain();
  EXPECT_EQ(done.result->content, "new");
}

// Each action names a message id or a channel the App does not hold, so no local copy changes, yet
// a request still goes out.
TEST_F(EditDelete, AMessageNotHeldIsStillEditedAndDeletedRemotely) {
  struct Case {
    const char* name;
    A action;
    const char* request;
  } cases[] = {
      {"edit, unknown message", A::EditMessage{"8", "77", "x"}, "PATCH /channels/8/messages/77"},
      {"edit, unknown channel", A::EditMessage{"9", "1", "x"}, "PATCH /channels/9/messages/1"},
      {"delete, unknown message", A::DeleteMessage{"8", "77"}, "DELETE /channels/8/messages/77"},
      {"delete, unknown channel", A::DeleteMessage{"9", "1"}, "DELETE /channels/9/messages/1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    transport.sent.clear();
    dispatch(c.action);
    // Channel "8" is unchanged in every case, and no list is created for channel "9".
    EXPECT_EQ(contents(), (std::vector<std::string>{"zero", "old", "old twin", "two"}));
    EXPECT_FALSE(app.messages_by_channel.contains("9"));
    EXPECT_EQ(run().size(), 1u);
    ASSERT_EQ(transport.sent.size(), 1u);
    const auto& sent = transport.sent[0];
    EXPECT_EQ(sent.method + " " + sent.url.substr(std::string(rest::testing::base).size()), c.request);
  }
  // Checked after all four cases, so it shows the deletes cleared the selection although they
  // removed no held copy.
  EXPECT_EQ(app.selected_message, std::nullopt) << "a delete clears the selection even when nothing went";
}

TEST_F(EditDelete, ADeleteRemovesEveryCopyAndClearsTheSelection) {
  // The first delete gets 204; the second gets 404.
  transport.script = {{204, {}, ""}, {404, {}, "{}"}};
  dispatch(A::DeleteMessage{"8", "1"});
  // Both copies of "1" leave the list at dispatch, before any answer.
  EXPECT_EQ(contents(), (std::vector<std::string>{"zero", "two"}));
  EXPECT_EQ(app.selected_message, std::nullopt);
  // Dispatched before run(), so the events come back in dispatch order.
  dispatch(A::DeleteMessage{"8", "2"});
  const auto events = run();
  ASSERT_EQ(events.size(), 2u);
  const auto& gone = std::get<AppEvent::MessageDeleted>(events[0].kind);
  EXPECT_TRUE(gone.result);
  EXPECT_EQ(gone.message_id, "1");
  // Not there (404): someone else deleted it, or an earlier try whose answer was lost did.
  const auto& missing = std::get<AppEvent::MessageDeleted>(events[1].kind);
  // A 404 counts as a successful delete.
  EXPECT_TRUE(missing.result);
  EXPECT_EQ(missing.message_id, "2");
}

// A copy still being sent has only its nonce for an id: nothing the service could delete.
TEST_F(EditDelete, AnUnsentCopyIsNeverDeletedRemotely) {
  // Copies whose ids are the nonces "n1" and "n2"; "n2" is then turned from pending into failed.
  auto pending = unsent_copy("n1", "8", user("42", "me"));
  auto failed = unsent_copy("n2", "8", user("42", "me"));
  failed.pending = false;
  failed.failed = true;
  app.messages_by_channel["8"].push_back(pending);
  app.messages_by_channel["8"].push_back(failed);

  app.selected_message = "n1";
  // Deleting the pending copy is refused with a status; the list and the selection stay as they
  // were.
  dispatch(A::DeleteMessage{"8", "n1"});
  EXPECT_EQ(app.status, "can't delete — still sending");
  EXPECT_EQ(ids(app.messages_by_channel.at("8")), (std::vector<std::string>{"0", "1", "1", "2", "n1", "n2"}));
  EXPECT_EQ(app.selected_message, "n1");

  // The failed unsent copy is removed from the list and no request is made.
  dispatch(A::DeleteMessage{"8", "n2"});
  EXPECT_EQ(ids(app.messages_by_channel.at("8")), (std::vector<std::string>{"0", "1", "1", "2", "n1"}))
      << "a failed copy is only dropped here";
  EXPECT_TRUE(run().empty());
  EXPECT_TRUE(transport.sent.empty());
}

// The service refuses (another user's message in a direct message): the message is still there,
// so it comes back where it stood, also when the list changed meanwhile.
TEST_F(EditDelete, ARefusedDeletePutsTheMessageBackWhereItStood) {
  // The refusal's message and code make up the status text "delete: Missing Permissions (50013)".
  transport.script = {{403, {}, R"({"message": "Missing Permissions", "code": 50013})"}};
  dispatch(A::DeleteMessage{"8", "1"});
  EXPECT_EQ(contents(), (std::vector<std::string>{"zero", "two"}));
  // The list changes before the answer lands: an older page is put in front and a new message
  // appended.
  app.messages_by_channel["8"].insert(app.messages_by_channel["8"].begin(), own_message("00", "8", "older page"));
  app.messages_by_channel["8"].push_back(own_message("3", "8", "new"));
  auto events = run();
  // The copies return between "zero" and "two", their neighbours when they were removed, not at
  // their old indexes.
  apply(app, std::get<AppEvent::MessageDeleted>(std::move(events.at(0).kind)));
  EXPECT_EQ(contents(), (std::vector<std::string>{"older page", "zero", "old", "old twin", "two", "new"}));
  // After the older page was put in front, index 2 is the "old" copy, which keeps its failed mark.
  EXPECT_TRUE(app.messages_by_channel["8"][2].failed) << "the copies come back as they were";
  EXPECT_EQ(app.status, "delete: Missing Permissions (50013)");
  EXPECT_TRUE(app.deleting.empty());

  // A delete that went through forgets them.
  transport.script = {{204, {}, ""}};
  // This time the delete succeeds; the copies stay gone and the earlier changes to the list
  // remain.
  dispatch(A::DeleteMessage{"8", "1"});
  events = run();
  apply(app, std::get<AppEvent::MessageDeleted>(std::move(events.at(0).kind)));
  EXPECT_EQ(contents(), (std::vector<std::string>{"older page", "zero", "two", "new"}));
  EXPECT_EQ(app.status, "message deleted");
  EXPECT_TRUE(app.deleting.empty());
}

TEST_F(EditDelete, ARefusedDeleteBringsBackNothingTheListAlreadyHasOrHasLost) {
  // Every delete is refused, with an empty JSON body.
  transport.script = {{403, {}, "{}"}};
  // Runs the tasks and applies every delete answer they return.
  const auto refuse = [&] {
    for (auto& event : run()) apply(app, std::get<AppEvent::MessageDeleted>(std::move(event.kind)));
  };
  dispatch(A::DeleteMessage{"8", "2"});
  // A copy of "2" is already back in the list, so the refusal adds no second one.
  app.messages_by_channel["8"].push_back(own_message("2", "8", "reloaded"));  // a reload brought it back
  refuse();
  EXPECT_EQ(contents(), (std::vector<std::string>{"zero", "old", "old twin", "reloaded"}));

  dispatch(A::DeleteMessage{"8", "0"});
  // With the channel's list gone, the refusal does not create it again.
  app.messages_by_channel.erase("8");  // the channel was closed
  refuse();
  EXPECT_FALSE(app.messages_by_channel.contains("8"));
  EXPECT_TRUE(app.deleting.empty());
}

// The edit popup on own message "2": typed into and saved with Enter, the keys going through key
// handling, the dispatcher and the REST client, the answer applied.
class EditPopup : public EditDelete {
 protected:
  EditPopup() {
    // The App's user is id 42, the author of the scripted answers.
    app.me = user("42", "me");
    // Channel, message id and starting text of the popup.
    app.editing = app::EditingMessage{"8", "2", "two"};
    app.mode = app::Mode::Insert;
  }
  void type_and_save(std::string_view text) {
    // Each character goes through key handling and its returned Action is dropped; only Enter's
    // Action is dispatched.
    for (const char c : text) input::handle_key(app, term::char_key(static_cast<char32_t>(c)));
    dispatch(input::handle_key(app, term::named_key(term::KeyCode::Enter)));
  }
  void apply_answers() {
    // std::get throws if any event is not a MessageEdited answer.
    for (auto& event : run()) apply(app, std::get<AppEvent::MessageEdited>(std::move(event.kind)));
  }
};

// Another client deleted the message while it was being edited: the service refuses the edit
// (404), and the popup stays open with the reason and the text as typed, whether or not the
// deletion reached this client first; the status says so too. Esc then closes it.
TEST_F(EditPopup, AnEditRefusedKeepsThePopupWithItsReasonAndTheTypedText) {
  // Each pass opens the popup and scripts a 404 again; the second pass first removes the held copy
  // of "2".
  for (const bool deletion_seen : {false, true}) {
    SCOPED_TRACE(deletion_seen ? "the deletion came first" : "the deletion did not come");
    app.editing = app::EditingMessage{"8", "2", "two"};
    app.mode = app::Mode::Insert;
    app.status = "before";
    if (deletion_seen) app::erase_message(app.messages_by_channel.at("8"), "2");
    transport.script = {{404, {}, R"({"message": "Unknown Message", "code": 10008})"}};
    type_and_save(" and more");
    // The popup stays open and busy while the answer is pending.
    ASSERT_TRUE(app.editing) << "closed before the answer";
    EXPECT_TRUE(app.editing->form.busy);
    // This key leaves the text unchanged while the popup is busy, as the next check shows.
    input::handle_key(app, term::char_key(U'x'));
    EXPECT_EQ(app.editing->text, "two and more") << "typed into while saving";

    apply_answers();
    // The status and the popup's error show the same text, made from the refusal's message and
    // code.
    EXPECT_EQ(app.status, "edit: Unknown Message (10008)");
    ASSERT_TRUE(app.editing) << "the typed text is gone";
    EXPECT_EQ(app.editing->text, "two and more");
    EXPECT_EQ(app.editing->form.error, "edit: Unknown Message (10008)");
    EXPECT_FALSE(app.editing->form.busy);
    EXPECT_EQ(app.mode, app::Mode::Insert);
    if (!deletion_seen) {
      // "2" is the last held message; when it is still held, it takes the typed text and is marked
      // failed.
      EXPECT_TRUE(app.messages_by_channel.at("8").back().failed) << "the held copy keeps the new text, failed";
      EXPECT_EQ(app.messages_by_channel.at("8").back().content, "two and more");
    }
    input::handle_key(app, term::char_key(U'!'));
    EXPECT_EQ(app.editing->text, "two and more!");
    EXPECT_FALSE(app.editing->form.error) << "typing clears the reason";
    input::handle_key(app, term::named_key(term::KeyCode::Esc));
    EXPECT_FALSE(app.editing);
    EXPECT_EQ(app.mode, app::Mode::Normal);
  }
}

// Taken, the edit closes its popup; closed with Esc while saving, the answer still lands.
TEST_F(EditPopup, AnEditTakenClosesThePopup) {
  // A 200 answer with content "two!", which matches "two" plus the typed "!".
  transport.script = {{200, {}, R"({"id": "2", "channel_id": "8", "author": {"id": "42", "username": "me"},
                                     "content": "two!", "timestamp": "2024-01-01T00:00:00+00:00"})"}};
  type_and_save("!");
  apply_answers();
  EXPECT_FALSE(app.editing);
  EXPECT_EQ(app.mode, app::Mode::Normal);
  // The last held message, "2", takes the answer's content.
  EXPECT_EQ(contents().back(), "two!");

  app.editing = app::EditingMessage{"8", "2", "two"};
  app.mode = app::Mode::Insert;
  transport.script = {{500, {}, "{}"}};
  // Esc arrives after Enter has dispatched the edit but before its answer has run.
  type_and_save("?");
  input::handle_key(app, term::named_key(term::KeyCode::Esc));
  EXPECT_FALSE(app.editing);
  apply_answers();
  EXPECT_FALSE(app.editing) << "a closed popup is not opened again";
  // A 500 with an empty JSON body gives a status with the HTTP reason and no code.
  EXPECT_EQ(app.status, "edit: 500 Internal Server Error");
  EXPECT_TRUE(app.messages_by_channel.at("8").back().failed);
}

TEST_F(EditDelete, AnEditInASealedChannelIsRefused) {
  // Channel "8" is marked as a PGP channel.
  app.pgp_channels.insert("8");
  // The popup starts with no error and, going by the busy check below, marked busy.
  app.editing = app::EditingMessage{"8", "1", "would leave in the clear", {std::nullopt, true}};
  dispatch(A::EditMessage{"8", "1", "would leave in the clear"});
  EXPECT_EQ(app.status, "can't edit — encrypted channel");
  ASSERT_TRUE(app.editing) << "the popup waiting for it says why";
  EXPECT_FALSE(app.editing->form.busy);
  EXPECT_EQ(app.editing->form.error, "can't edit — encrypted channel");
  EXPECT_EQ(contents(), (std::vector<std::string>{"zero", "old", "old twin", "two"}));
  // The copy keeps its text and its failed mark, and no task starts.
  EXPECT_TRUE(app.messages_by_channel.at("8")[1].failed);
  EXPECT_TRUE(run().empty());
  EXPECT_TRUE(transport.sent.empty());
}

}  // namespace
}  // namespace kestrel::main
