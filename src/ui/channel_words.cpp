/*
 * Maps numeric channel types and system-message types to a short word or an icon through plain
 * switches. Several numbers share one result, such as the three thread types. Any number not
 * listed falls back to "unknown" or "•".
 */
#include "ui/channel_words.hpp"

namespace kestrel::ui {

std::string_view channel_kind_word(std::uint8_t type) {
  switch (type) {
    case 0: return "text";
    case 1: return "dm";
    case 2: return "voice";
    case 3: return "group dm";
    case 4: return "category";
    case 5: return "announcement";
    case 10:
    case 11:
    case 12: return "thread";
    case 13: return "stage";
    case 14: return "directory";
    case 15: return "forum";
    case 16: return "media";
    default: return "unknown";
  }
}

std::string_view system_message_icon(std::uint8_t type) {
  switch (type) {
    case 3: return "📞";
    case 4:
    case 5: return "✎";
    case 6: return "📌";
    case 7: return "→";
    case 8:
    case 9:
    case 10:
    case 11: return "✨";
    case 12: return "📣";
    case 18:
    case 21: return "↳";
    default: return "•";
  }
}

}  // namespace kestrel::ui
