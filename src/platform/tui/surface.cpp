#include "platform/tui/surface.hpp"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <utility>

#include "platform/tui/diff.hpp"

namespace kestrel::tui {
namespace {

bool needs_focus(const Picture& p) { return p.only_while_focused; }

}  // namespace

Result<std::unique_ptr<Surface>> Surface::create(Backend& backend) {
  auto size = backend.size();
  if (!size) return std::move(size).error().context("create the drawing surface");
  return std::unique_ptr<Surface>(new Surface(backend, *size));
}

Surface::Surface(Backend& backend, Size size)
    : backend_(&backend), shown_(Rect{0, 0, size.width, size.height}), next_(shown_.area()) {}

Surface::~Surface() {
  if (!cursor_hidden_) return;
  const Status shown = backend_->show_cursor();
  if (!shown) std::fprintf(stderr, "Failed to show the cursor: %s\n", shown.error().chain().c_str());
}

Status Surface::hide_cursor() {
  auto s = backend_->hide_cursor();
  if (s) cursor_hidden_ = true;
  return s;
}

Status Surface::show_cursor() {
  auto s = backend_->show_cursor();
  if (s) cursor_hidden_ = false;
  return s;
}

Result<Frame> Surface::begin_frame() {
  auto size = backend_->size();
  if (!size) return std::move(size).error().context("draw");
  const Rect area{0, 0, size->width, size->height};
  if (area != shown_.area()) {
    shown_.resize(area);
    repaint_ = true;
  }
  next_.resize(area);
  next_pictures_.clear();
  return Frame(next_, next_pictures_);
}

// A picture and its buffer hold are made together by `Frame::add_picture`, so the nth hold is
// the nth picture's.
void Surface::drop_overdrawn_pictures() {
  assert(next_pictures_.size() == next_.holds());
  covered_pictures_.clear();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < next_pictures_.size(); ++i) {
    if (next_.overdrawn(i)) {
      covered_pictures_.push_back(std::move(next_pictures_[i]));
      continue;
    }
    if (kept != i) next_pictures_[kept] = std::move(next_pictures_[i]);
    ++kept;
  }
  next_pictures_.resize(kept);
}

bool Surface::focus_changed(bool focused) {
  const bool lost = focused_ && !focused;
  focused_ = focused;
  const bool shows_any = std::any_of(shown_pictures_.begin(), shown_pictures_.end(), needs_focus);
  // Focus told back, or told at all, may follow frames that tmux passed on to no terminal (drawn
  // while the pane was not shown, before focus reports said so): what needs focus is sent again.
  // The repaint that takes the pictures away on a loss also drops them from its own frame.
  const bool due = focused ? std::exchange(pictures_left_out_, false) || shows_any : lost && shows_any;
  if (due) repaint_ = true;
  return due;
}

// While the terminal has no focus the frame shows none of the pictures that need it; their cells
// stay blank, as the frame left them.
void Surface::drop_pictures_while_unfocused() {
  if (focused_) return;
  const auto left_out = std::remove_if(next_pictures_.begin(), next_pictures_.end(), needs_focus);
  if (left_out != next_pictures_.end()) pictures_left_out_ = true;
  next_pictures_.erase(left_out, next_pictures_.end());
  covered_pictures_.erase(std::remove_if(covered_pictures_.begin(), covered_pictures_.end(), needs_focus),
                          covered_pictures_.end());
}

Status Surface::present() {
  drop_overdrawn_pictures();
  drop_pictures_while_unfocused();
  for (const Picture& p : next_pictures_) {
    if (p.clear_all.empty() || p.clear_all == clear_at_end_) continue;
    clear_at_end_ = p.clear_all;
    backend_->clear_pictures_at_end(clear_at_end_);
  }
  const std::string update =
      frame_update(shown_, shown_pictures_, next_, next_pictures_, covered_pictures_, held_pictures_, repaint_);
  if (!update.empty()) {
    if (auto written = backend_->write(update); !written) {
      repaint_ = true;  // what the terminal shows and holds is no longer known
      return std::move(written).context("draw");
    }
  }
  repaint_ = false;
  std::swap(shown_, next_);
  std::swap(shown_pictures_, next_pictures_);
  return {};
}

}  // namespace kestrel::tui
