# kestrel_module(<name> [COLD] SOURCES <files...> [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
# Makes the static library kestrel_<name>, aliased kestrel::<name>, with src/ as its include root.
# A dependency is listed under DEPS only when one of the module's headers needs it.
# COLD marks a module whose code waits on the network, a timer or the user rather than computing
# (coroutine frames, request plumbing, dialogs): optimised builds compile it for size, which about
# halves its code and so the memory its mapped pages take. The readers, the drawing and the
# decoders stay compiled for speed. Fuzzing builds compile a COLD module at -O1, instrumented, as
# its readers are fuzzed; the files of it that no fuzz target runs are named with
# kestrel_cold_sources.
function(kestrel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(KESTREL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

function(kestrel_module name)
  cmake_parse_arguments(ARG "COLD" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(kestrel_${name} STATIC ${ARG_SOURCES})
  add_library(kestrel::${name} ALIAS kestrel_${name})
  target_include_directories(kestrel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_features(kestrel_${name} PUBLIC cxx_std_20)
  target_link_libraries(kestrel_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  kestrel_warnings(kestrel_${name})
  kestrel_cold_option(cold)
  if(ARG_COLD AND cold)
    target_compile_options(kestrel_${name} PRIVATE ${cold})
  endif()
  kestrel_unity_build(kestrel_${name})
endfunction()

# The option a COLD module is compiled with, in `out` (empty: as the rest): for size in optimised
# builds; at -O1 in fuzzing ones, where its readers are fuzzed and instrumented at -O3 a file of
# Beast's takes minutes.
function(kestrel_cold_option out)
  kestrel_cold_applies(cold)
  if(cold)
    set(${out} -Os PARENT_SCOPE)
  elseif(KESTREL_FUZZ)
    set(${out} -O1 PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# Whether this build compiles cold code for size: optimised builds, not the fuzzing ones.
function(kestrel_cold_applies out)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT KESTREL_FUZZ)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# kestrel_cold_sources(<files...>)
# COLD for single files, called in the module's own CMakeLists.txt: the connections, coroutines
# and request plumbing, which no fuzz target runs, beside the readers that compute (a module's
# frame reading beside its connection), or every file of a COLD module that has no reader.
# Optimised builds compile them for size. Fuzzing builds compile them at -O0 without coverage or
# sanitizers: only the libraries of the readers bring them in, and instrumented, a file of Beast's
# coroutines takes minutes even at -O1, uninstrumented at -O0 a fifth of that. Uninstrumented
# objects link with instrumented ones; a reader's file left out of this list keeps its coverage.
# Nor do they take their module's precompiled header there, whose flags are the module's.
function(kestrel_cold_sources)
  kestrel_cold_option(cold)
  if(KESTREL_FUZZ)
    set_source_files_properties(${ARGN} PROPERTIES
      COMPILE_OPTIONS "-O0;-fno-sanitize=fuzzer-no-link,address,undefined" SKIP_PRECOMPILE_HEADERS ON)
  elseif(cold)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS ${cold})
  endif()
endfunction()

# kestrel_test_precompiled_header()
# The header every test program reuses: GoogleTest and the heavy headers most tests reach through
# the data records. Made once, before the test folders; a test whose flags differ from it just
# compiles without it.
function(kestrel_test_precompiled_header)
  add_library(kestrel_test_pch OBJECT ${PROJECT_SOURCE_DIR}/tests/support/precompiled.cpp)
  target_link_libraries(kestrel_test_pch PRIVATE GTest::gtest Boost::json)
  target_precompile_headers(kestrel_test_pch PRIVATE
    <gtest/gtest.h> <boost/json/value.hpp>
    <chrono> <functional> <optional> <string> <string_view> <variant> <vector>)
  kestrel_warnings(kestrel_test_pch)
endfunction()

# kestrel_test(<name> <sources...> [DEPS <targets...>])
# One GoogleTest program per module, its cases registered with CTest.
function(kestrel_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(test_${name} ${ARG_UNPARSED_ARGUMENTS})
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(test_${name} PRIVATE KESTREL_TESTS_DIR="${PROJECT_SOURCE_DIR}/tests")
  # Boost::json for every test, so that its macros match those of the precompiled header.
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} Boost::json GTest::gtest GTest::gmock GTest::gtest_main)
  kestrel_warnings(test_${name})
  target_precompile_headers(test_${name} REUSE_FROM kestrel_test_pch)
  kestrel_unity_build(test_${name})
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "KESTREL_BUILD_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# kestrel_unity_build(<target>)
# With KESTREL_UNITY (CI's tree), the target's sources are compiled eight to a file: the headers
# they share are read, and the inline functions and templates they use compiled, once for the
# eight, which takes less than half the processor time of a module's or test program's build. A
# source with options of its own (kestrel_cold_sources in optimised builds) is compiled alone, as
# CMake leaves such files out of the unity files. gcc takes the sources a unity file includes for
# headers and then warns of every coroutine frame that holds a type of a source's anonymous
# namespace, which in a source file of its own is no fault. Never in fuzzing builds, whose
# instrumented and uninstrumented files are chosen one by one.
function(kestrel_unity_build target)
  if(KESTREL_UNITY AND NOT KESTREL_FUZZ)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# kestrel_bench(<name> <sources...> [DEPS <targets...>])
function(kestrel_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(bench_${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  kestrel_warnings(bench_${name})
endfunction()

# kestrel_asio_precompiled_header(<module>)
# Asio's coroutine floor (platform/async/awaitable.hpp: about 115 k preprocessed lines, some 3 s of
# every Debug compile that includes it), compiled once and reused by the modules in which most
# files include it. Those modules are all COLD, and so is the header's own target, so that the
# flags match. Not in fuzzing builds: clang refuses a precompiled header whose flags differ at all
# from its user's.
function(kestrel_asio_precompiled_header module)
  if(KESTREL_FUZZ)
    return()
  endif()
  if(NOT TARGET kestrel_asio_pch)
    add_library(kestrel_asio_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/asio_precompiled.cpp)
    target_link_libraries(kestrel_asio_pch PRIVATE Boost::headers)
    target_compile_features(kestrel_asio_pch PRIVATE cxx_std_20)
    target_precompile_headers(kestrel_asio_pch PRIVATE
      <boost/asio/any_io_executor.hpp> <boost/asio/awaitable.hpp> <boost/asio/use_awaitable.hpp>)
    kestrel_warnings(kestrel_asio_pch)
    kestrel_cold_applies(cold)
    if(cold)
      target_compile_options(kestrel_asio_pch PRIVATE -Os)
    endif()
  endif()
  target_precompile_headers(kestrel_${module} REUSE_FROM kestrel_asio_pch)
endfunction()
