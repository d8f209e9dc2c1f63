/*
 * Turns a finished conversion into output files through one constant table, in which each row
 * holds a format's naming parts, its encoder and, for some, functions that fill the file by rows.
 * The encoders first refuse settings their file cannot hold, then pass the gray preview or the
 * screen on to the byte-level encoders. WriteOutput makes one file on the calling thread and
 * commits it once encoding has succeeded. WriteOutputs makes several, sharing them among a worker
 * pool: big files are cut into row pieces, and the task that finishes a file last commits it.
 * Failures travel as exceptions up to WriteOutputs, which returns them as text per format.
 */
#include "export/Formats.h"

#include "export/ColourScreens.h"
#include "export/Encoders.h"
#include "export/OutputPath.h"
#include "export/RoutineTape.h"
#include "machine/DisplayRoutine.h"
#include "machine/Snapshot.h"
#include "picture/BmpWrite.h"
#include "platform/Exception.h"
#include "platform/OutputFile.h"
#include "platform/Path.h"
#include "platform/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace {

bool Gigascreen(const TConvertSettings& settings) { return settings.palette == TPaletteKind::Gigascreen; }
bool UlaPlus(const TConvertSettings& settings) { return settings.palette == TPaletteKind::UlaPlus; }

// The files of one screen of two colours a cell cannot hold a gigascreen's
// two screens or a ULAplus palette.
void NotMoreColours(const TConvertSettings& settings, const char* file) {
  // Callers run this before they touch the sink, so a refused conversion fails without a byte
  // written.
  if (Gigascreen(settings) || UlaPlus(settings)) {
    throw Exception(std::string(file) + " holds two Spectrum colours a cell: not a " +
                    (Gigascreen(settings) ? "gigascreen" : "ULAplus screen"));
  }
}

// The screen of a gigascreen or ULAplus conversion, which has one.
const TScreen& ColourScreen(const TScreen* screen, const TConvertSettings& settings) {
  // The null test has to stay first, as the rest reads through the pointer. Any palette other than
  // gigascreen is tested as ULAplus, so call this only after one of the two has been established.
  const bool made = screen != nullptr && screen->cellHeight == 8 &&
                    (Gigascreen(settings) ? screen->alternate.size() == 1 : screen->ulaPalette.size() == 64);
  if (!made) throw Exception("This file needs the conversion's gigascreen or ULAplus screen");
  return *screen;
}

// A screen wins over the preview, since its cells carry their own ink and paper; the preview alone
// serves gray 8 x 1 cells. The result is a separate value that RoutineOf may alter.
TZxScreen ZxScreenOf(const TBitmap& preview, const TScreen* screen, const TConvertSettings& settings) {
  return screen != nullptr ? MakeZxScreen(*screen, settings.brightBit)
                           : MakeZxScreen(preview, settings.brightBit);
}

void WriteMlt(const TBitmap& preview, const TScreen* screen, const TConvertSettings& settings,
              const std::string&, TByteSink& sink) {
  NotMoreColours(settings, "An MLT file");
  if (screen != nullptr) {
    EncodeMlt(*screen, settings.brightBit, sink);
  } else {
    EncodeMlt(preview, settings.brightBit, sink);
  }
}

void WriteRaw(const TBitmap& preview, const TScreen*, const TConvertSettings& settings, const std::string&,
              TByteSink& sink) {
  // EncodeRaw keeps one byte of each pixel, which is enough only while all its channels are equal,
  // as in gray.
  if (settings.palette != TPaletteKind::Gray) throw Exception("A RAW file holds gray pictures only");
  EncodeRaw(preview, sink);
}

void WriteBmp(const TBitmap& preview, const TScreen*, const TConvertSettings&, const std::string&,
              TByteSink& sink) {
  EncodeBmp(preview, sink);
}

void WriteZxMlt(const TBitmap& preview, const TScreen* screen, const TConvertSettings& settings,
                const std::string&, TByteSink& sink) {
  NotMoreColours(settings, "A multicolour screen");
  EncodeZxMlt(ZxScreenOf(preview, screen, settings), sink);
}

void WriteTimexScr(const TBitmap& preview, const TScreen* screen, const TConvertSettings& settings,
                   const std::string&, TByteSink& sink) {
  NotMoreColours(settings, "A Timex hi-colour screen");
  EncodeTimexScr(ZxScreenOf(preview, screen, settings), sink);
}

// No screen means a preview of 8 x 1 cells, so null counts as not 8 x 8.
bool EightByEight(const TScreen* screen) { return screen != nullptr && screen->cellHeight == 8; }

