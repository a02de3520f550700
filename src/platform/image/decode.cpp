/*
 * Picks a decoder from the leading bytes and turns each outcome into an RGBA Image or an Error
 * whose outer message names the format. PNG, JPEG and GIF go to the detail decoders; BMP passes
 * check_bmp and then stb_image; WebP goes to libwebp, or to its demuxer for an animation. Each
 * library's entry points come from a call table, and a failure to load that table is returned as
 * it is. decode_within then shrinks whatever still exceeds the bound with an area filter.
 */
#include "platform/image/decode.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/image/bmp_checks.hpp"
#include "platform/image/decode_checks.hpp"
#include "platform/image/decoders.hpp"
#include "platform/image/library_calls.hpp"
#include "platform/image/resize.hpp"

namespace kestrel::image {
namespace {

using detail::check_size;
using detail::StbCalls;
using detail::WebpAnimationCalls;
using detail::WebpCalls;
using detail::too_large;

enum class Format { Png, Jpeg, Gif, Bmp, Webp, Unknown };

// False when the data is shorter than `at` plus the signature, so a truncated file is Unknown
// rather than read past its end.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view magic, std::size_t at = 0) {
  return bytes.size() >= at + magic.size() &&
         std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
}

// The format comes from the bytes, never from a file name or a content type. stb_image, which
// still reads BMP, would also guess at TGA, which has no signature and so accepts almost
// anything: checking the signature first keeps it to the five formats named here.
Format sniff(std::span<const std::uint8_t> bytes) {
  using namespace std::string_view_literals;
  if (starts_with(bytes, "\x89PNG\r\n\x1a\n"sv)) return Format::Png;
  if (starts_with(bytes, "\xff\xd8\xff"sv)) return Format::Jpeg;
  if (starts_with(bytes, "GIF87a"sv) || starts_with(bytes, "GIF89a"sv)) return Format::Gif;
  if (starts_with(bytes, "BM"sv)) return Format::Bmp;
  // A RIFF container keeps its length in bytes 4 to 7, so the WebP tag sits at offset 8.
  if (starts_with(bytes, "RIFF"sv) && starts_with(bytes, "WEBP"sv, 8)) return Format::Webp;
  return Format::Unknown;
}

const char* name_of(Format format) {
  switch (format) {
    case Format::Png: return "PNG";
    case Format::Jpeg: return "JPEG";
    case Format::Gif: return "GIF";
    case Format::Bmp: return "BMP";
    case Format::Webp: return "WebP";
    case Format::Unknown: break;
  }
  return "unknown";
}

// The reason becomes the inner message and "corrupt <format> image" the outer one.
Error corrupt(Format format, std::string reason) { return detail::corrupt(name_of(format), std::move(reason)); }

Image copy_pixels(const std::uint8_t* pixels, int width, int height) {
  Image out{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
  // The source holds four bytes per pixel; size_t products keep width × height × 4 from
  // overflowing int.
  out.rgba.assign(pixels, pixels + std::size_t(width) * std::size_t(height) * 4);
  return out;
}

std::string stb_reason(const StbCalls& stb) {
  const char* reason = stb.failure_reason();
  // A null or empty reason becomes "unknown failure", so the inner message is never blank.
  return reason && *reason ? reason : "unknown failure";
}

// Only BMP is left to stb_image: a plain format whose rows are checked against the file's
// length before stb sees it.
Result<Image> decode_bmp(std::span<const std::uint8_t> bytes) {
  if (auto checked = detail::check_bmp(bytes); !checked) return checked.error();
  auto calls = detail::stb_calls();
  if (!calls) return calls.error();
  const StbCalls& stb = **calls;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  // This reads only the header, so the size is checked before any pixel buffer is allocated.
  if (!stb.info_from_memory(data, length, &width, &height, &channels)) {
    return corrupt(Format::Bmp, stb_reason(stb));
  }
  if (auto size = check_size(std::uint64_t(width), std::uint64_t(height)); !size) return size.error();

  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stb.load_from_memory(data, length, &width, &height, &channels, 4), stb.image_free);
  if (!pixels) return corrupt(Format::Bmp, stb_reason(stb));
  // The load writes width and height again, so the size that is copied is checked once more.
  if (auto size = check_size(std::uint64_t(width), std::uint64_t(height)); !size) return size.error();
  return copy_pixels(pixels.get(), width, height);
}

Result<Image> first_animation_frame(std::span<const std::uint8_t> bytes) {
  auto calls = detail::webp_animation_calls();
  if (!calls) return calls.error();
  const WebpAnimationCalls& demux = **calls;
  WebPAnimDecoderOptions options;
  // Fails when the loaded demux library's ABI does not match the version the headers declare.
  if (!demux.options_init(&options, WEBP_DEMUX_ABI_VERSION)) return corrupt(Format::Webp, "decoder version mismatch");
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const WebPData data{bytes.data(), bytes.size()};
  std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(
      demux.create(&data, &options, WEBP_DEMUX_ABI_VERSION), demux.destroy);
  WebPAnimInfo info;
  if (!decoder || !demux.get_info(decoder.get(), &info)) return corrupt(Format::Webp, "bad animation");
  // Points into the decoder's memory, which goes at return; copy_pixels copies it first.
  std::uint8_t* frame = nullptr;  // owned by the decoder
  int timestamp = 0;
  if (!demux.get_next(decoder.get(), &frame, &timestamp)) {
    return corrupt(Format::Webp, "bad animation frame");
  }
  // A frame comes at the full canvas size, the size already checked in decode_webp.
  return copy_pixels(frame, int(info.canvas_width), int(info.canvas_height));
}

// An animated picture gives its first frame, as a GIF does.
Result<Image> decode_webp(std::span<const std::uint8_t> bytes) {
  auto calls = detail::webp_calls();
  if (!calls) return calls.error();
  const WebpCalls& webp = **calls;
  WebPBitstreamFeatures features;
  // Reads the header only, so the size check below comes before any decode allocates.
  if (webp.get_features(bytes.data(), bytes.size(), &features, WEBP_DECODER_ABI_VERSION) != VP8_STATUS_OK) {
    return corrupt(Format::Webp, "bad header");
  }
  // For an animation these are the canvas's, which the demuxer allocates.
  if (auto size = check_size(std::uint64_t(features.width), std::uint64_t(features.height)); !size) {
    return size.error();
  }
  // Animations go to the demuxer; decode_rgba is used only for a still picture.
  if (features.has_animation) return first_animation_frame(bytes);

  int width = 0, height = 0;
  std::unique_ptr<std::uint8_t, void (*)(void*)> pixels(
      webp.decode_rgba(bytes.data(), bytes.size(), &width, &height), webp.free);
  if (!pixels) return corrupt(Format::Webp, "bad image data");
  return copy_pixels(pixels.get(), width, height);
}

Result<Image> decode_format(std::span<const std::uint8_t> bytes, detail::Size bound) {
  switch (sniff(bytes)) {
    case Format::Png: return detail::decode_png(bytes);
    case Format::Jpeg: return detail::decode_jpeg(bytes, bound);
    case Format::Gif: return detail::decode_gif(bytes, bound);
    case Format::Bmp:
      if (bytes.size() > std::size_t(INT_MAX)) return too_large();  // stb counts bytes in an int
      return decode_bmp(bytes);
    case Format::Webp: return decode_webp(bytes);
    case Format::Unknown: break;
  }
  // Unknown covers inputs too short for any signature and every signature outside the five.
  return Error("unsupported image format");
}

}  // namespace

// An all-zero bound lets every decoder keep the full size.
Result<Image> decode(std::span<const std::uint8_t> bytes) { return decode_format(bytes, {}); }

Result<Image> decode_within(std::span<const std::uint8_t> bytes, std::uint32_t max_width, std::uint32_t max_height) {
  const detail::Size bound{max_width, max_height};
  auto decoded = decode_format(bytes, bound);
  // Failures pass through unchanged; JPEG and GIF may already come back smaller, so only what
  // still exceeds the bound is resized.
  if (!decoded) return decoded;
  const detail::Size size = detail::fitted(decoded->width, decoded->height, bound);
  // 4000 × 3000 in 800 × 800 is width-limited, since 4000·800 > 3000·800, and fits as 800 × 600; a
  // picture already within the bound returns as decoded.
  if (size == detail::Size{decoded->width, decoded->height}) return decoded;
  return resize(*decoded, size.width, size.height, Filter::Area);
}

}  // namespace kestrel::image
