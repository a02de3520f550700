#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/completion_state.hpp"
#include "app/deleting_message.hpp"
#include "app/failed_auto_delete.hpp"
#include "app/forms.hpp"
#include "app/held_send.hpp"
#include "app/image_entry.hpp"
#include "app/job.hpp"
#include "app/loads_in_flight.hpp"
#include "app/mode.hpp"
#include "app/opsec_entry.hpp"
#include "app/popup_stack.hpp"
#include "app/own_requests.hpp"
#include "app/profile_view.hpp"
#include "app/settings.hpp"
#include "app/text_maps.hpp"
#include "app/voice_modal.hpp"
#include "app/wrapped_body_memory.hpp"
#include "pgp/identity.hpp"
#include "platform/image/picture_cache.hpp"
#include "pgp/key_maps.hpp"
#include "types/channel.hpp"
#include "types/guild.hpp"
#include "types/message.hpp"
#include "types/presence.hpp"
#include "types/user.hpp"

namespace kestrel::app {

// The key that stands for the direct-message list wherever a server id is expected.
inline constexpr std::string_view dms_key = "__dms__";

// The whole state of one account session, read and written on the main thread only. Key
// handling changes interface state directly, the dispatcher makes each action's immediate
// change, event application brings background results in, drawing only reads.
//
// Conventions every writer keeps: `users` changes only through `remember_user`, `unread` only
// through `bump_unread` and `mark_read`; `me`, once set, never changes and is also in `users`;
// `selected_guild` and `selected_channel` may point past their lists between two draws, and
// every query below tolerates that. Several popups may be open at once; `popups` says which is
// on top (app/popup_stack.hpp), and that one alone takes the keys.
struct App {
  std::optional<types::User> me;
  std::vector<types::Guild> guilds;        // server-list order; row i + 1 is entry i
  std::vector<types::Channel> dm_channels;  // as received or added; the view sorts them
  TextMap<std::vector<types::Channel>> channels_by_guild;
  // Oldest first by id, unsent copies last; written only by the rule of message_record.hpp.
  TextMap<types::MessageList> messages_by_channel;
  LoadsInFlight loads;  // the message loads on their way, and what changed since each was asked
  TextSet loaded_guilds;
  TextSet loaded_channels;
  TextMap<types::User> users;  // every user seen, latest record per id
  TextMap<types::Presence> presences;
  TextSet loading_older;
  TextSet oldest_reached;  // an older page came back empty; cleared when the latest page lands
  TextMap<std::uint32_t> unread;  // no entry: nothing unread
  TextMap<std::uint32_t> member_counts;
  // Servers joined by an invite whose reply named them by id alone: listed once their
  // GUILD_CREATE, or the guild request made when none came in time, brings their name.
  TextSet joining_guilds;

  PopupStack popups;  // the order the open popups were opened in: the last is on top
  // The last ticket given to a popup's request (FormState::ticket): its answer finds the popup
  // that asked by it, not whichever popup of its kind is open when it lands.
  std::uint64_t popup_tickets = 0;
  std::optional<ProfileView> profile;
  std::optional<FinderState> finder;
  std::optional<EditingMessage> editing;
  std::optional<ReplyTo> pending_delete;  // waiting for the confirmation
  TextMap<DeletingMessage> deleting;      // by message id: removed locally, the request in flight
  // By message id: why the service refused its delete, shown on the message until it is asked
  // again or the message is deleted.
  TextMap<Error> delete_refusals;
  TextMap<SendOnItsWay> sends;            // by nonce: own sends not yet answered
  TextMap<EditsOnTheirWay> edits;         // by message id: own edits on their way, or unconfirmed
  GoneIds gone;                           // messages deleted on the service: see message_record.hpp
  std::optional<ReplyTo> reply_to;
  std::optional<JoinModal> join_modal;
  std::optional<LeaveConfirm> leave_confirm;
  std::optional<CloseChannelConfirm> close_confirm;
  std::optional<ClearConfirm> clear_confirm;
  std::optional<QuitConfirm> quit_confirm;
  std::optional<CreateChannelModal> create_channel;
  std::optional<SlashPopup> slash_popup;
  std::optional<ForumModal> forum_modal;
  std::optional<VoiceModal> voice_modal;
  TextMap<std::vector<VoiceParticipant>> voice_participants;  // a user is in one list at most
  std::optional<ImageViewer> image_viewer;
  std::optional<ViewerPicture> viewer_picture;  // asked for, and dropped, by the image pass
  // By attachment address, at the message list's size. Only ready pictures leave it, through the
  // image pass, when no screen wants them and the others' pixels are over their budget.
  TextMap<ImageEntry> images;
  std::uint64_t image_passes = 0;  // the image passes run: the clock of `ImageEntry::Ready::wanted_at`
  std::optional<UserPicker> user_picker;
  std::deque<OpsecEntry> opsec_queue;  // oldest first
  TextMap<FailedAutoDelete> failed_auto_deletes;  // by message id, until the message is gone
  TextSet auto_deletes_ended;  // channels deleted or left: see ended_auto_deletes.hpp
  TextMap<Job> jobs;
  std::optional<std::string> foreground_job;  // the job whose progress popup is shown

  std::optional<pgp::Identity> identity;  // made on first use; its secret is wiped on release
  pgp::PeerKeys peer_keys;
  TextSet pgp_channels;  // channels whose outgoing messages are sealed
  pgp::Decrypted decrypted;

