#include "app/channel_kind.hpp"

namespace kestrel::app {

// Pictographs only in their default emoji presentation, two columns in every terminal: a stage
// is U+1F3A4 and media U+1F4F7 rather than the one-column U+1F399 and U+1F5BC, which some
// terminals draw over the next cell.
std::string_view channel_icon(std::uint8_t type) {
  switch (type) {
    case 0: return "#";
    case 1:
    case 3: return "@";
    case 2: return "♪";
    case 5: return "📣";
    case 10:
    case 11:
    case 12: return "↳";
    case 13: return "🎤";
    case 14: return "📁";
    case 15: return "📋";
    case 16: return "📷";
    default: return "·";  // categories, the unnamed types 6 to 9 and anything newer
  }
}

int channel_type_rank(std::uint8_t type) {
  switch (type) {
    case 0:
    case 5: return 0;
    case 10:
    case 11:
    case 12: return 1;
    case 15:
    case 16: return 2;
    case 2:
    case 13: return 3;
    case 14: return 4;
    default: return 9;
  }
}

}  // namespace kestrel::app
