#include "support/screen_model.hpp"

#include <charconv>

#include "platform/text/graphemes.hpp"
#include "platform/text/utf8.hpp"

namespace kestrel::test {
namespace {

std::vector<int> numbers(std::string_view params) {
  std::vector<int> out;
  while (true) {
    const std::size_t semi = params.find(';');
    const std::string_view part = params.substr(0, semi);
    int v = 0;
    std::from_chars(part.data(), part.data() + part.size(), v);
    out.push_back(v);
    if (semi == std::string_view::npos) break;
    params.remove_prefix(semi + 1);
  }
  return out;
}

}  // namespace

ScreenModel::ScreenModel(int width, int height, Widths widths)
    : screen_(tui::Rect{0, 0, width, height}), widths_(widths) {}

int ScreenModel::width_of(std::string_view cluster) const {
  const int ours = text::grapheme_width(cluster);
  if (widths_ == Widths::Ours || ours == 0) return ours;
  return text::scalar_count(cluster) > 1 ? 1 : ours;
}

void ScreenModel::feed(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7e)) ++j;
      if (j >= s.size()) {
        unknown_ += "unterminated CSI;";
        return;
      }
      csi(s.substr(i + 2, j - i - 2), s[j]);
      i = j + 1;
    } else if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '_') {
      const std::size_t end = s.find("\x1b\\", i);
      if (end == std::string_view::npos) {
        unknown_ += "unterminated APC;";
        return;
      }
      raw_.emplace_back(s.substr(i, end + 2 - i));
      i = end + 2;
    } else if (s[i] == '\x1b' && i + 1 < s.size() && (s[i + 1] == '7' || s[i + 1] == '8')) {
      if (s[i + 1] == '7') saved_x_ = x_, saved_y_ = y_;  // save and restore the cursor
      else x_ = saved_x_, y_ = saved_y_;
      i += 2;
    } else if (static_cast<unsigned char>(s[i]) < 0x20 || s[i] == 0x7f) {
      unknown_ += "control byte;";
      ++i;
    } else {
      const std::size_t end = text::next_grapheme_end(s, i);
      put(s.substr(i, end - i));
      i = end;
    }
  }
}

void ScreenModel::put(std::string_view cluster) {
  if (widths_ == Widths::ScalarsApart && text::scalar_count(cluster) > 1) {
    for (const char32_t scalar : text::to_scalars(cluster)) put_one(text::to_utf8(scalar));
    return;
  }
  put_one(cluster);
}

void ScreenModel::put_one(std::string_view cluster) {
  const int w = width_of(cluster);
  if (x_ + w > screen_.area().width) {
    unknown_ += "write past the right edge;";
    return;
  }
  tui::Style style{pen_.fg, pen_.bg, pen_.modifiers, tui::without(tui::Modifier::Bold | tui::Modifier::Italic, pen_.modifiers)};
  if (w > 0) screen_.set_cluster(x_, y_, cluster, w, style);
  x_ += w;
}

void ScreenModel::csi(std::string_view params, char final) {
  if (final == 'H') {
    const auto n = numbers(params);
    y_ = (n.size() > 0 && n[0] > 0 ? n[0] : 1) - 1;
    x_ = (n.size() > 1 && n[1] > 0 ? n[1] : 1) - 1;
  } else if (final == 'J' && params == "2") {
    // Clearing uses the current background, as terminals do; the writer resets first.
    screen_.reset();
    tui::Style under;
    under.bg = pen_.bg;
    screen_.set_style(screen_.area(), under);
  } else if (final == 'm') {
    sgr(params);
  } else {
    unknown_ += "CSI " + std::string(params) + final + ";";
  }
}

void ScreenModel::sgr(std::string_view params) {
  const auto n = numbers(params);
  for (std::size_t k = 0; k < n.size(); ++k) {
    const int p = n[k];
    auto rgb = [&]() {
      const tui::Color c = tui::Color::rgb(static_cast<std::uint8_t>(n[k + 2]), static_cast<std::uint8_t>(n[k + 3]),
                                           static_cast<std::uint8_t>(n[k + 4]));
      k += 4;
      return c;
    };
    if (p == 0) pen_ = tui::Cell{};
    else if (p == 1) pen_.modifiers = pen_.modifiers | tui::Modifier::Bold;
    else if (p == 3) pen_.modifiers = pen_.modifiers | tui::Modifier::Italic;
    else if (p == 39) pen_.fg = tui::Color::reset();
    else if (p == 49) pen_.bg = tui::Color::reset();
    else if (p == 97) pen_.fg = tui::Color::white();
    else if (p == 107) pen_.bg = tui::Color::white();
    else if (p == 30) pen_.fg = tui::Color::black();
    else if (p == 40) pen_.bg = tui::Color::black();
    else if ((p == 38 || p == 48) && k + 4 < n.size() && n[k + 1] == 2) (p == 38 ? pen_.fg : pen_.bg) = rgb();
    else unknown_ += "SGR " + std::to_string(p) + ";";
  }
}

}  // namespace kestrel::test