// The routine for settings.machine (the 48K where none is set) showing the
// conversion, which was made to the routine's layout.
TDisplayRoutine RoutineOf(const TBitmap& preview, const TScreen* screen, const TConvertSettings& settings) {
  NotMoreColours(settings, "A display routine");
  // The fallback serves z80 and sna, which may be asked for with no machine set; WriteTap comes
  // here only when one is.
  const TMachineModel model =
      settings.machine == TMachineModel::None ? TMachineModel::Spectrum48 : settings.machine;
  const int k = screen != nullptr ? screen->cellHeight : 1;
  const TRoutineColumns columns = RoutineColumns(model, k);
  // A layout without columns is how an unsuited cell height shows itself, so this test must come
  // before the loop below relies on the columns.
  if (columns.Count() == 0) throw Exception("A display routine needs cells of 8 x 1, 8 x 2 or 8 x 4 pixels");
  // A conversion not made to the layout (ConvertRoutinePicture makes it so)
  // shows each column's cells as the routine can: of 8 x k inside its
  // columns, each taking its first line's attribute, and 8 x 8 outside.
  TZxScreen zx = ZxScreenOf(preview, screen, settings);
  // Only attributes change here, the bitmap stays. Working in place is sound because from is never
  // below y on the screen and a cell's first line copies itself, so the line read still holds its
  // own value.
  for (int y = 0; y < kZxScreenHeight; ++y) {
    for (int c = 0; c < kZxCellsPerLine; ++c) {
      const int from = columns.Holds(c) ? y / k * k : y / 8 * 8;
      zx.attributes[size_t(y) * kZxCellsPerLine + size_t(c)] =
          zx.attributes[size_t(from) * kZxCellsPerLine + size_t(c)];
    }
  }
  return MakeDisplayRoutine(MachineOf(model), zx, k, columns);
}

void WriteZ80(const TBitmap& preview, const TScreen* screen, const TConvertSettings& settings,
              const std::string&, TByteSink& sink) {
  EncodeZ80(RoutineOf(preview, screen, settings), sink);
}

void WriteSna(const TBitmap& preview, const TScreen* screen, const TConvertSettings& settings,
              const std::string&, TByteSink& sink) {
  EncodeSna(RoutineOf(preview, screen, settings), sink);
}

void WriteTap(const TBitmap& preview, const TScreen* screen, const TConvertSettings& settings,
              const std::string& source, TByteSink& sink) {
  // The machine is looked at before the palette: a gigascreen or ULAplus conversion with a machine
  // set ends in RoutineOf's exception and does not fall through to its own tape.
  if (settings.machine != TMachineModel::None) {
    EncodeRoutineTap(RoutineOf(preview, screen, settings), PictureName(source), sink);
    return;
  }
  if (Gigascreen(settings)) {
    EncodeGigascreenTap(ColourScreen(screen, settings), settings.brightBit, PictureName(source), sink);
    return;
  }
  if (UlaPlus(settings)) {
    EncodeUlaPlusTap(ColourScreen(screen, settings), PictureName(source), sink);
    return;
  }
  EncodeTap(ZxScreenOf(preview, screen, settings),
            EightByEight(screen) ? TTapeKind::kStandard : TTapeKind::kHiColour, PictureName(source), sink);
}

void WriteScr(const TBitmap& preview, const TScreen* screen, const TConvertSettings& settings,
              const std::string&, TByteSink& sink) {
  // This also turns away a conversion without a screen, so the calls below can count on a non-null
  // pointer.
  if (!EightByEight(screen)) throw Exception("A standard screen needs cells of 8 x 8 pixels");
  // A gigascreen has 8 x 8 cells too and so passes the test above; it needs this refusal of its
  // own.
  if (Gigascreen(settings))
    throw Exception("A standard screen holds one screen: a gigascreen's two go in img");
  if (UlaPlus(settings)) {
    EncodeUlaPlusScr(ColourScreen(screen, settings), sink);
    return;
  }
  EncodeScr(ZxScreenOf(preview, screen, settings), sink);
}

void WriteImg(const TBitmap&, const TScreen* screen, const TConvertSettings& settings, const std::string&,
              TByteSink& sink) {
  if (!Gigascreen(settings)) throw Exception("An img file holds a gigascreen only");
  EncodeImg(ColourScreen(screen, settings), settings.brightBit, sink);
}

