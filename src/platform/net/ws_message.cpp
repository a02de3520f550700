/*
 * Formats a close code and its reason as one text; code 0 gives empty text, even when a reason
 * came.
 */
#include "platform/net/ws_message.hpp"

namespace kestrel::net {

std::string close_text(const WsMessage& close) {
  if (close.close_code == 0) return {};
  std::string text = std::to_string(close.close_code);
  if (!close.data.empty()) text.append(" ").append(close.data);
  return text;
}

}  // namespace kestrel::net
