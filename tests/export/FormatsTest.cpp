// The export table and its one save path: the names each row gives beside a
// picture and in another directory, and the files WriteOutput leaves.
#include "export/Encoders.h"
#include "export/Formats.h"
#include "export/OutputPath.h"
#include "picture/BmpWrite.h"
#include "platform/DirectorySearch.h"
#include "platform/Exception.h"
#include "platform/WorkerPool.h"
#include "support/NoisePicture.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string S(1, kPathSeparator);

TEST(Formats, NamesBesideThePictureAndInAnotherDirectory) {
  struct TCase {
    std::string source;
    TFormatId format;
    std::string beside;
    std::string inOut;  // with the output directory "out"
  };
  const TCase cases[] = {
      {"pics/castle.bmp", TFormatId::Mlt, "pics/castle.mlt", "out" + S + "castle.mlt"},
      {"pics/castle.bmp", TFormatId::Raw, "pics/castle.raw", "out" + S + "castle.raw"},
      {"pics/castle.bmp", TFormatId::Bmp, "pics/castle_mlt.bmp", "out" + S + "castle_mlt.bmp"},
      {"C:\\p\\a.b.PNG", TFormatId::ZxMlt, "C:\\p\\a.b_zx.mlt", "out" + S + "a.b_zx.mlt"},
      {"C:castle", TFormatId::TimexScr, "C:castle_timex.scr", "out" + S + "castle_timex.scr"},
      {"castle.bmp", TFormatId::Tap, "castle.tap", "out" + S + "castle.tap"},
      // "." and ".." are directories, also in front of an extension: only the
      // name (here empty) goes into the output directory.
      {"..", TFormatId::Mlt, ".." + S + ".mlt", "out" + S + ".mlt"},
      {"..\\..bmp", TFormatId::Bmp, "..\\." + S + "_mlt.bmp", "out" + S + "_mlt.bmp"},
      {"pics/...bmp", TFormatId::Raw, "pics/...raw", "out" + S + "...raw"},
      {"\\:x.bmp", TFormatId::Raw, "\\:x.raw", "out" + S + "x.raw"},
  };
  for (const TCase& c : cases) {
    const TFormat& format = FormatOf(c.format);
    EXPECT_EQ(OutputFor(c.source, format), c.beside) << c.source;
    EXPECT_EQ(OutputFor(c.source, format, "out"), c.inOut) << c.source;
    EXPECT_EQ(OutputFor(c.source, format, "out/"), "out/" + c.inOut.substr(4)) << c.source;
  }
}

TEST(Formats, TheTableByIdByNameAndTheWindowsThree) {
  for (const TFormat& format : Formats()) {
    EXPECT_EQ(&FormatOf(format.id), &format) << format.name;
    EXPECT_EQ(FindFormat(format.name), &format);
  }
  EXPECT_EQ(FindFormat("gif"), nullptr);
  EXPECT_EQ(FindFormat(""), nullptr);
  EXPECT_EQ(DefaultFormats(),
            (std::vector<const TFormat*>{&FormatOf(TFormatId::Mlt), &FormatOf(TFormatId::Raw),
                                         &FormatOf(TFormatId::Bmp)}));
  EXPECT_EQ(FormatNames(), "mlt, raw, bmp, zx-mlt, timex-scr, tap, scr, z80, sna, img");
}

TEST(PictureName, TheLastComponentUpToItsLastDot) {
  const std::pair<std::string, std::string> cases[] = {
      {"castle.bmp", "castle"},        {"pics/a.long.name.bmp", "a.long.name"},
      {"C:\\p\\castle.BMP", "castle"}, {"C:castle.bmp", "castle"},
      {"dir/noext", "noext"},          {"dir/", ""},
  };
  for (const auto& [source, name] : cases) EXPECT_EQ(PictureName(source), name) << source;
}

