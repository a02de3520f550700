#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/async/awaitable.hpp"
#include "platform/async/oneshot.hpp"
#include "platform/async/semaphore.hpp"
#include "platform/error/result.hpp"
#include "platform/image/fit.hpp"
#include "platform/image/image.hpp"

namespace kestrel::main {

// Decoding runs on threads of its own, never on the network threads: a few heavy pictures would
// otherwise stop every Gateway and REST task for as long as they take.
constexpr unsigned decode_threads = 2;
// Pictures handed to the decode threads and not yet decoded. A picture past those waits, its
// task suspended, until one is done: none is dropped.
constexpr std::size_t queued_pictures = 8;

// The decode threads and their queue. Ending the decoder lets each thread finish the picture it
// is inside, fails the pictures still queued ("the decoder stopped") and joins the threads, so
// nothing of it is left running once it is gone. It must outlive the coroutines that use it.
class PictureDecoder {
 public:
  PictureDecoder();
  PictureDecoder(const PictureDecoder&) = delete;
  PictureDecoder& operator=(const PictureDecoder&) = delete;
  ~PictureDecoder();

  // `image::decode_within(bytes, kept)` on a decode thread, the calling coroutine resuming on
  // its own executor with the result.
  async::awaitable<Result<image::Image>> decode(std::vector<std::uint8_t> bytes, image::PixelSize kept);

 private:
  struct Job {
    std::vector<std::uint8_t> bytes;
    image::PixelSize kept;
    async::OneshotSender<Result<image::Image>> reply;
    async::Permit place;  // given back once the job is done
  };

  void run();

  async::Semaphore places_{queued_pictures};
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> jobs_;  // destroyed before `places_`, whose permits they hold
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The process's decoder, started with the first picture and ended, its threads joined, as the
// process ends (before the leak check, which walks the threads still running).
PictureDecoder& picture_decoder();

// `picture_decoder().decode(bytes, kept)`.
async::awaitable<Result<image::Image>> decode_on_picture_thread(std::vector<std::uint8_t> bytes,
                                                                 image::PixelSize kept);

}  // namespace kestrel::main
