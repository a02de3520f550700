#pragma once

// What a JPEG's markers declare, read from the bytes without decoding; not part of the module's
// interface.

#include <cstdint>
#include <span>

namespace kestrel::image::detail {

struct JpegSurvey {
  bool has_frame = false;  // a frame header was found
  std::uint32_t width = 0, height = 0;
  // Scans before the end of the picture, and the 8 × 8 blocks they cover together: each scan
  // touches every block of the components it names, which is what decoding it costs.
  std::uint64_t scans = 0;
  std::uint64_t block_scans = 0;
};

// Walks the segments and the entropy-coded data between them the way the decoder reads them. A
// damaged file gives what was found before the damage; the decoder then reports what is wrong.
JpegSurvey survey_jpeg(std::span<const std::uint8_t> bytes);

}  // namespace kestrel::image::detail