// A picture whose two gray levels per cell differ, so the MLT's bright bit and
// the TAP's name show in the bytes.
TBitmap Preview() {
  TBitmap preview(20, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 20; ++x) {
      const uint8_t level = uint8_t(((x + y) % 8) * 32 + 15);
      for (int c = 0; c < 3; ++c) preview.ScanLine(y)[3 * x + c] = level;
    }
  }
  return preview;
}

template <class Encode>
std::string Encoded(Encode encode) {
  TVectorSink sink;
  encode(sink);
  return std::string(sink.bytes.begin(), sink.bytes.end());
}

TEST(WriteOutput, EachFormatsEncoderBytesUnderItsName) {
  TTempDirectory dir;
  const TBitmap preview = Preview();
  TConvertSettings settings;
  settings.brightBit = true;
  const std::string source = dir / "castle.bmp";
  for (const TFormat& format : Formats()) {
    if (format.id != TFormatId::Scr && format.id != TFormatId::Img)
      WriteOutput(preview, settings, format, source);
  }
  ASSERT_TRUE(MakeDirectory(dir / "out"));
  WriteOutput(preview, settings, FormatOf(TFormatId::Mlt), source, dir / "out");

  const auto bytes = [&](const std::string& name) { return ReadBytes(dir / name); };
  EXPECT_EQ(bytes("castle.mlt"), Encoded([&](TByteSink& s) { EncodeMlt(preview, true, s); }));
  EXPECT_EQ(bytes("out/castle.mlt"), bytes("castle.mlt"));
  EXPECT_EQ(bytes("castle.raw"), Encoded([&](TByteSink& s) { EncodeRaw(preview, s); }));
  EXPECT_EQ(bytes("castle_mlt.bmp"), Encoded([&](TByteSink& s) { EncodeBmp(preview, s); }));
  EXPECT_EQ(bytes("castle_zx.mlt"), Encoded([&](TByteSink& s) { EncodeZxMlt(preview, true, s); }));
  EXPECT_EQ(bytes("castle_timex.scr"), Encoded([&](TByteSink& s) { EncodeTimexScr(preview, true, s); }));
  EXPECT_EQ(bytes("castle.tap"), Encoded([&](TByteSink& s) { EncodeTap(preview, true, "castle", s); }));
  EXPECT_EQ(DirectoryNames(dir.Path()),
            (std::vector<std::string>{"castle.mlt", "castle.raw", "castle.sna", "castle.tap", "castle.z80",
                                      "castle_mlt.bmp", "castle_timex.scr", "castle_zx.mlt", "out"}));
  // The snapshots of the 48K routine (no machine set), one size each.
  EXPECT_EQ(bytes("castle.sna").size(), 49179u);
  EXPECT_EQ(bytes("castle.z80").size(), 86u + 3 * (3 + 16384));
}

