#include "platform/audio/portaudio_calls.hpp"

#include "platform/loader/shared_library.hpp"

namespace kestrel::audio {
namespace {

using loader::SharedLibrary;

// The runtime libraries' names, of the ABI the headers describe.
constexpr const char* portaudio_library = "libportaudio.so.2";
constexpr const char* alsa_library = "libasound.so.2";

Status find_all(const SharedLibrary& pa, PortAudioCalls& calls) {
  auto found = loader::all_found(
      {pa.find("Pa_Initialize", calls.initialize),
       pa.find("Pa_GetErrorText", calls.error_text), pa.find("Pa_GetLastHostErrorInfo", calls.last_host_error),
       pa.find("Pa_GetDefaultInputDevice", calls.default_input_device),
       pa.find("Pa_GetDefaultOutputDevice", calls.default_output_device),
       pa.find("Pa_GetDeviceInfo", calls.device_info), pa.find("Pa_IsFormatSupported", calls.is_format_supported),
       pa.find("Pa_OpenStream", calls.open_stream),
       pa.find("Pa_SetStreamFinishedCallback", calls.set_stream_finished_callback),
       pa.find("Pa_StartStream", calls.start_stream), pa.find("Pa_StopStream", calls.stop_stream),
       pa.find("Pa_CloseStream", calls.close_stream)});
  if (!found) return found;
  // Already loaded by PortAudio when it was built with ALSA: this only finds it. Without ALSA,
  // or without the function, the handler stays null, which the host allows for.
  if (auto alsa = SharedLibrary::if_loaded(alsa_library)) {
    if (!alsa->find("snd_lib_error_set_handler", calls.set_alsa_error_handler)) calls.set_alsa_error_handler = nullptr;
  }
  return {};
}

// PortAudio's host layers keep threads and handlers of their own: the library stays loaded.
Result<PortAudioCalls> load() {
  return loader::load_calls<PortAudioCalls>(portaudio_library, find_all).context("cannot load the audio library");
}

}  // namespace

Result<const PortAudioCalls*> portaudio_calls() { return loader::load_once<PortAudioCalls, load>(); }

}  // namespace kestrel::audio
