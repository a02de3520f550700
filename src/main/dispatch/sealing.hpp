#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "platform/error/result.hpp"
#include "types/user.hpp"

namespace kestrel::main {

// The refusal when a sealed channel has no one to seal for.
inline constexpr std::string_view no_recipient_notice = "pgp: no recipient pubkey — share yours with /pgp-share first";

// True when the text, trimmed, is one public-key block and nothing else: the begin line (the
// marker, a blank and the hexadecimal fingerprint), one line of Base64 for a 32-byte key, and
// the end line. That is what the key-sharing commands post, and the only text that may leave a
// sealed channel in the clear: a text that merely contains the marker must not.
bool is_lone_pubkey_block(std::string_view text);

// The first recipient that is not the account's own user (an absent own user counts as id "").
std::optional<std::string> peer_of(const std::optional<types::User>& me, const std::vector<types::User>& recipients);

// The text that goes out for a send to this channel: unchanged when the channel is not sealed
// or the text is a lone public-key block; otherwise the sealed-message block for the channel's
// peer. A refusal's error text is the status notice to show.
Result<std::string> outgoing_text(const app::App& app, std::string_view channel_id, std::string text);

}  // namespace kestrel::main
