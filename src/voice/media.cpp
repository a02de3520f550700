#include <chrono>
#include <exception>
#include <memory>
#include <utility>

#include "platform/async/background_threads.hpp"
#include "platform/async/detached.hpp"
#include "platform/async/oneshot.hpp"
#include "voice/audio_streams.hpp"
#include "voice/call.hpp"
#include "voice/packet_loops.hpp"

namespace kestrel::voice {
namespace {

using OpenAudio = std::function<Result<AudioHolder>(SharedPlaybackRing, SharedCaptureRing)>;

// How long the process's end waits for devices still opening (a tenth of a second or more each)
// before it leaves them to the audio system.
constexpr std::chrono::seconds opening_grace{2};

// Opens the devices on a thread started for it, which ends when they are open. When the call
// is gone by then, the devices opened are closed on that thread as the reply is dropped.
async::awaitable<Result<AudioHolder>> open_apart(const OpenAudio& audio, SharedPlaybackRing playback,
                                                 SharedCaptureRing capture) {
  static async::BackgroundThreads openings(opening_grace);
  auto [reply, opened] = async::make_oneshot<Result<AudioHolder>>();
  // Without a thread the reply goes unsent, which fails the opening below.
  openings.start([audio, playback, capture, reply = std::make_shared<decltype(reply)>(std::move(reply))] {
    reply->send(audio(playback, capture));
  });
  auto result = co_await opened.recv();
  if (!result) co_return Error("the audio thread stopped");
  co_return std::move(*result);
}

async::awaitable<CallMedia> start_with(CallLink link, OpenAudio audio) {
  PacketLink packets{link.socket, std::make_shared<const SecretKey>(std::move(link.key)),
                     std::make_shared<const std::string>(link.mode)};
  auto playback = make_playback_ring();
  auto capture = make_capture_ring();
  auto opening = open_apart(audio, playback, capture);  // not inside the co_await, for g++ 12
  auto started = co_await std::move(opening);
  Status audio_status = started ? Status{} : Status(started.error());
  auto holder = started ? std::make_shared<AudioHolder>(std::move(*started)) : nullptr;

  // Each cancelled on the call's strand, where the release runs.
  auto send = async::spawn_cancellable(link.strand, udp_send_task(packets, capture, link.ssrc, link.flags.muted, link.events));
  auto recv = async::spawn_cancellable(link.strand, udp_recv_task(packets, playback, link.flags.deafened, link.events));
  co_return CallMedia{std::move(audio_status), [send, recv, holder]() mutable {
                     send.cancel();
                     recv.cancel();
                     holder.reset();  // stops the devices
                   }};
}

}  // namespace

async::awaitable<CallMedia> start_media(CallLink link) {
  return start_with(std::move(link), [](SharedPlaybackRing playback, SharedCaptureRing capture) {
    return start_audio_streams(std::move(playback), std::move(capture));
  });
}

StartMedia media_on(std::shared_ptr<audio::Host> host) {
  return [host](CallLink link) {
    return start_with(std::move(link), [host](SharedPlaybackRing playback, SharedCaptureRing capture) {
      return start_audio_streams(*host, std::move(playback), std::move(capture));
    });
  };
}

}  // namespace kestrel::voice
