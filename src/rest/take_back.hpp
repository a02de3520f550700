#pragma once

#include <atomic>
#include <memory>
#include <string_view>

namespace kestrel::rest {

// The error of a request taken back before it left.
inline constexpr std::string_view taken_back_reason = "taken back";

// A request the person may take back until it leaves: a message's send, held by its channel's
// line or by a rate limit. It can be taken back while it waits, not while an attempt is on its
// way to the service; an attempt refused with a 429 posted nothing, so the wait after it may be
// taken back again. Copies share one state; safe to use from any thread.
class TakeBack {
 public:
  TakeBack();

  // True when nothing of the request will leave from now on; false once an attempt is on its
  // way or the request is over.
  bool take_back() const;
  bool taken_back() const;

  // Called by the request runner before each attempt: false when the request was taken back,
  // and then nothing may be sent.
  bool begin_attempt() const;
  // The attempt was refused with a 429: it is waiting again.
  void attempt_refused() const;
  // The request is over, whatever its outcome: there is nothing left to take back.
  void end() const;

 private:
  enum class State { Waiting, Out, TakenBack, Over };
  std::shared_ptr<std::atomic<State>> state_;
};

}  // namespace kestrel::rest
