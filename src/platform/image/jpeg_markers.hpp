#pragma once

// What a JPEG's markers declare, read from the bytes without decoding; not part of the module's
// interface.

#include <cstdint>
#include <span>

namespace kestrel::image::detail {

struct JpegSurvey {
  // A frame header was reached by the decoder's own reading of the markers before it: false
  // when the markers before it are ones the decoder refuses, or the data ends first.
  bool has_frame = false;
  std::uint32_t width = 0, height = 0;
  // Scans before the end of the picture, and the 8 × 8 blocks they cover together: each scan
  // touches every block of the components it names, which is what decoding it costs.
  std::uint64_t scans = 0;
  std::uint64_t block_scans = 0;
};

// Walks the segments and the entropy-coded data between them the way libjpeg reads them: a
// temporary marker (0xff 0x01) and restart markers carry no length, and a comment or
// application segment whose length is 0 or 1 holds only its length bytes. A damaged file
// gives what was found before the damage, ending where libjpeg would refuse the file.
JpegSurvey survey_jpeg(std::span<const std::uint8_t> bytes);

}  // namespace kestrel::image::detail
