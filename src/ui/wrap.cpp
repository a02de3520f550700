#include "ui/wrap.hpp"

#include "platform/text/graphemes.hpp"

namespace kestrel::ui {
namespace {

class Wrapper {
 public:
  explicit Wrapper(std::size_t width) : width_(width) {}

  void add_word(std::string_view word) {
    const std::size_t w = text::display_width(word);
    if (used_ + w <= width_) return append(word, w);
    close_line();
    if (w <= width_) return append(word, w);
    for (text::Grapheme g : text::graphemes(word)) {
      const auto gw = static_cast<std::size_t>(text::grapheme_width(g.text));
      if (used_ + gw > width_ && !line_.empty()) close_line();
      append(g.text, gw);
    }
  }

  std::vector<std::string> finish() && {
    close_line();
    return std::move(lines_);
  }

 private:
  void append(std::string_view piece, std::size_t w) {
    line_ += piece;
    used_ += w;
  }

  void close_line() {
    if (line_.empty()) return;
    lines_.push_back(std::move(line_));
    line_.clear();
    used_ = 0;
  }

  std::size_t width_;
  std::vector<std::string> lines_;
  std::string line_;
  std::size_t used_ = 0;
};

}  // namespace

std::vector<std::string> wrap_str(std::string_view text, std::size_t width) {
  if (width == 0 || text.empty()) return {std::string(text)};
  Wrapper wrapper(width);
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    const std::size_t end = blank == std::string_view::npos ? text.size() : blank + 1;
    wrapper.add_word(text.substr(0, end));
    text.remove_prefix(end);
  }
  return std::move(wrapper).finish();
}

}  // namespace kestrel::ui
