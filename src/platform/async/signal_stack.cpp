#include "platform/async/signal_stack.hpp"

#include <sys/mman.h>
#include <unistd.h>

namespace kestrel::async {
namespace {

// Room for a handler that restores the terminal and passes the signal on, with the frames a
// sanitizer adds; far above what the kernel needs to deliver a signal (MINSIGSTKSZ).
constexpr std::size_t stack_size = 64 * 1024;

}  // namespace

SignalStack::SignalStack() {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t mapped = page + stack_size;
  void* memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (memory == MAP_FAILED) return;
  // The stack grows down: a handler that overruns it faults on the guard page rather than
  // writing over whatever lies below.
  ::mprotect(memory, page, PROT_NONE);
  stack_t stack{};
  stack.ss_sp = static_cast<char*>(memory) + page;
  stack.ss_size = stack_size;
  if (::sigaltstack(&stack, &previous_) != 0) {
    ::munmap(memory, mapped);
    return;
  }
  memory_ = memory;
  mapped_ = mapped;
}

SignalStack::~SignalStack() {
  if (memory_ == nullptr) return;
  // Put back (or none, as before) while the memory is still there, so no signal is ever
  // delivered onto freed memory.
  ::sigaltstack(&previous_, nullptr);
  ::munmap(memory_, mapped_);
}

}  // namespace kestrel::async
