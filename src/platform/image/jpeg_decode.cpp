#include "platform/image/library_calls.hpp"  // first: jpeglib.h before jerror.h

#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "platform/image/decode_checks.hpp"
#include "platform/image/decoders.hpp"
#include "platform/image/jpeg_markers.hpp"

namespace kestrel::image::detail {
namespace {

// libjpeg reports a fatal error by calling `error_exit`, which must not return: it jumps back
// to `decode_jpeg`, which owns nothing that needs destroying between the jump and its target.
// The progress monitor and the warning handler stop a decode the same way.
struct ErrorJump {
  jpeg_error_mgr manager;
  jpeg_progress_mgr progress;
  std::jmp_buf back;
  char reason[JMSG_LENGTH_MAX];
  int warnings = 0;
};

ErrorJump& jump_of(j_common_ptr info) { return *reinterpret_cast<ErrorJump*>(info->err); }

[[noreturn]] void jump_back(j_common_ptr info) {
  (*info->err->format_message)(info, jump_of(info).reason);
  std::longjmp(jump_of(info).back, 1);
}

[[noreturn]] void stop_with(j_common_ptr info, const char* reason) {
  std::snprintf(jump_of(info).reason, JMSG_LENGTH_MAX, "%s", reason);
  std::longjmp(jump_of(info).back, 1);
}

// Warnings let a slightly damaged picture still show, except:
// - the data ending before the picture does: libjpeg would paint the missing rows grey, so a few
//   hundred bytes declaring 8192 × 8192 pixels became a picture;
// - a scan that repeats or skips a step of the progression: the decoder ignores it after having
//   read it, so a file of hundreds of such scans costs seconds for nothing;
// - more than a few warnings of any kind: what is left is no longer the picture.
void on_message(j_common_ptr info, int level) {
  if (level >= 0) return;  // trace messages
  const int code = info->err->msg_code;
  if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_BOGUS_PROGRESSION) jump_back(info);
  if (++jump_of(info).warnings > max_jpeg_warnings) jump_back(info);
}

// Called by the decoder as it reads: the scans it has read are bounded whatever the survey of
// the markers found, as a file the survey misreads could still hold more.
void on_progress(j_common_ptr info) {
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > int(max_jpeg_scans)) stop_with(info, "too many scans");
}

Error too_costly(std::string reason) { return Error(std::move(reason)).context("image too costly to decode"); }

// What decoding would cost, judged from the markers before any pixel memory is taken: the
// declared size, the number of scans and the blocks they cover together. A file whose markers
// do not lead to a frame header is refused here too: the decoder would refuse it, or read it in
// a way the survey did not, and then nothing would bound what it costs.
Status check_declared_cost(std::span<const std::uint8_t> bytes) {
  const JpegSurvey survey = survey_jpeg(bytes);
  if (!survey.has_frame) return corrupt("JPEG", "no frame header where the decoder would find one");
  if (auto size = check_size(survey.width, survey.height); !size) return size;
  if (survey.scans > max_jpeg_scans) return too_costly(fmt::format("{} scans, at most {}", survey.scans, max_jpeg_scans));
  if (survey.block_scans > max_jpeg_block_scans)
    return too_costly(fmt::format("{} blocks to decode, at most {}", survey.block_scans, max_jpeg_block_scans));
  return {};
}

// Whether the decoder keeps every coefficient of the whole picture until its last scan: for
// every file of more than one scan, progressive or not. A sequential file whose first scan
// codes fewer than all its components has more scans to come; libjpeg judges it the same way,
// from the first scan header, which reading the header has reached.
bool keeps_whole_picture(const jpeg_decompress_struct& info) {
  return info.progressive_mode || info.buffered_image || info.comps_in_scan < info.num_components;
}

// The memory the decoder takes for the picture it was asked for: a file of several scans keeps
// every coefficient of the whole picture (two bytes each), whatever the scale, on top of the
// output pixels.
std::uint64_t decode_bytes(const jpeg_decompress_struct& info) {
  std::uint64_t bytes = std::uint64_t(info.output_width) * info.output_height * 4;
  if (keeps_whole_picture(info)) {
    for (int c = 0; c < info.num_components; ++c) {
      const jpeg_component_info& component = info.comp_info[c];
      bytes += std::uint64_t(component.width_in_blocks) * component.height_in_blocks * DCTSIZE2 * sizeof(JCOEF);
    }
  }
  return bytes;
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
  jump.progress.progress_monitor = on_progress;
  if (setjmp(jump.back)) {
    lib.destroy_decompress(&info);
    return false;
  }
  // What the jpeg_create_decompress macro expands to.
  lib.create_decompress(&info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
  info.progress = &jump.progress;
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
  lib.calc_output_dimensions(&info);
  if (decode_bytes(info) > max_decode_bytes) {
    too_big = true;
    lib.destroy_decompress(&info);
    return false;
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
  if (auto cost = check_declared_cost(bytes); !cost) return cost.error();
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
