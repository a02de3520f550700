/*
 * Refuses edits in channels listed as PGP channels by setting a status line; the result says
 * whether it refused.
 */
#include "app/app.hpp"

namespace kestrel::app {

bool App::refuse_sealed_edit(std::string_view channel_id) {
  if (!pgp_channels.contains(channel_id)) return false;
  status = "can't edit — encrypted channel";
  return true;
}

}  // namespace kestrel::app
