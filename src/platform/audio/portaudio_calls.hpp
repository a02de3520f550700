#pragma once

#include <alsa/asoundlib.h>
#include <portaudio.h>

#include "platform/error/result.hpp"

namespace kestrel::audio {

// The PortAudio functions the host uses, found in its shared library when the first host opens
// rather than linked: PortAudio brings ALSA, JACK and the libraries below them, and a program
// that never makes a call should not map and relocate all of those at every start.
struct PortAudioCalls {
  decltype(&Pa_Initialize) initialize;
  decltype(&Pa_GetErrorText) error_text;
  decltype(&Pa_GetLastHostErrorInfo) last_host_error;
  decltype(&Pa_GetDefaultInputDevice) default_input_device;
  decltype(&Pa_GetDefaultOutputDevice) default_output_device;
  decltype(&Pa_GetDeviceInfo) device_info;
  decltype(&Pa_IsFormatSupported) is_format_supported;
  decltype(&Pa_OpenStream) open_stream;
  decltype(&Pa_SetStreamFinishedCallback) set_stream_finished_callback;
  decltype(&Pa_StartStream) start_stream;
  decltype(&Pa_StopStream) stop_stream;
  decltype(&Pa_CloseStream) close_stream;
  // ALSA's, from the library PortAudio loaded; null when PortAudio runs without ALSA.
  decltype(&snd_lib_error_set_handler) set_alsa_error_handler;
};

// Loads the libraries once, on the first call; every later call answers the same table (or the
// same error, when the library or one of its functions is missing). Safe from any thread.
Result<const PortAudioCalls*> portaudio_calls();

}  // namespace kestrel::audio