// Zero means "not in pieces": EncodeMltRows reads only a gray preview, so a conversion with a
// screen has to go through WriteMlt. The palette check is repeated because MltRows makes none.
uint64_t MltSize(const TBitmap& preview, const TScreen* screen, const TConvertSettings& settings) {
  NotMoreColours(settings, "An MLT file");
  return screen != nullptr ? 0 : MltFileBytes(preview);
}
void MltRows(const TBitmap& preview, const TConvertSettings& settings, int first, int last, uint8_t* file) {
  EncodeMltRows(preview, settings.brightBit, first, last, file);
}

uint64_t RawSize(const TBitmap& preview, const TScreen*, const TConvertSettings& settings) {
  // On the way through pieces WriteRaw is not called, and RawRows ignores the settings, so the
  // palette has to be checked here as well.
  if (settings.palette != TPaletteKind::Gray) throw Exception("A RAW file holds gray pictures only");
  return RawFileBytes(preview);
}
void RawRows(const TBitmap& preview, const TConvertSettings&, int first, int last, uint8_t* file) {
  EncodeRawRows(preview, first, last, file);
}

uint64_t BmpSize(const TBitmap& preview, const TScreen*, const TConvertSettings&) {
  return BmpFileBytes(preview);
}
void BmpRows(const TBitmap& preview, const TConvertSettings&, int first, int last, uint8_t* file) {
  EncodeBmpRows(preview, first, last, file);
}
// Rows bottom-up after the header, which the piece with row 0 writes.
TRowsBytes BmpRowsBytes(const TBitmap& preview, int first, int last) {
  const uint64_t stride = TBitmap::StrideFor(preview.Width());
  // The clamp keeps a negative height from becoming a huge unsigned number in the products below.
  const uint64_t height = uint64_t(std::max(preview.Height(), 0));
  const uint64_t header = BmpFileBytes(preview) - stride * height;
  // The first picture row lies last in the file. With height 10, rows 0 to 4 (4 excluded) take the
  // bytes from header + 6 strides to header + 10 strides.
  TRowsBytes bytes{
      {{header + (height - uint64_t(last)) * stride, header + (height - uint64_t(first)) * stride}}};
  // Other pieces leave the second range at 0 to 0, which WriteOutputs skips as empty.
  if (first == 0) bytes[1] = {0, header};
  return bytes;
}

// Rows stand in TFormatId order. The last three entries go together: either all are set, or all
// are null and the file is always written whole. Formats sharing an extension, such as mlt and
// zx-mlt, need different suffixes, or one source would give both the same output name.
constexpr TFormat kFormats[] = {
    {TFormatId::Mlt, "mlt", "", "mlt", true,
     "bitmap bytes of every whole 8 x 1 cell, then their attribute bytes", WriteMlt, MltSize, MltRows,
     MltRowsBytes},
    {TFormatId::Raw, "raw", "", "raw", true, "one gray byte per pixel (gray palette only)", WriteRaw, RawSize,
     RawRows, RawRowsBytes},
    {TFormatId::Bmp, "bmp", "_mlt", "bmp", true, "the conversion as a 24-bit BMP", WriteBmp, BmpSize, BmpRows,
     BmpRowsBytes},
    // The Spectrum-ready files of the top-left 256 x 192 pixels.
    {TFormatId::ZxMlt, "zx-mlt", "_zx", "mlt", false, "the standard multicolour screen, 12288 bytes",
     WriteZxMlt, nullptr, nullptr, nullptr},
    {TFormatId::TimexScr, "timex-scr", "_timex", "scr", false, "the Timex hi-colour screen, 12288 bytes",
     WriteTimexScr, nullptr, nullptr, nullptr},
    {TFormatId::Tap, "tap", "", "tap", false,
     "a tape that loads and shows the screen (of 8 x 8 cells: the standard screen, on every Spectrum; "
     "else in hi-colour mode; a gigascreen on a 128K, flicking between its screens until a key is pressed; "
     "a ULAplus screen in its palette until a key is pressed)",
     WriteTap, nullptr, nullptr, nullptr},
    {TFormatId::Scr, "scr", "", "scr", false,
     "the standard screen, 6912 bytes (needs 8 x 8 cells); with ULAplus 6976 bytes, the palette after it",
     WriteScr, nullptr, nullptr, nullptr},
    // Snapshots that start the display routine for --machine.
    {TFormatId::Z80, "z80", "", "z80", false,
     "a version 3 snapshot of the machine running the display routine that shows the picture", WriteZ80,
     nullptr, nullptr, nullptr},
    {TFormatId::Sna, "sna", "", "sna", false, "a 48K snapshot running the display routine", WriteSna, nullptr,
     nullptr, nullptr},
    {TFormatId::Img, "img", "", "img", false, "a gigascreen's two standard screens, 13824 bytes", WriteImg,
     nullptr, nullptr, nullptr},
};

