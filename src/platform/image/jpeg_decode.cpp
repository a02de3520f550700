#include "platform/image/library_calls.hpp"  // first: jpeglib.h before jerror.h

#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <string>

#include "platform/image/decode_checks.hpp"
#include "platform/image/decoders.hpp"

namespace kestrel::image::detail {
namespace {

// libjpeg reports a fatal error by calling `error_exit`, which must not return: it jumps back
// to `decode_jpeg`, which owns nothing that needs destroying between the jump and its target.
struct ErrorJump {
  jpeg_error_mgr manager;
  std::jmp_buf back;
  char reason[JMSG_LENGTH_MAX];
};

[[noreturn]] void jump_back(j_common_ptr info) {
  auto* jump = reinterpret_cast<ErrorJump*>(info->err);
  (*info->err->format_message)(info, jump->reason);
  std::longjmp(jump->back, 1);
}

// Warnings let a damaged picture still show, except the data ending before the picture does:
// libjpeg would paint the missing rows grey, so a few hundred bytes declaring 8192 × 8192
// pixels became a picture.
void on_message(j_common_ptr info, int level) {
  const int code = info->err->msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) jump_back(info);
}

// The size a frame header declares, found by walking the segments before the first scan, so a
// file that stops after its frame header is judged by its size as the other formats are.
// Nothing found is no refusal: the decoder then reports what is wrong.
Status check_declared_size(std::span<const std::uint8_t> bytes) {
  std::size_t at = 2;  // after the start-of-image marker
  while (at + 4 <= bytes.size() && bytes[at] == 0xff) {
    const std::uint8_t marker = bytes[at + 1];
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    const std::size_t length = std::size_t(bytes[at + 2]) << 8 | bytes[at + 3];
    const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (frame && at + 9 <= bytes.size()) {
      const std::uint32_t height = std::uint32_t(bytes[at + 5]) << 8 | bytes[at + 6];
      const std::uint32_t width = std::uint32_t(bytes[at + 7]) << 8 | bytes[at + 8];
      return check_size(width, height);
    }
    if (marker == 0xda || length < 2) break;  // the first scan, or a damaged segment
    at += 2 + length;
  }
  return {};
}

// The largest denominator of the decoder's 1/1 … 1/8 scales whose picture still covers the
// picture fitted into `bound`, so the shrinking after it only ever reduces.
unsigned scale_denominator(const jpeg_decompress_struct& info, Size bound) {
  const Size target = fitted(info.image_width, info.image_height, bound);
  unsigned denominator = 1;
  while (denominator < 8 && info.image_width / (denominator * 2) >= target.width &&
         info.image_height / (denominator * 2) >= target.height)
    denominator *= 2;
  return denominator;
}

// Decodes into `out`, returning false with `jump.reason` set on a fatal error. Kept apart from
// the objects with destructors so the jump passes over none of them.
bool decode_into(const JpegCalls& lib, std::span<const std::uint8_t> bytes, Size bound, Image& out, bool& too_big,
                 ErrorJump& jump) {
  jpeg_decompress_struct info{};
  info.err = lib.std_error(&jump.manager);
  jump.manager.error_exit = jump_back;
  jump.manager.emit_message = on_message;
  if (setjmp(jump.back)) {
    lib.destroy_decompress(&info);
    return false;
  }
  // What the jpeg_create_decompress macro expands to.
  lib.create_decompress(&info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
  lib.mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  lib.read_header(&info, TRUE);
  if (!check_size(info.image_width, info.image_height)) {
    too_big = true;
    lib.destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_EXT_RGBA;
  if (bound.bounds()) {
    info.scale_num = 1;
    info.scale_denom = scale_denominator(info, bound);
  }
  lib.start_decompress(&info);
  out.width = info.output_width;
  out.height = info.output_height;
  out.rgba.resize(std::size_t(out.width) * out.height * 4);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.rgba.data() + std::size_t(info.output_scanline) * out.width * 4;
    lib.read_scanlines(&info, &row, 1);
  }
  lib.finish_decompress(&info);
  lib.destroy_decompress(&info);
  return true;
}

}  // namespace

Result<Image> decode_jpeg(std::span<const std::uint8_t> bytes, Size bound) {
  if (auto size = check_declared_size(bytes); !size) return size.error();
  auto calls = jpeg_calls();
  if (!calls) return calls.error();
  ErrorJump jump{};
  Image out;
  bool too_big = false;
  if (!decode_into(**calls, bytes, bound, out, too_big, jump)) {
    if (too_big) return too_large();
    return corrupt("JPEG", jump.reason);
  }
  return out;
}

}  // namespace kestrel::image::detail
