// Proves that oversized pictures are refused before the decoder takes memory for them, by
// watching every malloc of the process (the decoder libraries' included). A program of its own:
// replacing malloc does not mix with the sanitizers' allocator.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

#include "image/progressive_jpeg.hpp"
#include "image/sample_images.hpp"
#include "platform/image/decode.hpp"
#include "support/data_file.hpp"

namespace {
std::atomic<std::size_t> largest_request{0};

void note(std::size_t size) {
  std::size_t seen = largest_request.load(std::memory_order_relaxed);
  while (size > seen && !largest_request.compare_exchange_weak(seen, size)) {
  }
}
}  // namespace

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);

void* malloc(std::size_t size) {
  note(size);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  note(count * size);
  return __libc_calloc(count, size);
}
void* realloc(void* old, std::size_t size) {
  note(size);
  return __libc_realloc(old, size);
}
}

namespace kestrel::image {
namespace {

using namespace samples;

std::size_t largest_allocation_while(const Bytes& file) {
  largest_request = 0;
  (void)decode(file);
  return largest_request;
}

// A small valid header, then a chunk that claims almost a gigabyte and holds a few bytes.
Bytes png_with_a_huge_chunk() {
  Bytes out = png_header(16, 16);
  out.insert(out.end(), {0x3f, 0xff, 0xff, 0xf0, 'I', 'D', 'A', 'T', 0x78, 0x9c, 1, 2, 3, 4});
  return out;
}

TEST(DecodeAllocation, TheWatchSeesTheDecodersMemory) {
  EXPECT_GE(largest_allocation_while(png_file(solid(1000, 1000, {1, 2, 3}))), 1000u * 1000u * 4u);
}

TEST(DecodeAllocation, OversizedHeadersAreRefusedBeforeAnyLargeAllocation) {
  // Sizes the decoders themselves would accept and allocate for, and stb's own refusals.
  const struct {
    const char* name;
    Bytes header;
  } cases[] = {
      {"PNG 60000 x 60000", png_header(60000, 60000)},
      {"PNG 16000 x 16000", png_header(16000, 16000)},
      {"JPEG 60000 x 60000", jpeg_header(60000, 60000)},
      {"JPEG 16000 x 16000", jpeg_header(16000, 16000)},
      {"GIF 60000 x 60000", gif_header(60000, 60000)},
      {"GIF 12000 x 12000", gif_header(12000, 12000)},
      {"BMP 15000 x 15000", bmp_header(15000, 15000)},
      {"animated WebP 60000 x 60000", webp_animation_header(60000, 60000)},
      {"WebP 16384 x 16384", webp_lossless_header(16384, 16384)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(largest_allocation_while(c.header), 1u << 20);
    auto decoded = decode(c.header);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().chain(), "image too large");
  }
}

// A real progressive file whose frame header is changed to declare `side` × `side` pixels with
// full-resolution colour: a progressive decoder keeps two bytes per sample of the whole picture.
Bytes progressive_jpeg_declaring(std::uint16_t side) {
  Bytes file = progressive_jpeg_file(solid(16, 16, {9, 8, 7}));
  for (std::size_t at = 2; at + 19 <= file.size(); ++at) {
    if (file[at] != 0xff || file[at + 1] != 0xc2) continue;
    file[at + 5] = file[at + 7] = std::uint8_t(side >> 8);
    file[at + 6] = file[at + 8] = std::uint8_t(side);
    for (std::size_t c = 0; c < 3; ++c) file[at + 11 + c * 3] = 0x11;
    return file;
  }
  ADD_FAILURE() << "no progressive frame header";
  return file;
}

TEST(DecodeAllocation, CostlyJpegsAreRefusedBeforeAnyLargeAllocation) {
  // 8000 × 8000 is within the pixel limit, but its coefficients alone take 366 MiB; the scans
  // of the crafted files once cost 13 s and 128 MiB each.
  const struct {
    const char* name;
    Bytes file;
    const char* outer;
  } cases[] = {
      {"progressive 8000 x 8000", progressive_jpeg_declaring(8000), "image too large"},
      {"694 scans", kestrel::test_files::data_bytes("image/data/jpeg_progressive_694_scans.jpg"),
       "image too costly to decode"},
      {"1094 scans", kestrel::test_files::data_bytes("image/data/jpeg_progressive_1094_scans.jpg"),
       "image too costly to decode"},
      // The same 100 scans of 8192 x 4096 pixels, with 4 bytes before the frame header that
      // libjpeg steps over: an empty application segment, a temporary marker.
      {"100 scans", kestrel::test_files::data_bytes("image/data/jpeg_100_scans_8192x4096.jpg"),
       "image too costly to decode"},
      {"100 scans behind an empty segment",
       kestrel::test_files::data_bytes("image/data/jpeg_100_scans_8192x4096_app0_length_0.jpg"),
       "image too costly to decode"},
      {"100 scans behind a temporary marker",
       kestrel::test_files::data_bytes("image/data/jpeg_100_scans_8192x4096_tem_marker.jpg"),
       "image too costly to decode"},
      // Sequential, one scan per component: its coefficients are kept whole too (384 MiB).
      {"sequential in 3 scans", kestrel::test_files::data_bytes("image/data/jpeg_sequential_3_scans_8192_square.jpg"),
       "image too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::uint32_t bound : {0u, 2048u}) {
      largest_request = 0;
      auto decoded = decode_within(c.file, bound);
      EXPECT_LT(largest_request, 1u << 20);
      ASSERT_FALSE(decoded);
      EXPECT_EQ(decoded.error().outer(), c.outer) << decoded.error().chain();
    }
  }
}

TEST(DecodeAllocation, ABitmapHeaderWithoutItsRowsIsRefusedEarly) {
  // Within the limits, so only the missing rows give it away.
  EXPECT_LT(largest_allocation_while(bmp_header(8000, 8000)), 1u << 20);
  auto decoded = decode(bmp_header(8000, 8000));
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().outer(), "corrupt BMP image");
}

TEST(DecodeAllocation, PngsThatClaimOrInflateToMoreThanTheirSizeTakeNoMemoryForIt) {
  EXPECT_LT(largest_allocation_while(png_with_a_huge_chunk()), 1u << 20);
  auto decoded = decode(png_with_a_huge_chunk());
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().outer(), "corrupt PNG image");