// Runs at compile time, so a row put in the wrong place stops the build. A new TFormatId needs its
// row at the matching index.
constexpr bool RowsInIdOrder() {
  for (size_t i = 0; i < std::size(kFormats); ++i) {
    if (size_t(kFormats[i].id) != i) return false;
  }
  return true;
}
static_assert(RowsInIdOrder(), "FormatOf indexes the table by TFormatId");

}  // namespace

std::span<const TFormat> Formats() { return kFormats; }

// Mirrors the encoders: z80 and sna always go through RoutineOf, while a tap does so only when
// WriteTap finds a machine set.
bool IsRoutineFormat(TFormatId id, bool machineGiven) {
  return id == TFormatId::Z80 || id == TFormatId::Sna || (id == TFormatId::Tap && machineGiven);
}

const TFormat& FormatOf(TFormatId id) { return kFormats[size_t(id)]; }

// The name must match exactly; an unknown one gives null, which the caller has to test. A pointer
// found stays valid for the whole run, as the table is static.
const TFormat* FindFormat(std::string_view name) {
  for (const TFormat& format : kFormats) {
    if (name == format.name) return &format;
  }
  return nullptr;
}

std::vector<const TFormat*> DefaultFormats() {
  std::vector<const TFormat*> formats;
  for (const TFormat& format : kFormats) {
    if (format.byDefault) formats.push_back(&format);
  }
  return formats;
}

std::string FormatNames() {
  std::string names;
  for (const TFormat& format : kFormats) {
    if (!names.empty()) names += ", ";
    names += format.name;
  }
  return names;
}

std::string OutputFor(const std::string& source, const TFormat& format, const std::string& outputDir) {
  if (outputDir.empty()) return OutputPath(source, format.suffix, format.extension);
  return JoinPath(outputDir, OutputName(source, format.suffix, format.extension));
}

// With only a preview there is no screen to pass, so formats that require one, such as scr and
// img, throw here.
void WriteOutput(const TBitmap& preview, const TConvertSettings& settings, const TFormat& format,
                 const std::string& source, const std::string& outputDir) {
  TOutputFile file(OutputFor(source, format, outputDir));
  format.encode(preview, nullptr, settings, source, file);
  // Reached only when encode returned normally; an exception leaves the function with the file
  // uncommitted.
  file.Commit();
}

void WriteOutput(const TConvertResult& converted, const TConvertSettings& settings, const TFormat& format,
                 const std::string& source, const std::string& outputDir) {
  TOutputFile file(OutputFor(source, format, outputDir));
  // The pointer is borrowed from converted and passed only when hasScreen says the screen is part
  // of the result.
  format.encode(converted.preview, converted.hasScreen ? &converted.screen : nullptr, settings, source, file);
  file.Commit();
}

namespace {

// A file of at least this many bytes is filled in place by the pool, in
// pieces of about kPieceBytes; smaller ones are written by one thread each.
constexpr uint64_t kMappedBytes = uint64_t(4) << 20;
constexpr uint64_t kPieceBytes = uint64_t(2) << 20;

}  // namespace

