#include "fake_service/fake_voice.hpp"

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json.hpp>
#include <fmt/format.h>

namespace kestrel::fake {
namespace {

namespace asio = boost::asio;
namespace json = boost::json;
using asio::ip::udp;
constexpr auto as_result = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t discovery_size = 74;

bool is_discovery(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() == discovery_size && bytes[0] == 0 && bytes[1] == 1;
}

std::vector<std::uint8_t> discovery_answer(const std::vector<std::uint8_t>& request, const udp::endpoint& from,
                                           FakeVoice::Discovery kind) {
  std::vector<std::uint8_t> answer(discovery_size, 0);
  answer[1] = 2;
  answer[3] = discovery_size - 4;
  // Bytes 4 to 7 of the request come back as they were; is_discovery has already made sure the
  // request holds 74 bytes.
  std::copy(request.begin() + 4, request.begin() + 8, answer.begin() + 4);
  // For seen_address the rest of the 64-byte field stays zero, so the address ends with a zero
  // byte; without_zero fills every byte of the field.
  const std::string address = kind == FakeVoice::Discovery::without_zero ? std::string(64, 'h')
                                                                          : FakeVoice::seen_address;
  std::copy(address.begin(), address.end(), answer.begin() + 8);
  // The sender's port goes out high byte first: port 50000 (0xC350) gives 0xC3 at byte 72 and 0x50
  // at byte 73.
  answer[72] = static_cast<std::uint8_t>(from.port() >> 8);
  answer[73] = static_cast<std::uint8_t>(from.port() & 0xff);
  if (kind == FakeVoice::Discovery::short_answer) answer.pop_back();
  return answer;
}

std::string ready_frame(const FakeVoice::Options& options, std::uint16_t udp_port) {
  return json::serialize(json::object{
      {"op", 2},
      {"d", json::object{{"ssrc", options.ssrc},
                         {"ip", "127.0.0.1"},
                         {"port", udp_port},
                         {"modes", json::value_from(options.modes)}}}});
}

std::string description_frame() {
  return json::serialize(json::object{
      {"op", 4},
      {"d", json::object{{"mode", "aead_xchacha20_poly1305_rtpsize"},
                         {"secret_key", json::value_from(FakeVoice::secret_key())}}}});
}

std::optional<std::int64_t> op_of(const std::string& text) {
  boost::system::error_code ec;
  const auto frame = json::parse(text, ec);
  if (ec || !frame.is_object()) return std::nullopt;
  const auto* op = frame.get_object().if_contains("op");
  if (op == nullptr || !op->is_int64()) return std::nullopt;
  return op->get_int64();
}

}  // namespace

struct FakeVoice::Impl {
  explicit Impl(Options options) : options(std::move(options)), socket(io, {asio::ip::make_address("127.0.0.1"), 0}) {}

  Options options;
  asio::io_context io;
  udp::socket socket;
  std::thread thread;

  mutable std::mutex mutex;
  mutable std::condition_variable arrived;
  std::vector<Datagram> datagrams;

  asio::awaitable<void> serve() {
    std::array<std::uint8_t, 4096> buffer{};
    for (;;) {
      udp::endpoint from;
      // Any receive error ends the coroutine, and from then on nothing is recorded or answered.
      auto [ec, n] = co_await socket.async_receive_from(asio::buffer(buffer), from, as_result);
      if (ec) co_return;
      std::vector<std::uint8_t> bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
      {
        std::lock_guard lock(mutex);
        // Recorded before any answer is chosen, so a silent discovery still counts for
        // wait_for_datagrams.
        datagrams.push_back({bytes, Clock::now()});
        arrived.notify_all();
      }
      if (is_discovery(bytes)) {
        if (options.discovery == Discovery::silent) continue;
        bytes = discovery_answer(bytes, from, options.discovery);
      }
      // Send errors are ignored. A datagram that is not discovery goes back to its sender byte for
      // byte.
      auto [send_ec, sent] = co_await socket.async_send_to(asio::buffer(bytes), from, as_result);
      (void)send_ec;
      (void)sent;
    }
  }
};

FakeVoice::FakeVoice() : FakeVoice(Options{}) {}

FakeVoice::FakeVoice(Options options) : impl_(std::make_shared<Impl>(std::move(options))) {
  const Options& o = impl_->options;
  ws_ = std::make_unique<FakeGateway>(
      o.hello.value_or(fmt::format(R"({{"op":8,"d":{{"heartbeat_interval":{}}}}})", o.heartbeat_interval_ms)));
  // The socket was bound to port 0 when impl_ was built, so its real port is already known here
  // for the ready frame.
  const std::string ready = o.ready.value_or(ready_frame(o, udp_port()));
  const std::string description = o.description.value_or(description_frame());
  // The three frames are captured by value, so the callback does not depend on Options staying
  // alive. A frame that is not JSON, or has no integer op, matches none of the branches but still
  // reaches the test's on_frame.
  ws_->on_frame([ws = ws_.get(), ready, description, then = o.on_frame](const std::string& text) {
    const auto op = op_of(text);
    if (op == 0 && !ready.empty()) ws->send(ready);
    if (op == 1 && !description.empty()) ws->send(description);
    if (op == 3) ws->send(json::serialize(json::object{{"op", 6}, {"d", json::object{{"t", 0}}}}));
    if (then) then(*ws, text);
  });
  // The coroutine is queued before the thread starts run(), so run() finds work and does not
  // return at once.
  asio::co_spawn(impl_->io, impl_->serve(), asio::detached);
  impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

FakeVoice::~FakeVoice() {
  ws_.reset();
  impl_->io.stop();
  impl_->thread.join();
}

std::uint16_t FakeVoice::udp_port() const { return impl_->socket.local_endpoint().port(); }

std::vector<std::uint8_t> FakeVoice::secret_key() {
  std::vector<std::uint8_t> key(32);
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i + 1);
  return key;
}

std::vector<FakeVoice::Datagram> FakeVoice::datagrams() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->datagrams;
}

// Returns false if `limit` passes with fewer than `count` datagrams; a count of 0 returns true at
// once.
bool FakeVoice::wait_for_datagrams(std::size_t count, Clock::duration limit) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->arrived.wait_for(lock, limit, [&] { return impl_->datagrams.size() >= count; });
}

}  // namespace kestrel::fake
