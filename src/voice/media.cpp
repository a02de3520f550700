#include <exception>
#include <memory>
#include <utility>


#include "platform/async/detached.hpp"
#include "voice/audio_streams.hpp"
#include "voice/call.hpp"
#include "voice/packet_loops.hpp"

namespace kestrel::voice {
namespace {

namespace asio = boost::asio;

CallMedia start_with(CallLink link, const std::function<Result<AudioHolder>(SharedPlaybackRing, SharedCaptureRing)>& audio) {
  PacketLink packets{link.socket, std::make_shared<const SecretKey>(link.key),
                     std::make_shared<const std::string>(link.mode)};
  auto playback = make_playback_ring();
  auto capture = make_capture_ring();
  auto started = audio(playback, capture);
  Status audio_status = started ? Status{} : Status(started.error());
  auto holder = started ? std::make_shared<AudioHolder>(std::move(*started)) : nullptr;

  // Each cancelled on the call's strand, where the release runs.
  auto send = async::spawn_cancellable(link.strand, udp_send_task(packets, capture, link.ssrc, link.flags.muted, link.events));
  auto recv = async::spawn_cancellable(link.strand, udp_recv_task(packets, playback, link.flags.deafened, link.events));
  return CallMedia{std::move(audio_status), [send, recv, holder]() mutable {
                     send.cancel();
                     recv.cancel();
                     holder.reset();  // stops the devices
                   }};
}

}  // namespace

CallMedia start_media(CallLink link) {
  return start_with(std::move(link), [](SharedPlaybackRing playback, SharedCaptureRing capture) {
    return start_audio_streams(std::move(playback), std::move(capture));
  });
}

StartMedia media_on(std::shared_ptr<audio::Host> host) {
  return [host](CallLink link) {
    return start_with(std::move(link), [&host](SharedPlaybackRing playback, SharedCaptureRing capture) {
      return start_audio_streams(*host, std::move(playback), std::move(capture));
    });
  };
}

}  // namespace kestrel::voice
