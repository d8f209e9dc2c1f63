// The JPEG reader on libjpeg-turbo. libjpeg reports a fatal error by calling
// back, and may not be left by an exception through its C frames: each call
// into it sits in a step below that returns false after a longjmp, in a frame
// that holds nothing with a destructor, and the reader throws from there.
// Rows are decoded one at a time into the bitmap (orientation 1 in gray or
// colour: straight into it), so no second image of the picture is held.
#include "picture/JpegRead.h"

#include "picture/Bytes.h"
#include "platform/Exception.h"
#include "platform/Memory.h"

#include <cstdio>  // before jpeglib.h, which needs FILE

#include <jpeglib.h>

#include <jerror.h>  // after jpeglib.h, whose jconfig.h says which messages it has

#include <algorithm>
#include <csetjmp>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

// More scans than this is no photo but a file made to take the decoder's time.
constexpr int kMaxScans = 500;
constexpr size_t kBufferBytes = 64 * 1024;

struct TErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

struct TSourceState {
  jpeg_source_mgr manager;
  TPictureInput* input = nullptr;
  bool ended = false;  // the file ended before the decoder was done
  JOCTET buffer[kBufferBytes];
};

constexpr JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void ErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<TErrors*>(info->err)->jump, 1); }
void OutputMessage(j_common_ptr) {}  // nothing on stderr: the reader names the fault

// Warnings after which libjpeg goes on with rows or coefficients it does not
// have (gray where the data was lost): the file is damaged, and so refused.
bool LosesPixels(int code) {
  switch (code) {
    case JWRN_HIT_MARKER:     // a scan's data ends early
    case JWRN_HUFF_BAD_CODE:  // a code no table has
#if JPEG_LIB_VERSION >= 70 || defined(C_ARITH_CODING_SUPPORTED) || defined(D_ARITH_CODING_SUPPORTED)
    case JWRN_ARITH_BAD_CODE:  // the same, arithmetic coded (where jerror.h has it)
#endif
    case JWRN_MUST_RESYNC:        // a restart marker lost
    case JWRN_NOT_SEQUENTIAL:     // a scan's parameters that a sequential file cannot have
    case JWRN_BOGUS_PROGRESSION:  // refinements of coefficients never sent
    case JWRN_JPEG_EOF:
      return true;
    default:
      return false;
  }
}

void EmitMessage(j_common_ptr info, int level) {
  if (level >= 0) return;  // trace messages
  if (LosesPixels(info->err->msg_code)) ErrorExit(info);
  ++info->err->num_warnings;
}

void ScanLimit(j_common_ptr info) {
  const auto* decoder = reinterpret_cast<j_decompress_ptr>(info);
  if (decoder->input_scan_number > kMaxScans) {
    info->err->msg_code = JERR_NOT_COMPILED;  // any code but memory's: "not valid"
    ErrorExit(info);
  }
}

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info) {
  auto* state = reinterpret_cast<TSourceState*>(info->src);
  const size_t got =
      state->input->Data() == nullptr ? state->input->ReadSome(state->buffer, kBufferBytes) : 0;
  if (got == 0) {
    // As libjpeg's own sources do: an end of image, so the decoder stops; the
    // file is then refused as one that ends early.
    state->ended = true;
    state->manager.next_input_byte = kEndOfImage;
    state->manager.bytes_in_buffer = 2;
    return TRUE;
  }
  state->manager.next_input_byte = state->buffer;
  state->manager.bytes_in_buffer = got;
  return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
  auto* source = info->src;
  while (count > long(source->bytes_in_buffer)) {
    count -= long(source->bytes_in_buffer);
    FillInput(info);
  }
  if (count > 0) {
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
  }
}

void TermSource(j_decompress_ptr) {}

struct TDecoder {
  jpeg_decompress_struct info{};
  TErrors errors{};
  jpeg_progress_mgr progress{};
  TSourceState source{};

