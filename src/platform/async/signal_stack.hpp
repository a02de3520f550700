#pragma once

#include <cstddef>
#include <signal.h>
#include <thread>
#include <utility>

namespace kestrel::async {

// A stack of its own for the signal handlers of the calling thread, so that a handler still runs
// when the thread's own stack is the fault (an overflow): without one, the kernel kills the
// process without running it. Installed from construction to destruction, both on the same
// thread; the stack found before is put back at the end. When the system gives no memory the
// thread runs without one.
class SignalStack {
 public:
  SignalStack();
  ~SignalStack();
  SignalStack(const SignalStack&) = delete;
  SignalStack& operator=(const SignalStack&) = delete;

  bool installed() const { return memory_ != nullptr; }

 private:
  void* memory_ = nullptr;  // the mapping: a guard page below the stack, then the stack
  std::size_t mapped_ = 0;
  stack_t previous_{};
};

// A thread running `work` on a SignalStack: every thread the program starts is started here.
// Throws std::system_error, as std::thread does, when the system gives no thread.
template <class Work>
std::thread start_thread(Work&& work) {
  return std::thread([work = std::forward<Work>(work)]() mutable {
    const SignalStack stack;
    work();
  });
}

}  // namespace kestrel::async