// The returned list matches formats index by index, and an empty string means that file succeeded.
// One file's failure does not stop the others. Without a pool the files are made one after another
// on the calling thread.
std::vector<std::string> WriteOutputs(const TConvertResult& converted, const TConvertSettings& settings,
                                      const std::vector<const TFormat*>& formats, const std::string& source,
                                      const std::string& outputDir, TWorkerPool* pool) {
  std::vector<std::string> failures(formats.size());
  if (pool == nullptr) {
    for (size_t f = 0; f < formats.size(); ++f) {
      failures[f] = FailureOf([&] { WriteOutput(converted, settings, *formats[f], source, outputDir); });
    }
    return failures;
  }
  const TBitmap& preview = converted.preview;
  const TScreen* screen = converted.hasScreen ? &converted.screen : nullptr;
  // Every file is opened first; then the work is one list for the pool: the
  // files written whole (the longer tasks, taken first), then the pieces of
  // the mapped ones, the biggest file's first: its rename, the longest where
  // it replaces a file, then starts while the others are still filled.
  std::vector<std::unique_ptr<TOutputFile>> files(formats.size());
  // Null marks a file that goes through encode whole; otherwise this is where its pieces write.
  std::vector<uint8_t*> mapped(formats.size(), nullptr);
  std::vector<uint64_t> sizes(formats.size(), 0);
  struct TTask {
    size_t file;
    int first = 0, last = 0;  // rows of a piece; whole: the file through encode
    bool whole = true;
  };
  std::vector<TTask> tasks;
  std::vector<size_t> inPieces;
  for (size_t f = 0; f < formats.size(); ++f) {
    const TFormat& format = *formats[f];
    // Opening and sizing are caught per file. A file that fails here gets no task, so it is
    // neither encoded nor committed.
    failures[f] = FailureOf([&] {
      files[f] = std::make_unique<TOutputFile>(OutputFor(source, format, outputDir));
      // With a single thread pieces would gain nothing, so size stays 0 and the file is written
      // whole; encode then makes the same palette checks.
      const uint64_t size = pool->Threads() > 1 && format.piecesSize != nullptr
                                ? format.piecesSize(preview, screen, settings)
                                : 0;
      if (size >= kMappedBytes) mapped[f] = files[f]->Map(size);
      // Covers both a file below the limit and a Map that gave no memory: either way the file
      // falls back to encode.
      if (mapped[f] == nullptr) {
        tasks.push_back({f});
        return;
      }
      sizes[f] = size;
      inPieces.push_back(f);
    });
  }
  // Only the files in pieces are sorted; equal sizes keep the caller's order.
  std::stable_sort(inPieces.begin(), inPieces.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
  // What is left to do of each file: its last task commits it.
  std::unique_ptr<std::atomic<int>[]> left(new std::atomic<int>[formats.size()]);
  // All counts must be complete before the pool starts, or a file could reach zero and be
  // committed while pieces of it were still waiting.
  for (size_t f = 0; f < formats.size(); ++f) left[f] = 0;
  for (const TTask& task : tasks) left[task.file] = 1;
  for (size_t f : inPieces) {
    const int height = preview.Height();
    // Rows per piece, in proportion to the file's size: 6000 rows in 24 MiB give 500 rows, so 12
    // pieces. The minimum of 1 keeps the loop below moving when a single row exceeds kPieceBytes.
    // The divisor is at least kMappedBytes, so never zero.
    const int rows = int(std::max<uint64_t>(1, kPieceBytes * uint64_t(height) / sizes[f]));
    for (int first = 0; first < height; first += rows) {
      // The last piece is cut at the height and may be shorter than the others.
      tasks.push_back({f, first, std::min(height, first + rows), false});
      ++left[f];
    }
  }
  // Guards failures while tasks run, since pieces of one file may fail on several threads at once.
  std::mutex failing;
  const auto failed = [&](size_t f) {
    std::lock_guard lock(failing);
    return !failures[f].empty();
  };
  const auto fail = [&](size_t f, const std::string& failure) {
    std::lock_guard lock(failing);
    // The first failure recorded is kept; later ones of the same file are dropped.
    if (failures[f].empty()) failures[f] = failure;
  };
  // Runs on the pool's threads and uses this function's locals by reference, so they must outlive
  // every task.
  auto run = [&](int i) {
    const TTask& task = tasks[size_t(i)];
    const TFormat& format = *formats[task.file];
    TOutputFile& file = *files[task.file];
    // Exceptions are caught here so that the countdown below happens for a failed task too;
    // otherwise the file's last task would never be recognised.
    const std::string failure = FailureOf([&] {
      if (task.whole) {
        format.encode(preview, screen, settings, source, file);
      } else {
        format.encodeRows(preview, settings, task.first, task.last, mapped[task.file]);
        for (const TByteRange& range : format.rowsBytes(preview, task.first, task.last)) {
          if (range.from < range.to) file.Filled(range.from, range.to);
        }
      }
    });
    // The failure must be recorded before the count goes down: whichever task comes last then sees
    // the failures of all the earlier ones and leaves the file uncommitted.
    if (!failure.empty()) fail(task.file, failure);
    // fetch_sub returns the value before the subtraction, so 1 marks the last task. Three pieces
    // see 3, 2 and 1 in the order they finish; a file written whole starts at 1 and is committed
    // by its only task.
    if (left[task.file].fetch_sub(1) != 1 || failed(task.file)) return;
    // Committing can fail as well, and that is reported like a failure of encoding.
    const std::string committing = FailureOf([&] { file.Commit(); });
    if (!committing.empty()) fail(task.file, committing);
  };
  pool->Run(int(tasks.size()), run);
  return failures;
}
