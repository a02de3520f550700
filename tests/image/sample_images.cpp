/*
 * Makes small test pictures in memory and turns them into image files for decoder tests. blocks,
 * solid and side_by_side build RGBA pictures, and pixel_at reads them back. PNG, JPEG, BMP and
 * WebP files come from stb_image_write and libwebp; GIF files and PNG files with chosen raw pixel
 * data are written by hand, with their own LZW stream and chunk CRCs. The *_header functions write
 * only the opening bytes of each format with a chosen size, for tests that read dimensions without
 * pixel data.
 */
#include "image/sample_images.hpp"

#include <stb/stb_image_write.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <webp/types.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

// Exported by Debian's libstb, though its header declares it only for the implementation.
extern "C" unsigned char* stbi_zlib_compress(unsigned char* data, int data_len, int* out_len, int quality);

namespace kestrel::image::samples {
namespace {

// Writes the low `bytes` bytes of value, least significant first; put_be below writes them most
// significant first.
void put_le(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}
void put_be(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(std::uint8_t(value >> (8 * i)));
}
// Byte by byte: a range insert here draws a false -Wstringop-overflow from g++ 12 at -O3.
void put_text(Bytes& out, std::string_view text) {
  for (const char c : text) out.push_back(static_cast<std::uint8_t>(c));
}

// Write callback for the stb writers: context is the Bytes passed beside it, and each call appends
// `size` more bytes.
void append_to(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// Bitwise CRC-32 with the reflected polynomial that PNG chunks use; 0u - (crc & 1u) is all ones
// when the low bit is set and zero otherwise, so the polynomial is applied only then.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xffffffffu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

bool same(Rgba a, Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// LZW with a clear code before every pixel: the code width never grows, so no dictionary is
// needed, and any decoder must still follow the real rules to read it.
Bytes gif_pixels(const Image& frame, const std::vector<Rgba>& palette) {
  // With a minimum code size of 2, codes 0 to 3 are the palette, 4 clears and 5 ends, and codes
  // are 3 bits wide.
  constexpr std::uint32_t clear_code = 4, end_code = 5, width = 3;
  Bytes packed;
  std::uint32_t bits = 0, count = 0;
  // Packs codes least significant bit first: a clear (4) then index 1 gives bits 4 | 1 << 3 = 12
  // over 6 bits, and the next clear adds 4 << 6 = 256, so 9 bits are held, byte 12 goes out and
  // one bit, 1, remains.
  auto emit = [&](std::uint32_t code) {
    bits |= code << count;
    count += width;
    while (count >= 8) {
      packed.push_back(std::uint8_t(bits));
      bits >>= 8;
      count -= 8;
    }
  };
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    for (std::uint32_t x = 0; x < frame.width; ++x) {
      const Rgba p = pixel_at(frame, x, y);
      // Every pixel is found because gif_with_canvas builds the palette from these very frames.
      const auto at = std::find_if(palette.begin(), palette.end(), [&](Rgba c) { return same(c, p); });
      emit(clear_code);
      emit(std::uint32_t(at - palette.begin()));
    }
  }
  emit(end_code);
  // Flushes the last partly filled byte, its unused high bits zero.
  if (count > 0) packed.push_back(std::uint8_t(bits));

  // Braces make this one byte holding 2, not two zero bytes.
  Bytes out{2};  // minimum code size
  // The data goes out in sub-blocks of at most 255 bytes, each after its length; the zero byte
  // after the loop ends them.
  for (std::size_t at = 0; at < packed.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
    out.push_back(std::uint8_t(n));
    out.insert(out.end(), packed.begin() + std::ptrdiff_t(at), packed.begin() + std::ptrdiff_t(at + n));
  }
  out.push_back(0);
  return out;
}

}  // namespace

Image blocks(std::uint32_t width, std::uint32_t height, std::uint32_t block,
             std::initializer_list<Rgba> colours) {
  // colours lists one colour per block, row by row, width × height in all.
  assert(colours.size() == std::size_t(width) * height);
  // Each colour fills a block × block square: blocks(2, 1, 500, {red, blue}) is 1000 × 500, red on
  // the left half.
  Image out{width * block, height * block, {}};
  out.rgba.resize(std::size_t(out.width) * out.height * 4);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    for (std::uint32_t x = 0; x < out.width; ++x) {
      const Rgba c = colours.begin()[(y / block) * width + x / block];
      std::uint8_t* p = out.rgba.data() + (std::size_t(y) * out.width + x) * 4;
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  }
  return out;
}

// Reserves once, then appends the four channels per pixel in RGBA order.
Image solid(std::uint32_t width, std::uint32_t height, Rgba colour) {
  Image out{width, height, {}};
  out.rgba.reserve(std::size_t(width) * height * 4);
  for (std::size_t i = 0; i < std::size_t(width) * height; ++i) {
    out.rgba.insert(out.rgba.end(), {colour.r, colour.g, colour.b, colour.a});
  }
  return out;
}

// Each output row is row y of left followed by row y of right, so both must have the same height.
Image side_by_side(const Image& left, const Image& right) {
  assert(left.height == right.height);
  Image out{left.width + right.width, left.height, {}};
  for (std::uint32_t y = 0; y < out.height; ++y) {
    for (const Image* part : {&left, &right}) {
      const auto row = part->rgba.begin() + std::ptrdiff_t(std::size_t(y) * part->width * 4);
      out.rgba.insert(out.rgba.end(), row, row + std::ptrdiff_t(part->width) * 4);
    }
  }
  return out;
}

// Rows are width × 4 bytes; x and y must lie inside the picture, as nothing checks them.
Rgba pixel_at(const Image& picture, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = picture.rgba.data() + (std::size_t(y) * picture.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

Bytes png_file(const Image& picture) {
  Bytes out;
  stbi_write_png_to_func(append_to, &out, int(picture.width), int(picture.height), 4,
                         picture.rgba.data(), int(picture.width) * 4);
  return out;
}

Bytes jpeg_file(const Image& picture) {
  Bytes out;
  // Quality 95 on a scale that stb takes from 1 to 100.
  stbi_write_jpg_to_func(append_to, &out, int(picture.width), int(picture.height), 4,
                         picture.rgba.data(), 95);
  return out;
}

Bytes bmp_file(const Image& picture) {
  Bytes out;
  stbi_write_bmp_to_func(append_to, &out, int(picture.width), int(picture.height), 4,
                         picture.rgba.data());
  return out;
}

// Lossless, so decoders must give back exactly these pixels; the buffer libwebp allocates is
// copied out and then freed with WebPFree.
Bytes webp_file(const Image& picture) {
  std::uint8_t* encoded = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(picture.rgba.data(), int(picture.width),
                                                  int(picture.height), int(picture.width) * 4, &encoded);
  Bytes out(encoded, encoded + size);
  WebPFree(encoded);
  return out;
}

// The canvas takes the first frame's size, so frames must not be empty; frames are 100 ms apart.
Bytes animated_webp_file(const std::vector<Image>& frames) {
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(int(frames.front().width), int(frames.front().height), &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  int timestamp = 0;
  for (const Image& frame : frames) {
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.use_argb = 1;
    picture.width = int(frame.width);
    picture.height = int(frame.height);
    WebPPictureImportRGBA(&picture, frame.rgba.data(), int(frame.width) * 4);
    WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
    timestamp += 100;
  }
  // A null frame closes the animation and gives the last frame its end time.
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData data;
  WebPDataInit(&data);
  WebPAnimEncoderAssemble(encoder, &data);
  Bytes out(data.bytes, data.bytes + data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  return out;
}

namespace {

// Frames at (`left`, `top`) of a canvas of `width` × `height`.
Bytes gif_with_canvas(std::uint32_t width, std::uint32_t height, std::uint32_t left, std::uint32_t top,
                      const std::vector<Image>& frames) {
  // Collects the distinct colours of all frames, in the order first seen, alpha included.
  std::vector<Rgba> palette;
  for (const Image& frame : frames) {
    for (std::uint32_t y = 0; y < frame.height; ++y) {
      for (std::uint32_t x = 0; x < frame.width; ++x) {
        const Rgba p = pixel_at(frame, x, y);
        if (std::none_of(palette.begin(), palette.end(), [&](Rgba c) { return same(c, p); })) {
          palette.push_back(p);
        }
      }
    }
  }
  if (palette.size() > 4) throw std::invalid_argument("gif_file takes at most four colours");
  // Pads the table to exactly four entries with black, as the header announces four; only red,
  // green and blue are written.
  palette.resize(4, Rgba{0, 0, 0});

  Bytes out;
  put_text(out, "GIF89a");
  put_le(out, width, 2);
  put_le(out, height, 2);
  out.insert(out.end(), {0x91, 0, 0});  // a global table of four colours
  for (Rgba c : palette) out.insert(out.end(), {c.r, c.g, c.b});
  for (const Image& frame : frames) {
    // An image descriptor: position, frame size, then a zero flags byte, so no local table and no
    // interlacing.
    out.push_back(0x2c);
    put_le(out, left, 2);
    put_le(out, top, 2);
    put_le(out, frame.width, 2);
    put_le(out, frame.height, 2);
    out.push_back(0);
    const Bytes pixels = gif_pixels(frame, palette);
    out.insert(out.end(), pixels.begin(), pixels.end());
  }
  // The GIF trailer ends the file.
  out.push_back(0x3b);
  return out;
}

}  // namespace

Bytes gif_file(const std::vector<Image>& frames) {
  return gif_with_canvas(frames.front().width, frames.front().height, 0, 0, frames);
}

Bytes gif_on_canvas(std::uint16_t width, std::uint16_t height, std::uint16_t left, std::uint16_t top,
                    const Image& frame) {
  return gif_with_canvas(width, height, left, top, {frame});
}

namespace {

// The length counts the data only, while the CRC covers the type and the data, which is why it
// starts at `chunk`, just after the length.
void put_png_chunk(Bytes& out, std::string_view type, const Bytes& data) {
  put_be(out, std::uint32_t(data.size()), 4);
  const std::size_t chunk = out.size();
  put_text(out, type);
  out.insert(out.end(), data.begin(), data.end());
  put_be(out, crc32(out.data() + chunk, out.size() - chunk), 4);
}

Bytes png_start(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colour,
                bool interlaced) {
  Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  put_be(header, width, 4);
  put_be(header, height, 4);
  // Compression and filter method are 0, then the interlace flag.
  header.insert(header.end(), {depth, colour, 0, 0, std::uint8_t(interlaced ? 1 : 0)});
  put_png_chunk(out, "IHDR", header);
  return out;
}

}  // namespace

// Depth 8 with colour type 6: eight bits per channel, RGBA.
Bytes png_header(std::uint32_t width, std::uint32_t height) { return png_start(width, height, 8, 6, false); }

Bytes png_with_pixel_data(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                          std::uint8_t colour, bool interlaced, const Bytes& inflated) {
  Bytes out = png_start(width, height, depth, colour, interlaced);
  int length = 0;
  // Copied because stbi_zlib_compress takes a non-const pointer; level 8 is its compression
  // quality.
  Bytes raw = inflated;
  unsigned char* compressed = stbi_zlib_compress(raw.data(), int(raw.size()), &length, 8);
  put_png_chunk(out, "IDAT", Bytes(compressed, compressed + length));
  std::free(compressed);
  put_png_chunk(out, "IEND", {});
  return out;
}

// Each row is a filter byte of 0 followed by ceil(w × bits_per_pixel / 8) fill bytes: a width of 3
// at 4 bits takes (12 + 7) / 8 = 1 byte.
Bytes solid_scanlines(std::uint32_t width, std::uint32_t height, std::uint32_t bits_per_pixel,
                      std::uint8_t fill, bool interlaced) {
  Bytes out;
  auto rows = [&](std::uint32_t w, std::uint32_t h) {
    // A pass with no columns or no rows contributes nothing, not even filter bytes.
    if (w == 0) return;
    for (std::uint32_t y = 0; y < h; ++y) {
      out.push_back(0);
      out.insert(out.end(), (w * bits_per_pixel + 7) / 8, fill);
    }
  };
  if (!interlaced) {
    rows(width, height);
    return out;
  }
  // Adam7: each pass starts at (x0, y0) and takes every dx-th column of every dy-th row.
  const std::uint32_t x0[] = {0, 4, 0, 2, 0, 1, 0}, y0[] = {0, 0, 4, 0, 2, 0, 1};
  const std::uint32_t dx[] = {8, 8, 4, 4, 2, 2, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
  for (int pass = 0; pass < 7; ++pass) {
    std::uint32_t w = 0, h = 0;
    // For a 5 × 3 picture, pass 2 has columns 0 and 4 but starts at row 4, so h is 0 and that pass
    // is empty.
    for (std::uint32_t x = x0[pass]; x < width; x += dx[pass]) ++w;
    for (std::uint32_t y = y0[pass]; y < height; y += dy[pass]) ++h;
    rows(w, h);
  }
  return out;
}

Bytes jpeg_header(std::uint16_t width, std::uint16_t height) {
  Bytes out{0xff, 0xd8, 0xff, 0xc0};
  // 17 counts the frame header after its marker: 2 length bytes, 1 precision, 2 height, 2 width, 1
  // component count and three 3-byte component entries.
  put_be(out, 17, 2);
  out.push_back(8);
  put_be(out, height, 2);
  put_be(out, width, 2);
  out.push_back(3);
  // Each of the three components: id, sampling factors 1 × 1, quantisation table 0.
  for (std::uint8_t id : {1, 2, 3}) out.insert(out.end(), {id, 0x11, 0});
  return out;
}

Bytes gif_header(std::uint16_t width, std::uint16_t height) {
  Bytes out;
  put_text(out, "GIF89a");
  put_le(out, width, 2);
  put_le(out, height, 2);
  // Flags, background index and aspect ratio are all zero, so no global colour table follows.
  out.insert(out.end(), {0, 0, 0});
  return out;
}

Bytes bmp_header(std::int32_t width, std::int32_t height) {
  Bytes out;
  put_text(out, "BM");
  // 54 is the 14-byte file header plus the 40-byte info header, given both as file size and pixel
  // data offset.
  put_le(out, 54, 4);
  put_le(out, 0, 4);
  put_le(out, 54, 4);
  put_le(out, 40, 4);
  // Signed sizes are written as their two's complement bits, so a negative height reaches the file
  // as it is.
  put_le(out, std::uint32_t(width), 4);
  put_le(out, std::uint32_t(height), 4);
  put_le(out, 1, 2);
  put_le(out, 24, 2);
  for (int i = 0; i < 6; ++i) put_le(out, 0, 4);
  return out;
}

Bytes webp_lossless_header(std::uint32_t width, std::uint32_t height) {
  Bytes out;
  put_text(out, "RIFF");
  // 4 for "WEBP", 8 for the VP8L chunk's tag and length, and 6 for its 5-byte payload padded to
  // even.
  put_le(out, 4 + 8 + 6, 4);
  put_text(out, "WEBPVP8L");
  put_le(out, 5, 4);
  out.push_back(0x2f);
  // Width and height are each stored less one, in 14 bits, so both are meant to be at least 1.
  put_le(out, (width - 1) | ((height - 1) << 14), 4);  // alpha hint and version bits zero
  out.push_back(0);  // pad to an even chunk size
  return out;
}

Bytes webp_animation_header(std::uint32_t width, std::uint32_t height) {
  Bytes out;
  put_text(out, "RIFF");
  // 4 for "WEBP", 8 for the VP8X chunk header and 10 for its payload: 4 flag bytes and two 3-byte
  // sizes.
  put_le(out, 4 + 8 + 10, 4);
  put_text(out, "WEBPVP8X");
  put_le(out, 10, 4);
  out.insert(out.end(), {0x02, 0, 0, 0});  // the animation flag
  // Canvas width and height, each stored less one.
  put_le(out, width - 1, 3);
  put_le(out, height - 1, 3);
  return out;
}

}  // namespace kestrel::image::samples