  explicit TDecoder(TPictureInput& input) {
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = ErrorExit;
    errors.manager.output_message = OutputMessage;
    errors.manager.emit_message = EmitMessage;
    source.input = &input;
  }
  ~TDecoder() { jpeg_destroy_decompress(&info); }
  TDecoder(const TDecoder&) = delete;
  TDecoder& operator=(const TDecoder&) = delete;

  bool Create() {
    if (setjmp(errors.jump)) return false;
    jpeg_create_decompress(&info);
    info.src = &source.manager;
    source.manager.init_source = InitSource;
    source.manager.fill_input_buffer = FillInput;
    source.manager.skip_input_data = SkipInput;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = TermSource;
    // Bytes in memory are the decoder's buffer as they are; a file fills it.
    source.manager.next_input_byte = source.input->Data();
    source.manager.bytes_in_buffer = source.input->Data() != nullptr ? size_t(source.input->Size()) : 0;
    progress.progress_monitor = ScanLimit;
    info.progress = &progress;
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    return true;
  }
  bool ReadHeader() {
    if (setjmp(errors.jump)) return false;
    return jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
  }
  bool Start() {
    if (setjmp(errors.jump)) return false;
    return jpeg_start_decompress(&info) == TRUE;
  }
  bool ReadRow(uint8_t* row) {
    if (setjmp(errors.jump)) return false;
    JSAMPROW rows[1] = {row};
    return jpeg_read_scanlines(&info, rows, 1) == 1;
  }
  bool Finish() {
    if (setjmp(errors.jump)) return false;
    return jpeg_finish_decompress(&info) == TRUE;
  }
  [[noreturn]] void Fail() const {
    if (errors.manager.msg_code == JERR_OUT_OF_MEMORY) throw std::bad_alloc();
    if (source.ended) ThrowReadError();
    ThrowNotValid();
  }
};

int OrientationOf(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
    if (marker->marker != JPEG_APP0 + 1) continue;
    if (const int orientation = ExifOrientation(marker->data, marker->data_length); orientation != 0) {
      return orientation;
    }
  }
  return 1;
}

// round(a * b / 255)
inline uint8_t Product(uint32_t a, uint32_t b) { return uint8_t((a * b * 2 + 255) / 510); }

// One decoded row as blue, green, red.
void ToBgr(const uint8_t* row, uint8_t* target, int width, J_COLOR_SPACE space, bool inverted) {
  if (space == JCS_GRAYSCALE) {
    for (int x = 0; x < width; ++x) std::fill_n(target + 3 * size_t(x), 3, row[x]);
  } else if (space == JCS_CMYK) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = row + 4 * size_t(x);
      uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
      if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
      }
      target[3 * size_t(x) + 0] = Product(y, k);
      target[3 * size_t(x) + 1] = Product(m, k);
      target[3 * size_t(x) + 2] = Product(c, k);
    }
  } else {
    std::copy_n(row, 3 * size_t(width), target);
  }
}

// Where pixel x of stored row y (of a width x height stored picture) is shown:
// the place of pixel 0 and the step from one pixel to the next, in bytes.
struct TPlacement {
  uint8_t* first;
  ptrdiff_t step;
};

TPlacement Place(TBitmap& shown, int orientation, int y, int width, int height) {
  const auto at = [&](int tx, int ty) { return shown.ScanLine(ty) + 3 * size_t(tx); };
  const ptrdiff_t down = ptrdiff_t(shown.Stride());
  switch (orientation) {
    case 2:
      return {at(width - 1, y), -3};
    case 3:
      return {at(width - 1, height - 1 - y), -3};
    case 4:
      return {at(0, height - 1 - y), 3};
    case 5:
      return {at(y, 0), down};
    case 6:
      return {at(height - 1 - y, 0), down};
    case 7:
      return {at(height - 1 - y, width - 1), -down};
    case 8:
      return {at(y, width - 1), -down};
    default:
      return {at(0, y), 3};
  }
}

