#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/async/awaitable.hpp"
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

// `image::decode_within(bytes, kept)` on a decode thread, the calling coroutine resuming on its
// own executor with the result.
async::awaitable<Result<image::Image>> decode_on_picture_thread(std::vector<std::uint8_t> bytes,
                                                                 image::PixelSize kept);

}  // namespace kestrel::main
