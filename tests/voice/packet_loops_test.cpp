/*
 * Exercises the UDP send and receive coroutines against a loopback socket pair that shares one
 * io_context on the test's thread. Loopback owns several pieces of shared state: the call's
 * connected socket, a plain socket playing the voice server, the mute and deafen flags, the
 * capture and playback rings and the event queue. Each test spawns udp_send_task or udp_recv_task
 * through Loopback and drives the io_context in 2 ms slices until a condition holds. It then
 * cancels the task with a terminal signal and waits for its completion handler to run. Incoming
 * packets are built with seal_packet, or sealed by hand with libsodium, to match what the service
 * sends.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "voice/opus_codec.hpp"
#include "voice/packet_loops.hpp"

namespace kestrel::voice {
namespace {

namespace asio = boost::asio;
using asio::ip::udp;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

SecretKey test_key() {
  SecretKey key{};
  // Byte i holds 255 - i, so every test seals and opens with the same key.
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(255 - i);
  return key;
}

std::uint32_t be32(const Bytes& b, std::size_t at) {
  // Reads four bytes from `at` as a big-endian value; bytes 00 C0 FF EE give 0xC0FFEE. The caller
  // keeps at + 3 in range.
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// One encoded frame of a tone, as a sender's Opus packet.
Bytes opus_frame() {
  auto encoder = VoiceEncoder::create();
  std::vector<std::int16_t> frame(frame_samples);
  // A sawtooth: i / 2 makes each pair of samples equal, and % 48 repeats the ramp every 48 pairs,
  // from -9600 up to 47 · 400 - 9600 = 9200.
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::int16_t>((i / 2 % 48) * 400 - 9600);
  Bytes out(max_opus_packet);
  auto length = encoder->encode(frame, out);
  // Trims the buffer to the encoded length so only the Opus bytes are returned.
  out.resize(*length);
  return out;
}

Bytes voice_packet(std::uint32_t ssrc, std::uint32_t counter) {
  // The three header values land in header bytes 2–3, 4–7 and 8–11, as packet_test checks;
  // `counter` becomes the trailing nonce counter.
  return *seal_packet({1, 960, ssrc}, opus_frame(), test_key(), counter);
}

// A task running on the test's io_context, cancelled on request.
struct Task {
  // Held through shared_ptr so the copy captured by the completion handler and the copy returned
  // to the test see the same state.
  std::shared_ptr<asio::cancellation_signal> signal = std::make_shared<asio::cancellation_signal>();
  std::shared_ptr<bool> done = std::make_shared<bool>(false);
  std::shared_ptr<std::exception_ptr> thrown = std::make_shared<std::exception_ptr>();

  // Reaches the coroutine through the slot that spawn binds to its completion handler.
  void cancel() const { signal->emit(asio::cancellation_type::terminal); }
};

// The call's socket, connected to a stand-in for the voice server, on one thread.
struct Loopback {
  asio::io_context io;
  // Port 0 lets the OS pick a free port; the tests only ever use local_endpoint().
  udp::socket server{io, udp::endpoint(asio::ip::address_v4::loopback(), 0)};
  std::shared_ptr<UdpSocket> call = std::make_shared<UdpSocket>(io, udp::endpoint(asio::ip::address_v4::loopback(), 0));
  // Atomics behind shared_ptr so a test can flip them while a loop holds its own reference.
  std::shared_ptr<std::atomic<bool>> muted = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> deafened = std::make_shared<std::atomic<bool>>(false);
  SharedCaptureRing capture = make_capture_ring();
  SharedPlaybackRing playback = make_playback_ring();
  VoiceEventSender events;
  async::Receiver<VoiceEvent> event_rx;

  // Delegates so the queue's sender and receiver halves can be moved into separate members.
  Loopback() : Loopback(async::make_queue<VoiceEvent>()) {}
  explicit Loopback(std::pair<VoiceEventSender, async::Receiver<VoiceEvent>> queue)
      : events(std::move(queue.first)), event_rx(std::move(queue.second)) {
    call->connect(server.local_endpoint());
  }

  PacketLink link(std::string mode = std::string(voice_mode)) const {
    // Each link gets its own shared copy of the key and of the mode string.
    return {call, std::make_shared<const SecretKey>(test_key()), std::make_shared<const std::string>(std::move(mode))};
  }

  Task spawn(async::awaitable<void> body) {
    Task task;
    // Captures the Task by value; the handler marks it done and keeps any exception, whether the
    // body returned, threw or was cancelled.
    asio::co_spawn(io, std::move(body),
                   asio::bind_cancellation_slot(task.signal->slot(), [task](std::exception_ptr e) {
                     *task.done = true;
                     *task.thrown = e;
                   }));
    return task;
  }
  Task send_task(std::string mode = std::string(voice_mode)) {
    // 0xC0FFEE is the SSRC the first test reads back from bytes 8–11.
    return spawn(udp_send_task(link(std::move(mode)), capture, 0xC0FFEE, muted, events));
  }
  Task recv_task(std::string mode = std::string(voice_mode)) {
    return spawn(udp_recv_task(link(std::move(mode)), playback, deafened, events));
  }

  // Runs the loops until `done` holds, for five seconds at most.
  bool run_until(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + 5s;
    // Checks the condition before each slice, so a condition that already holds costs no run at
    // all.
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      run_a_little();
    }
    return true;
  }
  void run_for(std::chrono::milliseconds time) {
    const auto limit = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < limit) run_a_little();
  }
  void run_a_little() {
    io.restart();  // it stops whenever it runs out of work, as between two tasks
    io.run_for(2ms);
  }

  // Every datagram that reached the voice server's stand-in so far.
  std::vector<Bytes> received() {
    std::vector<Bytes> out;
    // available() is non-blocking, so this returns as soon as the kernel queue is empty.
    while (server.available() > 0) {
      Bytes datagram(4096);
      datagram.resize(server.receive(asio::buffer(datagram)));
      out.push_back(std::move(datagram));
    }
    return out;
  }
  // The call socket is connected to the server's address, so datagrams from it are the ones the
  // receive loop accepts.
  void deliver(const Bytes& datagram) { server.send_to(asio::buffer(datagram), call->local_endpoint()); }
  // Runs until the receive loop has read every datagram delivered so far, and a little more.
  void settle() {
    // An empty kernel queue only means the loop has read each datagram; the extra 20 ms lets it
    // decode and append the last one.
    EXPECT_TRUE(run_until([&] { return call->available() == 0; }));
    run_for(20ms);
  }

  // Reads the size under the ring's guard, as the loops write it from their side.
  std::size_t playback_size() { return playback->with([](PlaybackRing& r) { return r.samples.size(); }); }
  std::vector<VoiceEvent> events_seen() {
    std::vector<VoiceEvent> out;
    while (auto e = event_rx.try_recv()) out.push_back(std::move(*e));
    return out;
  }
};

TEST(PacketLoops, ASentPacketOpensAndDecodesToOneFrame) {
  Loopback lo;
  lo.capture->with([](CaptureRing& r) {
    // 4 · 1920 samples make four 20 ms stereo frames, enough for the three packets awaited below.
    for (int i = 0; i < 4 * 1920; ++i) r.samples.push_back(static_cast<std::int16_t>(i % 200 * 100 - 10000));
  });
  Task send = lo.send_task();
  std::vector<Bytes> sent;
  ASSERT_TRUE(lo.run_until([&] {
    for (auto& d : lo.received()) sent.push_back(std::move(d));
    return sent.size() >= 3;
  }));
  send.cancel();
  ASSERT_TRUE(lo.run_until([&] { return *send.done; }));

  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    const Bytes& p = sent[i];
    // 32 bytes is the 12-byte header, 16-byte tag and 4-byte counter around an empty payload.
    ASSERT_GE(p.size(), 32u);
    EXPECT_EQ(p[0], 0x80);
    EXPECT_EQ(p[1], 0x78);
    EXPECT_EQ(be32(p, 8), 0xC0FFEEu);
    EXPECT_EQ(be32(p, p.size() - 4), i + 1) << "the nonce counter starts at 1";
    if (i == 0) continue;
    const Bytes& q = sent[i - 1];
    // Casting both sides to 16 bits lets the sequence number wrap from 65535 to 0 and still
    // compare equal.
    EXPECT_EQ(static_cast<std::uint16_t>(p[2] << 8 | p[3]), static_cast<std::uint16_t>((q[2] << 8 | q[3]) + 1));
    // Each packet carries one frame, so the timestamp moves by 960 samples per packet.
    EXPECT_EQ(be32(p, 4), be32(q, 4) + 960);
  }

  ASSERT_TRUE(open_packet(sent[0], test_key())) << "size " << sent[0].size();
  Task recv = lo.recv_task();
  lo.deliver(sent[0]);
  // Feeds a packet the sender produced back in, closing the loop between the two tasks.
  ASSERT_TRUE(lo.run_until([&] { return lo.playback_size() > 0; }));
  EXPECT_EQ(lo.playback_size(), 1920u) << "960 stereo frames";

  recv.cancel();
  ASSERT_TRUE(lo.run_until([&] { return *recv.done; }));
  EXPECT_FALSE(*send.thrown);
  EXPECT_FALSE(*recv.thrown);
  // Cancellation completes both tasks without an exception and without a Failed event.
  EXPECT_TRUE(lo.events_seen().empty()) << "cancelled loops end silently";
}

TEST(PacketLoops, MutedSendsNothingAndAdvancesNothing) {
  Loopback lo;
  lo.capture->with([](CaptureRing& r) {
    // 3 · 1920 samples are three frames, drained one per tick while muted.
    for (int i = 0; i < 3 * 1920; ++i) r.samples.push_back(1000);
  });
  lo.muted->store(true);
  Task send = lo.send_task();
  // The ring is still emptied, 20 ms at a time.
  ASSERT_TRUE(lo.run_until([&] { return lo.capture->with([](CaptureRing& r) { return r.samples.empty(); }); }));
  // 60 ms is three more frame periods, in which a muted sender still sends nothing.
  lo.run_for(60ms);
  EXPECT_TRUE(lo.received().empty());

  lo.muted->store(false);
  std::vector<Bytes> sent;
  ASSERT_TRUE(lo.run_until([&] {
    sent = lo.received();
    return !sent.empty();
  }));
  // Muted ticks do not advance the nonce counter, so the first packet after unmuting carries 1.
  EXPECT_EQ(be32(sent[0], sent[0].size() - 4), 1u) << "the first packet sent is the first counted";
  send.cancel();
  ASSERT_TRUE(lo.run_until([&] { return *send.done; }));
}

TEST(PacketLoops, ReceiveDropsBrokenDatagramsAndGoesOn) {
  Loopback lo;
  Task recv = lo.recv_task();
  const Bytes good = voice_packet(7, 1);
  Bytes tampered = good;
  // Six bytes before the end lies inside the 16-byte tag, which ends just before the 4-byte
  // counter.
  tampered[tampered.size() - 6] ^= 0x40;
  Bytes version1 = good;
  // 0x40 and 0xC0 put version 1 and version 3 in the top two bits of the first byte.
  version1[0] = 0x40;
  Bytes version3 = good;
  version3[0] = 0xC0;
  // Five bad datagrams: a forged tag, a 15-byte truncation, two wrong versions and an empty one.
  for (const Bytes& bad : {tampered, Bytes(good.begin(), good.begin() + 15), version1, version3, Bytes{}})
    lo.deliver(bad);
  lo.settle();
  // None of the five reached the ring, and the loop is still running.
  EXPECT_EQ(lo.playback_size(), 0u);

  lo.deliver(good);
  lo.settle();
  EXPECT_EQ(lo.playback_size(), 1920u) << "the loop went on after the drops";
  EXPECT_TRUE(lo.events_seen().empty());
  recv.cancel();
  ASSERT_TRUE(lo.run_until([&] { return *recv.done; }));
}

TEST(PacketLoops, ServicePacketWithCsrcsAndAnExtensionDecodes) {
  Loopback lo;
  Task recv = lo.recv_task();
  // As the service sends it: two CSRCs, the extension preamble in the clear header, a one-word
  // extension body at the front of the sealed part.
  Bytes header{0x92, 0x78, 0, 1, 0, 0, 3, 0xC0, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 2, 0xBE, 0xDE, 0, 1};
  Bytes plain{0x51, 0x00, 0x00, 0x00};
  const Bytes opus = opus_frame();
  plain.insert(plain.end(), opus.begin(), opus.end());
  Bytes packet = header;
  // Room for the ciphertext plus its 16-byte tag; the counter is appended afterwards.
  packet.resize(header.size() + plain.size() + 16);
  // The nonce is the counter's four bytes followed by zeros, the same four bytes appended to the
  // packet at the end.
  std::uint8_t nonce[24] = {0, 0, 0, 9};
  unsigned long long length = 0;
  const SecretKey key = test_key();
  // The whole clear header, extension preamble included, is the additional data, so it is
  // authenticated but not encrypted.
  crypto_aead_xchacha20poly1305_ietf_encrypt(packet.data() + header.size(), &length, plain.data(), plain.size(),
                                             header.data(), header.size(), nullptr, nonce, key.data());
  for (std::uint8_t b : {0, 0, 0, 9}) packet.push_back(b);
  lo.deliver(packet);
  lo.settle();
  EXPECT_EQ(lo.playback_size(), 1920u);
  recv.cancel();
  ASSERT_TRUE(lo.run_until([&] { return *recv.done; }));
}

TEST(PacketLoops, DeafenedDecodesButPlaysNothing) {
  Loopback lo;
  lo.deafened->store(true);
  Task recv = lo.recv_task();
  // While deafened the packet is read and decoded, but its samples are not appended to the ring.
  lo.deliver(voice_packet(7, 1));
  lo.settle();
  EXPECT_EQ(lo.playback_size(), 0u);
  lo.deafened->store(false);
  // A second speaker gets a decoder of its own; both land in the ring in arrival order.
  lo.deliver(voice_packet(7, 2));
  lo.deliver(voice_packet(8, 1));
  lo.settle();
  EXPECT_EQ(lo.playback_size(), 2 * 1920u);
  recv.cancel();
  ASSERT_TRUE(lo.run_until([&] { return *recv.done; }));
}

TEST(PacketLoops, AnotherModeStopsTheSenderAndSilencesTheReceiver) {
  Loopback lo;
  // A mode the loops do not support; the sender reports it, while the receiver only drops packets.
  Task send = lo.send_task("aead_aes256_gcm_rtpsize");
  Task recv = lo.recv_task("aead_aes256_gcm_rtpsize");
  // The sender ends by itself; no cancel is needed.
  ASSERT_TRUE(lo.run_until([&] { return *send.done; }));
  EXPECT_EQ(lo.events_seen(),
            (std::vector<VoiceEvent>{
                {VoiceEvent::Failed{Error("unsupported voice mode aead_aes256_gcm_rtpsize").context("udp send")}}}));
  // The sender failed before sending anything.
  EXPECT_TRUE(lo.received().empty());

  lo.deliver(voice_packet(7, 1));
  lo.settle();
  EXPECT_EQ(lo.playback_size(), 0u);
  // The receiver is still running, so a bad mode on receive is not fatal.
  EXPECT_FALSE(*recv.done) << "dropped without a report";
  EXPECT_TRUE(lo.events_seen().empty());
  recv.cancel();
  ASSERT_TRUE(lo.run_until([&] { return *recv.done; }));
}

TEST(PacketLoops, AReceiveErrorEndsTheReceiverButNotTheSender) {
  Loopback lo;
  // Nobody listens on the server's port any more: the kernel answers the packets with
  // "connection refused", which the connected socket reports on its next receive.
  lo.server.close();
  Task send = lo.send_task();
  Task recv = lo.recv_task();
  // The receiver ends by itself on the refused receive.
  ASSERT_TRUE(lo.run_until([&] { return *recv.done; }));
  const auto events = lo.events_seen();
  ASSERT_EQ(events.size(), 1u);
  const auto* failed = std::get_if<VoiceEvent::Failed>(&events[0].kind);
  ASSERT_TRUE(failed);
  // The error chain puts the loop's context outermost and the socket error innermost.
  EXPECT_EQ(failed->error.outer(), "udp recv") << failed->error.chain();
  EXPECT_EQ(failed->error.innermost(), "connection refused") << failed->error.chain();
  // Three more frame periods to show the sender keeps running despite refusals.
  lo.run_for(60ms);
  EXPECT_FALSE(*send.done) << "a refused send is only a lost packet";
  send.cancel();
  ASSERT_TRUE(lo.run_until([&] { return *send.done; }));
  EXPECT_TRUE(lo.events_seen().empty());
}

}  // namespace
}  // namespace kestrel::voice