  // 16 × 16 pixels whose compressed data inflates to 16 MiB: the rows past the declared ones
  // are never kept.
  EXPECT_LT(largest_allocation_while(png_with_pixel_data(16, 16, 8, 6, false, Bytes(16 << 20, 0))), 1u << 20);
}

TEST(DecodeAllocation, AGifShrunkWithinASizeTakesNoMemoryForItsWholeCanvas) {
  // 207 bytes declaring 8192 × 8192 pixels around a frame that misses them: the canvas once
  // took 256 MiB (and seconds) before being shrunk to its 16 MiB result.
  const auto stray = kestrel::test_files::data_bytes("image/data/gif_8192_canvas_stray_frame.gif");
  // A small frame in the middle of 8000 × 8000 pixels.
  const Bytes centred = gif_on_canvas(8000, 8000, 4000, 4000, solid(40, 30, {9, 8, 7}));
  for (const auto* file : {&stray, &centred}) {
    largest_request = 0;
    auto decoded = decode_within(*file, 1024);
    ASSERT_TRUE(decoded) << decoded.error().chain();
    EXPECT_LE(largest_request, 1024u * 1024u * 4u);
  }
}

// Each file decoded in a child held to one second of CPU: the files above once took 2.5 s and
// more, and a child killed by its limit shows as a signal rather than an exit.
TEST(DecodeAllocation, CostlyJpegsAreRefusedWithinACpuBound) {
  for (const char* name : {"jpeg_100_scans_8192x4096_app0_length_0.jpg", "jpeg_100_scans_8192x4096_tem_marker.jpg",
                           "jpeg_sequential_3_scans_8192_square.jpg", "jpeg_progressive_1094_scans.jpg"}) {
    SCOPED_TRACE(name);
    const auto file = kestrel::test_files::data_bytes(std::string("image/data/") + name);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit cpu{1, 1}, no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      setrlimit(RLIMIT_CPU, &cpu);
      const bool refused = !decode_within(file, 2048) && !decode(file);
      _exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "decoded";
  }
}

}  // namespace
}  // namespace kestrel::image
