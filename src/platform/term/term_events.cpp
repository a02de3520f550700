/*
 * Wraps the event source that reads descriptor 0 as the program's TermEvents stream; each call
 * passes straight to that source, so its steps and waiters come from it alone.
 */
#include "platform/term/term_events.hpp"

namespace kestrel::term {
namespace {

class TerminalEvents final : public TermEvents {
 public:
  explicit TerminalEvents(std::unique_ptr<term::EventSource> source) : source_(std::move(source)) {}
  std::optional<term::NextEvent> try_next() override { return source_->try_next(); }
  bool register_waiter(const std::shared_ptr<async::Waiter>& waiter) override {
    return source_->register_waiter(waiter);
  }
  void unregister_waiter(const async::Waiter* waiter) override { source_->unregister_waiter(waiter); }

 private:
  std::unique_ptr<term::EventSource> source_;
};

}  // namespace

Result<std::unique_ptr<TermEvents>> open_terminal_events() {
  auto source = term::EventSource::start(0);
  // A failed start comes back as its own error with this step named as context, and no stream is
  // made.
  if (!source) return std::move(source).error().context("open the terminal event stream");
  return std::unique_ptr<TermEvents>(std::make_unique<TerminalEvents>(std::move(*source)));
}

}  // namespace kestrel::term
