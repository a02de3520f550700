/*
 * Chooses the current channel's encryption banner: nothing without a channel or when the channel
 * is not in pgp_channels, else one of two lines.
 */
#include "ui/pgp_banner.hpp"

#include <algorithm>

namespace kestrel::ui {

std::optional<std::string> pgp_banner(const app::App& app) {
  const types::Channel* channel = app.current_channel();
  if (channel == nullptr || !app.pgp_channels.contains(channel->id)) return std::nullopt;
  // A peer entry holding an empty key does not count, so it still gives the waiting line.
  const bool have_key = std::any_of(app.peer_keys.begin(), app.peer_keys.end(),
                                    [](const auto& entry) { return !entry.second.empty(); });
  if (have_key) return "🔒  PGP — outgoing messages will be encrypted";
  return "🔒  PGP — waiting for peer pubkey (share yours with /pgp-share)";
}

}  // namespace kestrel::ui
