/*
 * Implements the ring buffer: head_ indexes the oldest sample, and writes go at head_ + size_
 * wrapped once. One wrap is enough because head_ is below capacity and size_ is at most capacity.
 */
#include "voice/sample_fifo.hpp"

#include <algorithm>

namespace kestrel::voice {

std::size_t SampleFifo::push_back(std::span<const std::int16_t> samples) {
  const std::size_t n = std::min(samples.size(), room());
  const std::size_t tail = wrap(head_ + size_);
  // Copies up to the end of the buffer, then wraps the remainder to the front.
  const std::size_t first = std::min(n, capacity() - tail);
  std::copy_n(samples.begin(), first, buffer_.begin() + static_cast<std::ptrdiff_t>(tail));
  std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(first), n - first, buffer_.begin());
  size_ += n;
  return n;
}

void SampleFifo::drop_front(std::size_t n) {
  n = std::min(n, size_);
  // Emptying the fifo resets head_ to 0, so the next writes start contiguous.
  head_ = size_ == n ? 0 : wrap(head_ + n);
  size_ -= n;
}

std::size_t SampleFifo::pop_front(std::span<std::int16_t> out) {
  const std::size_t n = std::min(out.size(), size_);
  const std::size_t first = std::min(n, capacity() - head_);
  const auto head = buffer_.begin() + static_cast<std::ptrdiff_t>(head_);
  std::copy_n(head, first, out.begin());
  std::copy_n(buffer_.begin(), n - first, out.begin() + static_cast<std::ptrdiff_t>(first));
  drop_front(n);
  return n;
}

std::vector<std::int16_t> SampleFifo::to_vector() const {
  std::vector<std::int16_t> out(size_);
  for (std::size_t i = 0; i < size_; ++i) out[i] = (*this)[i];
  return out;
}

}  // namespace kestrel::voice
