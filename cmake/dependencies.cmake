# Every outside library, found once and named by an imported target.
find_package(Threads REQUIRED)
find_package(Boost 1.81.0 EXACT REQUIRED COMPONENTS json url)
find_package(OpenSSL 3 REQUIRED)
find_package(fmt REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(sodium REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(opus REQUIRED IMPORTED_TARGET opus)
pkg_check_modules(portaudio REQUIRED IMPORTED_TARGET portaudio-2.0)
# Only to keep ALSA's own error printing quiet under PortAudio.
pkg_check_modules(alsa REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(webp REQUIRED IMPORTED_TARGET libwebp)
# Both come with libwebp-dev: the demuxer reads animated WebP, the muxer writes it (tests).
pkg_check_modules(webpdemux REQUIRED IMPORTED_TARGET libwebpdemux)
pkg_check_modules(webpmux REQUIRED IMPORTED_TARGET libwebpmux)
# utf8proc's pkg-config file misreports its version (2.6.0 for 2.8.0): do not ask for one.
pkg_check_modules(utf8proc REQUIRED IMPORTED_TARGET libutf8proc)
# Downloaded pictures are hostile: each format goes to its own hardened library.
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(GIF REQUIRED)
# Debian compiles stb into libstb: include its headers without the *_IMPLEMENTATION macros.
pkg_check_modules(stb REQUIRED IMPORTED_TARGET stb)

if(KESTREL_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(KESTREL_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()

# kestrel_headers_of(<target> <libraries...>)
# Compiles <target> against the libraries' headers (as system headers, as linking them would)
# without linking them, for libraries the program loads itself when it first needs them.
function(kestrel_headers_of target)
  foreach(library IN LISTS ARGN)
    target_include_directories(${target} SYSTEM PRIVATE $<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${library},INTERFACE_COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:${library},INTERFACE_COMPILE_OPTIONS>)
  endforeach()
endfunction()
