// Retry-After: the wait is none (final) or between 0.15 s and the one-hour cap, whatever the
// header and the body say.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rest/retry_wait.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The header up to the first line break, the body after it.
  const auto cut = input.find('\n');
  const auto reply = kestrel::net::Response::with_body(429, {{"retry-after", std::string(input.substr(0, cut))}}, "", "");
  const std::string_view body = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  const auto wait = kestrel::rest::retry_wait(reply, body);
  using namespace std::chrono;
  if (wait && (*wait < milliseconds(149) || *wait > seconds(3600))) std::abort();
  return 0;
}