// What the frame header claims, checked before libjpeg reads it: libjpeg
// refuses a side past its own limit as it refuses a damaged file, and would
// decode a frame of far more blocks than the file holds as gray.
void CheckFrame(TPictureInput& input) {
  std::optional<TJpegFrame> frame;
  try {
    frame = ReadJpegFrame(input);
  } catch (const Exception&) {
    // The decoder names the fault.
  }
  input.Seek(0);
  if (!frame) return;
  const bool swapped = frame->orientation >= 5;
  const int64_t width = swapped ? frame->height : frame->width;
  const int64_t height = swapped ? frame->width : frame->height;
  TPictureLimits{TBitmap::kMaxPixels, kMaxJpegSide}.Check(width, height);
  if (frame->leastBytes > input.Size()) ThrowReadError();
  // The coefficients of a file of several scans are held beside the picture,
  // whose pages a worker may already hold from the picture before.
  const uint64_t picture = TBitmap::StrideFor(int(width)) * uint64_t(height);
  const uint64_t bytes =
      (TBitmap::TKeepPages::Covers(size_t(picture)) ? 0 : picture) + frame->coefficientBytes;
  if (frame->coefficientBytes >= (uint64_t(1) << 20) && bytes + (uint64_t(64) << 20) > AvailableMemory()) {
    throw Exception("Not enough memory for a picture of " + std::to_string(width) + " x " +
                    std::to_string(height) + " pixels");
  }
}

// A progressive file that never sent a component's DC values would show it
// flat: what arrived is not the picture.
bool EveryComponentHasItsDc(const jpeg_decompress_struct& info) {
  if (!info.progressive_mode || info.coef_bits == nullptr) return true;
  for (int c = 0; c < info.num_components; ++c) {
    if (info.coef_bits[c][0] < 0) return false;
  }
  return true;
}

}  // namespace

TBitmap ReadJpeg(TPictureInput& input) {
  CheckFrame(input);
  TDecoder decoder(input);
  if (!decoder.Create() || !decoder.ReadHeader()) decoder.Fail();
  jpeg_decompress_struct& info = decoder.info;
  const int width = int(info.image_width);
  const int height = int(info.image_height);
  const int orientation = OrientationOf(info);
  const bool swapped = orientation >= 5;
  const int shownWidth = swapped ? height : width;
  const int shownHeight = swapped ? width : height;
  TBitmap::CheckSize(shownWidth, shownHeight);  // before libjpeg allocates for the pixels

  const bool inverted = info.saw_Adobe_marker;
  switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
      info.out_color_space = JCS_GRAYSCALE;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      info.out_color_space = JCS_CMYK;
      break;
    default:
      info.out_color_space = JCS_EXT_BGR;
  }
  TBitmap bitmap = TBitmap::ForOverwrite(shownWidth, shownHeight);
  if (!decoder.Start()) decoder.Fail();
  if (!EveryComponentHasItsDc(info)) ThrowNotValid();
  const J_COLOR_SPACE space = info.out_color_space;
  const bool direct = orientation == 1 && space == JCS_EXT_BGR;
  std::vector<uint8_t> row(direct ? 0 : size_t(width) * size_t(info.output_components));
  std::vector<uint8_t> bgr(direct ? 0 : size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    if (direct) {
      if (!decoder.ReadRow(bitmap.ScanLine(y))) decoder.Fail();
      continue;
    }
    if (!decoder.ReadRow(row.data())) decoder.Fail();
    const uint8_t* pixels = row.data();
    if (space != JCS_EXT_BGR) {
      ToBgr(row.data(), bgr.data(), width, space, inverted);
      pixels = bgr.data();
    }
    const TPlacement place = Place(bitmap, orientation, y, width, height);
    for (int x = 0; x < width; ++x) std::copy_n(pixels + 3 * size_t(x), 3, place.first + x * place.step);
  }
  if (!decoder.Finish()) decoder.Fail();
  if (decoder.source.ended) ThrowReadError();
  return bitmap;
}
