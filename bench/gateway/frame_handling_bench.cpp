/*
 * Times handle_frame on two built Gateway frames: a READY padded to about 5 MB and a
 * MESSAGE_CREATE of about 2 KB. Each frame is made once into a static string. Every iteration
 * passes a fresh FrameState, so nothing carries between runs. Throughput is reported as frame
 * bytes per second.
 */
#include <benchmark/benchmark.h>

#include <string>

#include <fmt/format.h>

#include "gateway/frame_handling.hpp"

namespace kestrel::gateway {
namespace {

// A READY the size a large user account gets: mostly servers with channels and members we skip,
// plus presences we read.
std::string ready_frame(std::size_t target_bytes) {
  std::string guilds;
  std::string presences;
  int n = 0;
  // The loop stops once the two lists together reach target_bytes, so the frame overshoots by at
  // most one server and presence pair plus the envelope.
  while (guilds.size() + presences.size() < target_bytes) {
    if (!guilds.empty()) guilds += ',';
    // {0} repeats n, so each server's id and its channel and role ids share that number as a
    // prefix. Doubled braces are literal braces in fmt.
    guilds += fmt::format(
        R"({{"id":"{0}00000000000","name":"server {0}","features":["A","B","C"],)"
        R"("channels":[{{"id":"{0}1","type":0,"name":"general","position":0,"topic":"talk here"}},)"
        R"({{"id":"{0}2","type":2,"name":"voice","position":1,"bitrate":64000}}],)"
        R"("roles":[{{"id":"{0}3","name":"@everyone","permissions":"1071698660929","color":0}}]}})",
        n);
    if (!presences.empty()) presences += ',';
    presences += fmt::format(
        R"({{"user":{{"id":"{}99"}},"status":"{}","activities":[{{"name":"x","type":0}}]}})", n,
        n % 3 == 0 ? "online" : "idle");
    ++n;
  }
  return fmt::format(
      R"({{"op":0,"s":1,"t":"READY","d":{{"v":10,"session_id":"abc",)"
      R"("user":{{"id":"1","username":"me"}},"guilds":[{}],"presences":[{}]}}}})",
      guilds, presences);
}

std::string message_create_frame() {
  // 1500 characters of content bring the whole frame to about 2 KB.
  std::string content(1500, 'x');
  return fmt::format(
      R"({{"op":0,"s":7,"t":"MESSAGE_CREATE","d":{{"id":"1200000000000000001",)"
      R"("channel_id":"1100000000000000001","guild_id":"1000000000000000001",)"
      R"("author":{{"id":"1300000000000000001","username":"ann","global_name":"Ann",)"
      R"("discriminator":"0","avatar":"0123456789abcdef"}},"content":"{}",)"
      R"("timestamp":"2024-05-01T12:00:00.000000+00:00","nonce":"1200000000000000000",)"
      R"("type":0,"tts":false,"mention_everyone":false,"mentions":[],"mention_roles":[],)"
      R"("attachments":[{{"id":"1","filename":"a.png","url":"https://cdn.example/a.png",)"
      R"("content_type":"image/png","width":10,"height":10,"size":100}}],"embeds":[]}}}})",
      content);
}

void handle(benchmark::State& state, const std::string& frame) {
  for (auto _ : state) {
    FrameState frame_state;
    auto outcome = handle_frame(frame, frame_state);
    benchmark::DoNotOptimize(outcome);
  }
  // Frame size times iterations lets the report show bytes per second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}

void BM_HandleReady5MB(benchmark::State& state) {
  static const std::string frame = ready_frame(5'000'000);
  handle(state, frame);
}
BENCHMARK(BM_HandleReady5MB)->Unit(benchmark::kMillisecond);

void BM_HandleMessageCreate2KB(benchmark::State& state) {
  static const std::string frame = message_create_frame();
  handle(state, frame);
}
BENCHMARK(BM_HandleMessageCreate2KB)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrel::gateway
