#pragma once

// The Opus functions the call's codec uses, found in the library when the first call starts
// rather than linked: an account that never joins a call should not map and relocate the codec
// at every start. The header is still the library's own, for its types and constants; not part
// of the module's interface.

#include <opus.h>

#include "platform/error/result.hpp"

namespace kestrel::voice::detail {

struct OpusCalls {
  decltype(&opus_encoder_create) encoder_create;
  decltype(&opus_encoder_destroy) encoder_destroy;
  decltype(&opus_encode) encode;
  decltype(&opus_decoder_create) decoder_create;
  decltype(&opus_decoder_destroy) decoder_destroy;
  decltype(&opus_decode) decode;
  decltype(&opus_strerror) strerror;
};

// Loads the library once, on the first call; every later call answers the same table (or the
// same error, "cannot load the audio codec" over the loader's). Safe from any thread.
Result<const OpusCalls*> opus_calls();

}  // namespace kestrel::voice::detail
