// The marker survey against libjpeg's own header reader: wherever libjpeg reads a frame header,
// the survey must have found the same one, or the cost checks that rest on it check nothing.
#include "platform/image/jpeg_markers.hpp"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <optional>
#include <random>
#include <string>

#include "image/progressive_jpeg.hpp"
#include "image/sample_images.hpp"
#include "support/data_file.hpp"

namespace kestrel::image::detail {
namespace {

using samples::Bytes;

struct Declared {
  std::uint32_t width = 0, height = 0;
  friend bool operator==(Declared, Declared) = default;
};

struct HeaderError {
  jpeg_error_mgr manager;
  std::jmp_buf back;
};

[[noreturn]] void jump_back(j_common_ptr info) { std::longjmp(reinterpret_cast<HeaderError*>(info->err)->back, 1); }
void quiet(j_common_ptr, int) {}

// What libjpeg's jpeg_read_header makes of the file: the frame's size, or none when it refuses.
std::optional<Declared> libjpeg_header(const Bytes& file) {
  jpeg_decompress_struct info{};
  HeaderError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jump_back;
  error.manager.emit_message = quiet;
  if (setjmp(error.back)) {
    jpeg_destroy_decompress(&info);
    return std::nullopt;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  const Declared declared{info.image_width, info.image_height};
  jpeg_destroy_decompress(&info);
  return declared;
}

void expect_survey_agrees(const Bytes& file) {
  const auto header = libjpeg_header(file);
  const JpegSurvey survey = survey_jpeg(file);
  if (!header) return;  // the decoder refuses it whatever the survey says
  ASSERT_TRUE(survey.has_frame) << "libjpeg read " << header->width << " x " << header->height;
  EXPECT_EQ((Declared{survey.width, survey.height}), *header);
}

TEST(JpegSurvey, FindsTheFrameOfTheFilesLibjpegReads) {
  // The fuzzer's finds: a comment segment of length 1, a temporary marker, an empty
  // application segment, each before the frame header.
  for (const char* name : {"jpeg_segment_length_under_2.jpg", "jpeg_tem_marker_before_frame.jpg",
                           "jpeg_100_scans_8192x4096_app0_length_0.jpg", "jpeg_100_scans_8192x4096_tem_marker.jpg",
                           "jpeg_100_scans_8192x4096.jpg", "jpeg_sequential_3_scans_8192_square.jpg",
                           "jpeg_progressive_694_scans.jpg"}) {
    SCOPED_TRACE(name);
    const Bytes file = test_files::data_bytes(std::string("image/data/") + name);
    ASSERT_TRUE(libjpeg_header(file)) << "a file libjpeg reads";
    expect_survey_agrees(file);
  }
}

TEST(JpegSurvey, AgreesWithLibjpegWhateverStandsBeforeTheFrame) {
  // Pieces libjpeg steps over or stops at, put between the segments before the frame header of
  // real files: empty and too-short skipped segments, parameterless markers, fill bytes, stray
  // data, a second start of image, markers libjpeg does not know.
  const Bytes pieces[] = {
      {0xff, 0xfe, 0x00, 0x00}, {0xff, 0xfe, 0x00, 0x01}, {0xff, 0xe1, 0x00, 0x00}, {0xff, 0xed, 0x00, 0x01},
      {0xff, 0x01},             {0xff, 0xd3},             {0xff, 0xff, 0xff},       {0x12, 0x34},
      {0xff, 0x00},             {0xff, 0xd8},             {0xff, 0xde, 0x00, 0x04, 0, 0},
      {0xff, 0xdc, 0x00, 0x00}, {0xff, 0xdb, 0x00, 0x00}, {0xff, 0xfe, 0x00, 0x06, 0xff, 0xc0, 0x00, 0x11},
  };
  const Bytes originals[] = {samples::jpeg_file(samples::solid(24, 16, {1, 2, 3})),
                             samples::progressive_jpeg_file(samples::solid(40, 24, {9, 8, 7}))};
  std::mt19937 random(11);  // fixed, so a failure can be replayed
  for (const Bytes& original : originals) {
    // The starts of the segments before the frame header: where a piece may go.
    std::vector<std::size_t> starts;
    for (std::size_t at = 2; at + 3 < original.size() && original[at + 1] != 0xc0 && original[at + 1] != 0xc2;) {
      starts.push_back(at);
      at += 2 + (std::size_t(original[at + 2]) << 8 | original[at + 3]);
    }
    starts.push_back(starts.back() + 2 + (std::size_t(original[starts.back() + 2]) << 8 | original[starts.back() + 3]));
    for (int round = 0; round < 400; ++round) {
      Bytes file = original;
      std::vector<std::size_t> at(1 + random() % 3);
      for (std::size_t& place : at) place = starts[random() % starts.size()];
      std::sort(at.rbegin(), at.rend());  // from the back, so the places before stay where they were
      for (const std::size_t place : at) {
        const Bytes& piece = pieces[random() % std::size(pieces)];
        file.insert(file.begin() + std::ptrdiff_t(place), piece.begin(), piece.end());
      }
      SCOPED_TRACE(round);
      expect_survey_agrees(file);
    }
  }
}

}  // namespace
}  // namespace kestrel::image::detail
