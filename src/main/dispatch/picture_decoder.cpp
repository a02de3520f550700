/*
 * Decodes pictures on a small pool of threads fed by one locked job queue. decode queues a job
 * carrying its bytes, a one-shot reply and a place permit, then suspends on the reply. A worker
 * pops the job, decodes it outside the lock and sends the result. The permit lives inside the job
 * until the job is destroyed, which bounds how many jobs are queued or decoding at once. One
 * process-wide decoder is built on first use.
 */
#include "main/dispatch/picture_decoder.hpp"

#include <system_error>
#include <utility>

#include "platform/async/signal_stack.hpp"
#include "platform/image/decode.hpp"

namespace kestrel::main {

PictureDecoder::PictureDecoder() {
  // A thread the system refuses leaves the decoder with fewer; with none, every decode fails.
  try {
    // A thread that fails to start throws, which skips the threads after it.
    for (unsigned i = 0; i < decode_threads; ++i) threads_.push_back(async::start_thread([this] { run(); }));
  } catch (const std::system_error&) {
  }
}

PictureDecoder::~PictureDecoder() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void PictureDecoder::run() {
  for (;;) {
    std::unique_lock lock(mutex_);
    // stopping_ is read under the same mutex the destructor sets it under, so the wakeup cannot be
    // missed.
    ready_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;  // the jobs left are dropped with the queue, closing their replies
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // Unlocked before decoding, so other workers and callers can use the queue during a slow
    // decode.
    lock.unlock();
    job.reply.send(image::decode_within(job.bytes, job.kept.width, job.kept.height));
  }
}

async::awaitable<Result<image::Image>> PictureDecoder::decode(std::vector<std::uint8_t> bytes,
                                                              image::PixelSize kept) {
  if (threads_.empty()) co_return Error("no decode thread could start");
  // Waits for a place before the bytes join the queue, so a full queue suspends the caller instead
  // of growing.
  async::Permit place = co_await places_.acquire();
  auto [reply, decoded] = async::make_oneshot<Result<image::Image>>();
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(Job{std::move(bytes), kept, std::move(reply), std::move(place)});
  }
  ready_.notify_one();
  auto result = co_await decoded.recv();
  // A receive with no value means the reply was closed unsent, as when shutdown drops a queued
  // job.
  if (!result) co_return Error("the decoder stopped");
  co_return std::move(*result);
}

PictureDecoder& picture_decoder() {
  static PictureDecoder decoder;
  return decoder;
}

async::awaitable<Result<image::Image>> decode_on_picture_thread(std::vector<std::uint8_t> bytes,
                                                                 image::PixelSize kept) {
  return picture_decoder().decode(std::move(bytes), kept);
}

}  // namespace kestrel::main
