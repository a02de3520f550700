// Reading message lists from reply text into records, the hot path of every channel load.

#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "platform/json/read.hpp"
#include "types/record_readers.hpp"

namespace {

// A message as the service sends it: most keys are ones the records skip.
std::string message_json(int i) {
  // {0} is the index, and {1:02} is i % 60 padded to two digits as the minute. {0:05} pads the
  // id's tail and {0:x} writes the nonce in hex, so every message in one array has its own id.
  return fmt::format(
      R"({{"type":0,"content":"message number {0} with some ordinary chat text, a link https://example.com/{0} and an emoji \ud83d\ude00","mentions":[],"mention_roles":[],"attachments":[{{"id":"11{0}","filename":"photo_{0}.png","size":48213,"url":"https://cdn.example.com/attachments/1/{0}/photo.png","proxy_url":"https://media.example.com/attachments/1/{0}/photo.png","width":800,"height":600,"content_type":"image/png"}}],"embeds":[{{"type":"rich","title":"t","description":"d","fields":[{{"name":"a","value":"b","inline":true}}]}}],"timestamp":"2024-05-01T12:{1:02}:00.123000+00:00","edited_timestamp":null,"flags":0,"components":[],"id":"12345678901234{0:05}","channel_id":"1122334455667788","author":{{"id":"99887766554433","username":"someone","avatar":"0123456789abcdef0123456789abcdef","discriminator":"0","public_flags":0,"flags":0,"banner":null,"accent_color":null,"global_name":"Some One","avatar_decoration_data":null,"banner_color":null}},"pinned":false,"mention_everyone":false,"tts":false,"nonce":"{0:x}"}})",
      i, i % 60);
}

std::string message_array(std::size_t min_bytes) {
  std::string out = "[";
  // The i < 1 test makes at least one message even when min_bytes is 0. The loop stops at the
  // first message that reaches min_bytes, so it overshoots by less than one message.
  for (int i = 0; out.size() < min_bytes || i < 1; ++i) {
    if (i > 0) out += ',';
    out += message_json(i);
  }
  out += ']';
  return out;
}

// Unlike message_array, the count is exact; zero messages gives "[]".
std::string page(int messages) {
  std::string out = "[";
  for (int i = 0; i < messages; ++i) {
    if (i > 0) out += ',';
    out += message_json(i);
  }
  return out + "]";
}

void read_messages(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto messages = kestrel::types::read_messages(text);
    // A failed read marks the benchmark skipped, with the error's chain as the message.
    if (!messages) state.SkipWithError(messages.error().chain().c_str());
    benchmark::DoNotOptimize(messages);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadPageOf50Messages(benchmark::State& state) {
  static const std::string text = page(50);
  read_messages(state, text);
}
BENCHMARK(BM_ReadPageOf50Messages);

void BM_Read5MBOfMessages(benchmark::State& state) {
  // 5 << 20 is 5 MiB, that is 5,242,880 bytes.
  static const std::string text = message_array(5 << 20);
  read_messages(state, text);
}
BENCHMARK(BM_Read5MBOfMessages);

// A Gateway message event: parsed once into a value, then read as a record.
void BM_MessageFromParsedValue(benchmark::State& state) {
  static const std::string text = message_json(1);
  for (auto _ : state) {
    // Parsing is inside the timed loop, so the figure covers parsing plus reading the record.
    auto value = kestrel::json::parse(text);
    auto message = kestrel::types::message_from(*value);
    if (!message) state.SkipWithError(message.error().chain().c_str());
    benchmark::DoNotOptimize(message);
  }
  // Bytes processed counts the JSON text once per iteration.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MessageFromParsedValue);

}  // namespace
