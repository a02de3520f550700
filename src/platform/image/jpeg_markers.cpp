#include "platform/image/jpeg_markers.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace kestrel::image::detail {
namespace {

constexpr std::uint8_t sos = 0xda, eoi = 0xd9;
constexpr std::size_t max_components = 4;

struct Component {
  std::uint8_t id = 0;
  std::uint64_t blocks = 0;
};

struct Frame {
  std::array<Component, max_components> components{};
  std::size_t count = 0;
};

bool is_frame_marker(std::uint8_t marker) {
  return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

std::uint64_t blocks_along(std::uint64_t side, std::uint64_t factor, std::uint64_t max_factor) {
  const std::uint64_t samples = (side * factor + max_factor - 1) / max_factor;
  return (samples + 7) / 8;
}

// The frame header's size and each component's share of blocks by its sampling factors.
void read_frame(std::span<const std::uint8_t> segment, JpegSurvey& out, Frame& frame) {
  if (segment.size() < 6) return;
  out.has_frame = true;
  out.height = std::uint32_t(segment[1]) << 8 | segment[2];
  out.width = std::uint32_t(segment[3]) << 8 | segment[4];
  frame.count = std::min<std::size_t>({segment[5], max_components, (segment.size() - 6) / 3});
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

// The next marker at or after `at`: 0xff followed by neither a stuffed zero, a restart marker
// nor another fill byte. Returns the position of its code byte, or the end.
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
  while (at + 2 < bytes.size()) {
    const std::uint8_t marker = bytes[at];
    if (marker == eoi) break;
    if (marker >= 0xd0 && marker <= 0xd8) {  // no length: a stray restart or start of image
      at = next_marker(bytes, at + 1);
      continue;
    }
    const std::size_t length = std::size_t(bytes[at + 1]) << 8 | bytes[at + 2];
    if (length < 2) break;  // a damaged segment
    const std::size_t end = std::min(bytes.size(), at + 1 + length);
    const auto segment = bytes.subspan(at + 3, end - (at + 3));
    if (is_frame_marker(marker) && !out.has_frame) read_frame(segment, out, frame);
    if (marker == sos) read_scan(segment, frame, out);
    at = next_marker(bytes, end);
  }
  return out;
}

}  // namespace kestrel::image::detail