// A conversion with its cells: the files read the cells, and those a
// conversion cannot fill are refused, leaving nothing behind.
TEST(WriteOutput, AConversionsCellsAndWhatTheyCannotFill) {
  TTempDirectory dir;
  const std::string source = dir / "castle.bmp";
  TBitmap picture(256, 192);
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 256; ++x) {
      uint8_t* p = picture.ScanLine(y) + 3 * x;
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x ^ y);
    }
  }
  TConvertSettings settings;
  settings.palette = TPaletteKind::Spectrum;
  settings.conversion = TConversion::BestPair;
  settings.cellHeight = 8;
  const TConvertResult converted = ConvertPicture(picture, settings);
  ASSERT_TRUE(converted.hasScreen);
  for (TFormatId id : {TFormatId::Mlt, TFormatId::Bmp, TFormatId::ZxMlt, TFormatId::Scr, TFormatId::Tap}) {
    WriteOutput(converted, settings, FormatOf(id), source);
  }
  const TZxScreen zx = MakeZxScreen(converted.screen, false);
  const auto bytes = [&](const std::string& name) { return ReadBytes(dir / name); };
  EXPECT_EQ(bytes("castle.mlt"), Encoded([&](TByteSink& s) { EncodeMlt(converted.screen, false, s); }));
  EXPECT_EQ(bytes("castle_mlt.bmp"), Encoded([&](TByteSink& s) { EncodeBmp(converted.preview, s); }));
  EXPECT_EQ(bytes("castle_zx.mlt"), Encoded([&](TByteSink& s) { EncodeZxMlt(zx, s); }));
  EXPECT_EQ(bytes("castle.scr"), Encoded([&](TByteSink& s) { EncodeScr(zx, s); }));
  EXPECT_EQ(bytes("castle.tap"),
            Encoded([&](TByteSink& s) { EncodeTap(zx, TTapeKind::kStandard, "castle", s); }));

  TTempDirectory other;
  const std::string gray = other / "gray.bmp";
  const struct {
    TFormatId format;
    TPaletteKind palette;
    std::string error;
  } refused[] = {
      {TFormatId::Scr, TPaletteKind::Gray, "A standard screen needs cells of 8 x 8 pixels"},
      {TFormatId::Raw, TPaletteKind::Spectrum, "A RAW file holds gray pictures only"},
  };
  for (const auto& r : refused) {
    TConvertSettings s;
    s.palette = r.palette;
    s.conversion = TConversion::BestPair;
    s.cellHeight = 2;
    try {
      WriteOutput(ConvertPicture(picture, s), s, FormatOf(r.format), gray);
      ADD_FAILURE() << r.error;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), r.error);
    }
  }
  EXPECT_TRUE(DirectoryNames(other.Path()).empty());
}

TEST(WriteOutput, ATargetThatCannotBeReplacedKeepsItsBytesAndSaysWhy) {
  TTempDirectory dir;
  ASSERT_TRUE(MakeDirectory(dir / "castle_mlt.bmp"));
  const std::string source = dir / "castle.bmp";
  try {
    WriteOutput(Preview(), {}, FormatOf(TFormatId::Bmp), source);
    ADD_FAILURE() << "a directory was replaced";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Cannot create file " + std::string(dir / "castle_mlt.bmp"));
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "castle_mlt.bmp"));
  EXPECT_EQ(DirectoryNames(dir.Path()), std::vector<std::string>{"castle_mlt.bmp"});
}

// On a pool the files of a big conversion of 4 MiB and more are filled in
// place by several threads, the rest written whole: every byte and every
// refusal as WriteOutput's one by one, over earlier files as into an empty
// directory, and a file that fails keeps no other from being written.
TEST(WriteOutputs, OnAPoolTheBytesAndFailuresOfWriteOutput) {
  TTempDirectory dir;
  TWorkerPool pool(4);
  TConvertSettings gray;
  gray.brightBit = true;
  TConvertSettings spectrum;
  spectrum.palette = TPaletteKind::Spectrum;
  spectrum.conversion = TConversion::BestPair;
  spectrum.cellHeight = 8;
  const struct {
    const char* name;
    TBitmap picture;  // gray: RAW 4.3 MB and BMP 13 MB in place; spectrum: BMP 4.3 MB
    TConvertSettings settings;
    TFormatId blocked;  // a directory in its file's place
    std::vector<std::pair<TFormatId, std::string>> refused;
  } cases[] = {
      {"gray",
       NoisePicture(2400, 1800, 3),
       gray,
       TFormatId::Mlt,
       {{TFormatId::Scr, "A standard screen needs cells of 8 x 8 pixels"}}},
      {"spectrum",
       NoisePicture(1200, 1200, 4),
       spectrum,
       TFormatId::Tap,
       {{TFormatId::Raw, "A RAW file holds gray pictures only"}}},
  };
  std::vector<const TFormat*> formats;
  for (const TFormat& format : Formats()) formats.push_back(&format);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TConvertResult converted = ConvertPicture(c.picture, c.settings);
    const std::string one = dir / (std::string(c.name) + "-one"),
                      onPool = dir / (std::string(c.name) + "-pool");
    const std::string blocked = OutputFor(dir / "castle.bmp", FormatOf(c.blocked), onPool);
    for (const std::string& out : {one, onPool}) {
      ASSERT_TRUE(MakeDirectory(out));
      ASSERT_TRUE(MakeDirectory(OutputFor(dir / "castle.bmp", FormatOf(c.blocked), out)));
    }
    std::vector<std::string> expected;
    for (const TFormat* format : formats) {
      try {
        WriteOutput(converted, c.settings, *format, dir / "castle.bmp", one);
        expected.emplace_back();
      } catch (const Exception& e) {
        std::string message = e.Message();  // told of the other directory
        if (const size_t at = message.find(one); at != std::string::npos)
          message.replace(at, one.size(), onPool);
        expected.push_back(message);
      }
    }
    // Files of another picture first: the pool's files replace them (each
    // big one's writing started piece by piece, each renamed by a worker).
    const TConvertResult earlier = ConvertPicture(NoisePicture(c.picture.Width(), 640, 9), c.settings);
    (void)WriteOutputs(earlier, c.settings, formats, dir / "castle.bmp", onPool, &pool);
    const std::vector<std::string> failures =
        WriteOutputs(converted, c.settings, formats, dir / "castle.bmp", onPool, &pool);
    EXPECT_EQ(failures, expected);
    EXPECT_EQ(failures[size_t(c.blocked)], "Cannot create file " + blocked);
    for (const auto& [id, error] : c.refused) EXPECT_EQ(failures[size_t(id)], error);
    EXPECT_EQ(DirectoryNames(onPool), DirectoryNames(one));
    for (const std::string& name : DirectoryNames(one)) {
      if (onPool + S + name != blocked) {
        EXPECT_TRUE(ReadBytes(onPool + S + name) == ReadBytes(one + S + name)) << name;
      }
    }
  }
}

