#include "platform/audio/audio_device.hpp"

namespace kestrel::audio {

std::string_view format_name(SampleFormat format) {
  switch (format) {
    case SampleFormat::I8: return "i8";
    case SampleFormat::U8: return "u8";
    case SampleFormat::I16: return "i16";
    case SampleFormat::I24: return "i24";
    case SampleFormat::I32: return "i32";
    case SampleFormat::F32: return "f32";
  }
  return "unknown";
}

}  // namespace kestrel::audio
