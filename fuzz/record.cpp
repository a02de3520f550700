// The one rule of stored messages (app/message_record.hpp), driven by the bytes through the
// randomised test's driver: every road interleaved against the model of the service. Once all
// has landed, the channel must hold what the service holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/record_driver.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  // Each choice takes two bytes; once they run out every choice is the last, and the steps end
  // (a last odd byte too, or they would run to their bound on the same choice). The first of
  // some choices is the heaviest (a flood of messages, the live connection closed): as the
  // default, every input would end in them and the search would spend its time there.
  const auto pick = [&](unsigned n) -> unsigned {
    if (at + 2 > size) {
      at = size;
      return n - 1;
    }
    const unsigned value = static_cast<unsigned>(data[at]) << 8 | data[at + 1];
    at += 2;
    return value % n;
  };
  kestrel::app::testing::RecordDriver driver(pick);
  for (int step = 0; step < 400 && at < size; ++step) driver.step();
  driver.finish();
  if (const std::string mismatch = driver.mismatch(); !mismatch.empty()) {
    std::fprintf(stderr, "%s\n", mismatch.c_str());
    std::abort();
  }
  return 0;
}
