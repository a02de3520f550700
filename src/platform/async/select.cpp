/*
 * Gives each thread one generator, seeded once, for select's random order.
 */
#include "platform/async/select.hpp"

namespace kestrel::async::detail {

std::minstd_rand& select_rng() {
  thread_local std::minstd_rand rng{std::random_device{}()};
  return rng;
}

}  // namespace kestrel::async::detail
