#include "platform/image/jpeg_markers.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace kestrel::image::detail {
namespace {

constexpr std::uint8_t tem = 0x01, sof0 = 0xc0, sof1 = 0xc1, sof2 = 0xc2, dht = 0xc4, sof9 = 0xc9, sof10 = 0xca,
                       dac = 0xcc, eoi = 0xd9, sos = 0xda, dqt = 0xdb, dnl = 0xdc, dri = 0xdd, com = 0xfe;
constexpr std::size_t max_components = 4;

struct Component {
  std::uint8_t id = 0;
  std::uint64_t blocks = 0;
};

struct Frame {
  std::array<Component, max_components> components{};
  std::size_t count = 0;
};

// How libjpeg's marker reader takes each marker code; anything it does not take ends its
// reading with an error ("unsupported marker", "unsupported JPEG process", a second start of
// image), and so ends the survey.
enum class Kind { Parameterless, Skipped, Frame, Scan, Table, End, Refused };

Kind kind_of(std::uint8_t marker) {
  if (marker == tem || (marker >= 0xd0 && marker <= 0xd7)) return Kind::Parameterless;
  if ((marker >= 0xe0 && marker <= 0xef) || marker == com || marker == dnl) return Kind::Skipped;
  if (marker == sof0 || marker == sof1 || marker == sof2 || marker == sof9 || marker == sof10) return Kind::Frame;
  if (marker == sos) return Kind::Scan;
  if (marker == dht || marker == dac || marker == dqt || marker == dri) return Kind::Table;
  if (marker == eoi) return Kind::End;
  return Kind::Refused;  // a second start of image (0xd8), the other frame types, the reserved codes
}

std::uint64_t blocks_along(std::uint64_t side, std::uint64_t factor, std::uint64_t max_factor) {
  const std::uint64_t samples = (side * factor + max_factor - 1) / max_factor;
  return (samples + 7) / 8;
}

// The frame header's size and each component's share of blocks by its sampling factors. False
// where libjpeg refuses the header: a length that does not match its components, or an empty
// picture.
bool read_frame(std::span<const std::uint8_t> segment, JpegSurvey& out, Frame& frame) {
  if (segment.size() < 6) return false;
  const std::size_t components = segment[5];
  if (components == 0 || segment.size() != 6 + components * 3) return false;
  out.height = std::uint32_t(segment[1]) << 8 | segment[2];
  out.width = std::uint32_t(segment[3]) << 8 | segment[4];
  if (out.width == 0 || out.height == 0) return false;
  out.has_frame = true;
  frame.count = std::min(components, max_components);
  std::uint64_t max_h = 1, max_v = 1;
  for (std::size_t i = 0; i < frame.count; ++i) {
    max_h = std::max<std::uint64_t>(max_h, segment[7 + i * 3] >> 4);
    max_v = std::max<std::uint64_t>(max_v, segment[7 + i * 3] & 15);
  }
  for (std::size_t i = 0; i < frame.count; ++i) {
    const std::uint8_t sampling = segment[7 + i * 3];
    frame.components[i] = {segment[6 + i * 3], blocks_along(out.width, std::max(sampling >> 4, 1), max_h) *
                                                   blocks_along(out.height, std::max(sampling & 15, 1), max_v)};
  }
  return true;
}

// A scan header names the components the scan codes.
void read_scan(std::span<const std::uint8_t> segment, const Frame& frame, JpegSurvey& out) {
  ++out.scans;
  if (segment.empty()) return;
  const std::size_t named = std::min<std::size_t>(segment[0], (segment.size() - 1) / 2);
  for (std::size_t i = 0; i < named; ++i) {
    for (std::size_t c = 0; c < frame.count; ++c)
      if (frame.components[c].id == segment[1 + i * 2]) out.block_scans += frame.components[c].blocks;
  }
}

// The next marker at or after `at`, found as libjpeg finds it both between segments and inside
// entropy-coded data: any bytes before an 0xff are passed over, fill bytes (more 0xff) too, and a
// stuffed zero (0xff 0x00) is data. Restart markers are not returned: they carry nothing and
// stand only between pieces of entropy-coded data. Returns the position of the code byte, or
// the end.
std::size_t next_marker(std::span<const std::uint8_t> bytes, std::size_t at) {
  while (at < bytes.size()) {
    const void* found = std::memchr(bytes.data() + at, 0xff, bytes.size() - at);
    if (found == nullptr) return bytes.size();
    at = std::size_t(static_cast<const std::uint8_t*>(found) - bytes.data()) + 1;
    while (at < bytes.size() && bytes[at] == 0xff) ++at;
    if (at < bytes.size() && bytes[at] != 0x00 && (bytes[at] < 0xd0 || bytes[at] > 0xd7)) return at;
  }
  return bytes.size();
}

}  // namespace

JpegSurvey survey_jpeg(std::span<const std::uint8_t> bytes) {
  JpegSurvey out;
  Frame frame;
  std::size_t at = next_marker(bytes, 2);  // after the start-of-image marker
  while (at < bytes.size()) {
    const std::uint8_t marker = bytes[at];
    const Kind kind = kind_of(marker);
    if (kind == Kind::End || kind == Kind::Refused) break;
    if (kind == Kind::Parameterless) {
      at = next_marker(bytes, at + 1);
      continue;
    }
    if (at + 2 >= bytes.size()) break;  // the data ends inside the length
    const std::size_t length = std::size_t(bytes[at + 1]) << 8 | bytes[at + 2];
    // libjpeg skips what a segment holds past its two length bytes, so a skipped segment whose
    // length says less than those two bytes is just them; any other such segment it refuses.
    if (length < 2 && kind != Kind::Skipped) break;
    const std::size_t end = std::min(bytes.size(), at + 1 + std::max<std::size_t>(length, 2));
    const auto segment = bytes.subspan(at + 3, end - (at + 3));
    if (kind == Kind::Frame && (out.has_frame || !read_frame(segment, out, frame))) break;
    if (kind == Kind::Scan) {
      if (!out.has_frame) break;  // a scan before any frame header
      read_scan(segment, frame, out);
    }
    at = next_marker(bytes, end);
  }
  return out;
}

}  // namespace kestrel::image::detail
