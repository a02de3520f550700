#include "main/dispatch/picture_decoder.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "image/sample_images.hpp"
#include "platform/async/detached.hpp"
#include "support/process_threads.hpp"

namespace kestrel::main {
namespace {

async::awaitable<void> decode_into(PictureDecoder& decoder, std::vector<std::uint8_t> bytes,
                                   std::optional<Result<image::Image>>& into) {
  into = co_await decoder.decode(std::move(bytes), {64, 64});
}

// Ending the decoder while its queue is full: the pictures already taken are decoded, the rest
// fail with the reason, and no thread of the decoder is left running.
TEST(PictureDecoder, EndingItFailsThePicturesStillQueuedAndJoinsItsThreads) {
  const std::size_t before = test_threads::of_this_process();
  const auto photo = image::samples::png_file(image::samples::solid(1500, 1500, {1, 2, 3}));
  boost::asio::io_context io;
  std::vector<std::optional<Result<image::Image>>> outcomes(queued_pictures);
  {
    PictureDecoder decoder;
    EXPECT_EQ(test_threads::of_this_process(), before + decode_threads);
    for (auto& outcome : outcomes) async::spawn_detached(io.get_executor(), decode_into(decoder, photo, outcome));
    io.poll();  // every picture queued
  }
  EXPECT_TRUE(test_threads::fall_back_to(before)) << test_threads::of_this_process() << " threads, " << before << " before";
  io.run();
  for (const auto& outcome : outcomes) {
    ASSERT_TRUE(outcome) << "every decode ends";
    if (*outcome) {
      EXPECT_EQ((*outcome)->width, 64u);
    } else {
      EXPECT_EQ(outcome->error().chain(), "the decoder stopped");
    }
  }
}

}  // namespace
}  // namespace kestrel::main