// A file made in pieces says where each piece's bytes go: every byte a
// piece's encodeRows writes lies in its rowsBytes, and the pieces' ranges
// share no byte and cover the whole file (a ragged edge, BMP row padding).
TEST(Formats, APiecesBytesAreWhereItsRowsGo) {
  TBitmap preview(61, 9, TPixelFormat::pf8bit);
  for (int y = 0; y < preview.Height(); ++y) {
    for (int x = 0; x < preview.Width(); ++x) preview.ScanLine(y)[x] = uint8_t((x * 7 + y * 31) % 5 * 60);
  }
  const TConvertSettings settings;
  const std::vector<std::pair<int, int>> pieces = {{0, 3}, {3, 4}, {4, 9}};
  for (const TFormat& format : Formats()) {
    if (format.encodeRows == nullptr) continue;
    SCOPED_TRACE(format.name);
    const uint64_t size = format.piecesSize(preview, nullptr, settings);
    ASSERT_GT(size, 0u);
    std::vector<int> owners(size_t(size), 0);  // how many pieces' ranges hold each byte
    for (const auto& [first, last] : pieces) {
      SCOPED_TRACE(first);
      const TRowsBytes ranges = format.rowsBytes(preview, first, last);
      std::vector<bool> inRanges(size_t(size), false);
      for (const TByteRange& range : ranges) {
        ASSERT_LE(range.from, range.to);
        ASSERT_LE(range.to, size);
        for (uint64_t i = range.from; i < range.to; ++i) {
          inRanges[size_t(i)] = true;
          ++owners[size_t(i)];
        }
      }
      // A byte is written where it is not what either background had.
      std::vector<uint8_t> zeros(size_t(size), 0x00), ones(size_t(size), 0xff);
      format.encodeRows(preview, settings, first, last, zeros.data());
      format.encodeRows(preview, settings, first, last, ones.data());
      for (size_t i = 0; i < size; ++i) {
        const bool written = zeros[i] != 0x00 || ones[i] != 0xff;
        ASSERT_TRUE(!written || inRanges[i]) << "byte " << i;
      }
    }
    for (size_t i = 0; i < size; ++i) ASSERT_EQ(owners[i], 1) << "byte " << i;
  }
}

}  // namespace
