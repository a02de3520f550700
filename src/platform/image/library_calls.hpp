#pragma once

// The decoders' library functions, found in each library when the first picture that needs it
// is decoded rather than linked: an account that never shows a picture should not map and
// relocate half a megabyte of decoders at every start. The headers are still the libraries'
// own, for their types, macros and record layouts; not part of the module's interface.

// clang-format off
#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
// clang-format on
#include <gif_lib.h>
#include <png.h>
#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include "platform/error/result.hpp"

namespace kestrel::image::detail {

// libpng's simplified reader.
struct PngCalls {
  decltype(&png_image_begin_read_from_memory) begin_read_from_memory;
  decltype(&png_image_finish_read) finish_read;
  decltype(&png_image_free) free;
};

// libjpeg-turbo. `create_decompress` is what the `jpeg_create_decompress` macro calls: it takes
// the version and record size the header was written for.
struct JpegCalls {
  decltype(&jpeg_std_error) std_error;
  decltype(&jpeg_CreateDecompress) create_decompress;
  decltype(&jpeg_mem_src) mem_src;
  decltype(&jpeg_read_header) read_header;
  decltype(&jpeg_calc_output_dimensions) calc_output_dimensions;
  decltype(&jpeg_start_decompress) start_decompress;
  decltype(&jpeg_read_scanlines) read_scanlines;
  decltype(&jpeg_finish_decompress) finish_decompress;
  decltype(&jpeg_destroy_decompress) destroy_decompress;
};

// giflib's reader.
struct GifCalls {
  decltype(&DGifOpen) open;
  decltype(&DGifCloseFile) close;
  decltype(&GifErrorString) error_string;
  decltype(&DGifGetRecordType) get_record_type;
  decltype(&DGifGetExtension) get_extension;
  decltype(&DGifGetExtensionNext) get_extension_next;
  decltype(&DGifExtensionToGCB) extension_to_gcb;
  decltype(&DGifGetImageDesc) get_image_desc;
  decltype(&DGifGetLine) get_line;
};

// libwebp's still pictures. `get_features` is what the header's inline `WebPGetFeatures`
// calls, with the header's ABI version as its last argument.
struct WebpCalls {
  decltype(&WebPGetFeaturesInternal) get_features;
  decltype(&WebPDecodeRGBA) decode_rgba;
  decltype(&WebPFree) free;
};

// libwebpdemux's animation decoder; the two Internal functions stand behind the header's
// inline `WebPAnimDecoderOptionsInit` and `WebPAnimDecoderNew`, as above.
struct WebpAnimationCalls {
  decltype(&WebPAnimDecoderOptionsInitInternal) options_init;
  decltype(&WebPAnimDecoderNewInternal) create;
  decltype(&WebPAnimDecoderGetInfo) get_info;
  decltype(&WebPAnimDecoderGetNext) get_next;
  decltype(&WebPAnimDecoderDelete) destroy;
};

// Debian's compiled stb: stb_image for BMP, stb_image_resize for every resize.
struct StbCalls {
  decltype(&stbi_info_from_memory) info_from_memory;
  decltype(&stbi_load_from_memory) load_from_memory;
  decltype(&stbi_image_free) image_free;
  decltype(&stbi_failure_reason) failure_reason;
  decltype(&stbir_resize_uint8_generic) resize_uint8_generic;
};

// Each loads its library once, on the first call, and answers the same table ever after, or
// the same error ("cannot load the image library: ..."). Safe from any thread.
Result<const PngCalls*> png_calls();
Result<const JpegCalls*> jpeg_calls();
Result<const GifCalls*> gif_calls();
Result<const WebpCalls*> webp_calls();
Result<const WebpAnimationCalls*> webp_animation_calls();
Result<const StbCalls*> stb_calls();

}  // namespace kestrel::image::detail