  // Drawing's memory of long messages' wrapped rows; see WrappedBody.
  mutable WrappedBodies wrapped_bodies;
  // Drawing's memory of the pictures the last frame drew, encoded (ui::draw ends each frame).
  mutable image::PictureCache encoded_pictures;

  std::string composer;
  std::string command_line;
  std::optional<Mention> mention;
  TextSet loading_guild_channels;
  TextSet loading_messages;
  std::string status = "connecting…";
  // A failure of background work holds `status` until then against background work's notices
  // of success (app/notice.hpp); none once the person acted.
  std::optional<std::chrono::steady_clock::time_point> notice_held_until;
  // By channel: why its latest messages could not be loaded (the innermost cause), until a load
  // of them succeeds.
  TextMap<std::string> load_failures;
  // By server: why its channel list could not be loaded (the innermost cause), until a load of
  // it succeeds.
  TextMap<std::string> channel_list_failures;
  std::optional<std::string> selected_message;  // the id of the selected message; see selected_message_index()
  std::optional<std::size_t> options_modal;     // the highlighted row while open
  Settings settings;
  std::size_t selected_guild = 0;    // 0: the direct-message list; i: guilds[i - 1]
  std::size_t selected_channel = 0;  // into visible_channels()
  std::size_t selected_member = 0;
  std::size_t tick = 0;                // spinner frame counter
  std::uint16_t message_scroll = 0;    // rows up from the newest message
  std::uint16_t member_scroll = 0;
  std::uint16_t help_scroll = 0;  // help lines scrolled past; drawing stops at the last line
  // The help lines that do not fit on the screen: the most `help_scroll` goes to. Set by the
  // main loop with every frame it draws while the help is open.
  std::uint16_t help_scroll_max = 0;
  bool jobs_panel_open = false;
  bool pending_g = false;  // a first "g" was typed in normal mode
  bool loading_guilds = false;
  bool loading_dms = false;
  // The Gateway connection has failed and not come up again: no live updates arrive, whatever
  // the status notice says by now.
  bool gateway_down = false;
  std::uint32_t sending = 0;  // sends in flight, those in `awaiting_echo` included
  // The nonces of sends the service took whose answer could not be read: each copy stays
  // "sending" until its Gateway echo settles it, or is marked unconfirmed when none comes.
  TextSet awaiting_echo;
  TextMap<HeldSend> held_sends;  // by nonce: the sends not answered yet, which may be taken back
  // Among them, the sends whose answer was lost after they went out, which the service may still
  // be making: each holds back the later sends of its channel (so the service makes them in the
  // order of Enter) until its echo comes or `echo_wait` has passed (app/held_line.hpp).
  TextSet holding_line;
  bool help_open = false;
  bool should_quit = false;
  Mode mode = Mode::Normal;
  Pane focus = Pane::Servers;

  // Views. Each is computed afresh on every call; the pointers stay valid until the App is
  // next changed.

  // The channel list of the selected server, or the direct-message list, in sidebar order.
  std::vector<const types::Channel*> visible_channels() const;
  // Entry `selected_channel` of visible_channels(); null past its end.
  const types::Channel* current_channel() const;
  // "__dms__" for row 0, the selected server's id, or empty past the end of `guilds`.
  std::string current_guild_id() const;
  // The stored messages of the current channel; null when none are stored.
  const types::MessageList* current_messages() const;
  // current_messages() in the order they are shown: in_display_order (display_order.hpp).
  std::vector<const types::Message*> current_messages_sorted() const;
  // The place of the selected message in current_messages_sorted(); none when nothing is
  // selected or the selected message is not among them (deleted, or another channel shown).
  std::optional<std::size_t> selected_message_index() const;
  // The same within `sorted`, a current_messages_sorted() the caller already holds.
  std::optional<std::size_t> selected_message_index(const std::vector<const types::Message*>& sorted) const;
  // The selected message itself; null in the same cases.
  const types::Message* selected_message_record() const;
  // The people of the current channel, grouped by presence and sorted by name.
  std::vector<types::User> visible_members() const;

  // Selects the first entry of visible_channels() with this id and returns it; unchanged, and
  // null, when none has it.
  const types::Channel* reselect_channel(std::string_view channel_id);
  void bump_unread(std::string_view channel_id);
  void mark_read(std::string_view channel_id);
  // Stores the record under its id, replacing the whole earlier record.
  void remember_user(const types::User& user);
  // Whether the id is the own user's.
  bool is_me(std::string_view user_id) const { return me && me->id == user_id; }
  // Takes the own user out of a direct or group message's recipients: a server may list both
  // users in its reply, and a channel is named after and shows only the others.
  void drop_own_recipient(types::Channel& channel) const;
  // Whether an edit in this channel must be refused: its messages are sealed, an edit would go
  // out in the clear, and peers never open edits. When refused, `status` says why.
  bool refuse_sealed_edit(std::string_view channel_id);

  // Finder and completion.

  void open_finder();
  void close_finder();
  // Recomputes the finder's results and clamps its selection; nothing when it is closed.
  void update_finder();
  // Opens, refills or closes the slash-command popup after the composer changed.
  void update_slash();
  // Opens, refills or closes the mention popup after the composer changed.
  void update_mention();
  // Known users matching a mention query: prefix matches first, then substring matches.
  std::vector<const types::User*> match_users(std::string_view query) const;
  // The user picker's candidates, best first; empty while it is closed.
  std::vector<const types::User*> picker_results() const;
};

}  // namespace kestrel::app
