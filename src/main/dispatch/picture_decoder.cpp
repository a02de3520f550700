#include "main/dispatch/picture_decoder.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/async/oneshot.hpp"
#include "platform/async/semaphore.hpp"
#include "platform/image/decode.hpp"

namespace kestrel::main {
namespace {

struct DecodeJob {
  std::vector<std::uint8_t> bytes;
  image::PixelSize kept;
  async::OneshotSender<Result<image::Image>> reply;
  async::Permit place;  // given back once the job is done
};

// The decode threads and their queue, started with the first picture. Never stopped: the
// process ending takes the threads with it, so ending never waits on a decode.
class PictureThreads {
 public:
  PictureThreads() {
    for (unsigned i = 0; i < decode_threads; ++i) std::thread([this] { run(); }).detach();
  }

  async::Semaphore& places() { return places_; }

  void push(DecodeJob job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
  }

 private:
  void run() {
    for (;;) {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [&] { return !jobs_.empty(); });
      DecodeJob job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job.reply.send(image::decode_within(job.bytes, job.kept.width, job.kept.height));
    }
  }

  async::Semaphore places_{queued_pictures};
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<DecodeJob> jobs_;
};

PictureThreads& picture_threads() {
  static auto* threads = new PictureThreads();  // kept to the end of the process, see above
  return *threads;
}

}  // namespace

async::awaitable<Result<image::Image>> decode_on_picture_thread(std::vector<std::uint8_t> bytes,
                                                                 image::PixelSize kept) {
  PictureThreads& threads = picture_threads();
  async::Permit place = co_await threads.places().acquire();
  auto [reply, decoded] = async::make_oneshot<Result<image::Image>>();
  threads.push(DecodeJob{std::move(bytes), kept, std::move(reply), std::move(place)});
  auto result = co_await decoded.recv();
  if (!result) co_return Error("the decoder stopped");
  co_return std::move(*result);
}

}  // namespace kestrel::main
