/*
 * Picks the text a send posts. In a channel listed in pgp_channels the text is encrypted to the
 * stored key of the DM peer, unless it is exactly one public-key block, which goes out as written.
 * The peer is the first recipient whose id is not the own user's.
 */
#include "main/dispatch/sealing.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "app/stored_channels.hpp"
#include "pgp/armor.hpp"
#include "pgp/seal.hpp"
#include "platform/crypto/base64.hpp"
#include "platform/text/white_space.hpp"

namespace kestrel::main {
namespace {

bool is_fingerprint_tail(std::string_view rest) {
  constexpr std::string_view close = "-----";
  if (!rest.starts_with(' ') || !rest.ends_with(close)) return false;
  const auto digits = rest.substr(1, rest.size() - 1 - close.size());
  return std::all_of(digits.begin(), digits.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); });
}

}  // namespace

bool is_lone_pubkey_block(std::string_view text) {
  text = text::trim(text);
  const auto first_break = text.find('\n');
  // Fewer than two line breaks cannot be the three lines. Extra lines fail later, because the end
  // line then keeps an inner newline.
  if (first_break == std::string_view::npos) return false;
  const auto second_break = text.find('\n', first_break + 1);
  if (second_break == std::string_view::npos) return false;
  const auto begin_line = text::trim(text.substr(0, first_break));
  const auto key_line = text::trim(text.substr(first_break + 1, second_break - first_break - 1));
  const auto end_line = text::trim(text.substr(second_break + 1));
  if (!begin_line.starts_with(pgp::pubkey_begin) || !is_fingerprint_tail(begin_line.substr(pgp::pubkey_begin.size()))) {
    return false;
  }
  if (end_line != pgp::pubkey_end) return false;
  // The key line must decode as Base64 to exactly 32 bytes.
  const auto key = crypto::base64_decode(key_line);
  return key && key->size() == 32;
}

std::optional<std::string> peer_of(const std::optional<types::User>& me, const std::vector<types::User>& recipients) {
  const std::string_view own_id = me ? std::string_view(me->id) : std::string_view();
  for (const auto& user : recipients) {
    if (user.id != own_id) return user.id;
  }
  return std::nullopt;
}

Result<std::string> outgoing_text(const app::App& app, std::string_view channel_id, std::string text) {
  // Unsealed channels and lone key blocks return before any recipient lookup.
  if (!app.pgp_channels.contains(channel_id) || is_lone_pubkey_block(text)) return text;

  // Only DM channels are searched, so a sealed channel missing from them gets the notice.
  const types::Channel* channel = app::find_channel(app.dm_channels, channel_id);
  if (!channel || !channel->recipients) return Error(std::string(no_recipient_notice));
  const auto peer = peer_of(app.me, *channel->recipients);
  if (!peer) return Error(std::string(no_recipient_notice));
  const auto key = app.peer_keys.find(*peer);
  if (key == app.peer_keys.end()) return Error(std::string(no_recipient_notice));

  auto sealed = pgp::encrypt(key->second, text);
  // Only the outer text of the encryption error is kept.
  if (!sealed) return Error(fmt::format("pgp: {}", sealed.error().outer()));
  return std::move(*sealed);
}

}  // namespace kestrel::main
