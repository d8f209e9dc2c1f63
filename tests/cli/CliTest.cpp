// dapplework-cli run as a user runs it, in a directory of its own: the files it
// writes against the core's encoders, PNG against BMP, --jobs 1 against
// --jobs 8, the failures and their messages, collisions, usage errors, the
// progress line on a terminal and the memory gate.
#include "cli/JobList.h"
#include "cli/Runner.h"
#include "convert/Kernels.h"
#include "export/Encoders.h"
#include "picture/BmpWrite.h"
#include "picture/PictureRead.h"
#include "pipeline/Settings.h"
#include "platform/Exception.h"
#include "support/TempDirectory.h"
#if VELMORA_HAVE_PNG
#include "support/PngWrite.h"
#endif
#include "platform/DirectorySearch.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kCli = VELMORA_CLI;

TRunResult Cli(std::vector<std::string> arguments, const std::string& directory, bool asOtherUser = false) {
  arguments.insert(arguments.begin(), kCli);
  return RunProgram(arguments, directory, false, asOtherUser);
}

// A colourful picture whose two conversions differ.
TBitmap Picture(int width, int height, unsigned seed) {
  TBitmap picture(width, height);
  for (int y = 0; y < height; ++y) {
    uint8_t* p = picture.ScanLine(y);
    for (int i = 0; i < 3 * width; ++i) {
      seed = seed * 1103515245u + 12345u;
      p[i] = uint8_t(((seed >> 16) & 63) + (i * 3 + y * 5) % 190);
    }
  }
  return picture;
}

// The conversion by the reference stages, one after the other, with the value
// labels' offsets: what the command line's one pass must give.
TBitmap Reference(const TBitmap& source, int brightness, int contrast, TConversion conversion) {
  TBitmap gray(source.Width(), source.Height());
  ApplyGrayscale(source, gray, brightness + kOffsetRange, contrast + kOffsetRange);
  TBitmap preview(source.Width(), source.Height());
  (conversion == TConversion::MeanSplit ? ApplyMeanSplit : ApplyDominant)(gray, preview);
  return preview;
}

// A build without PNG support gets a BMP under the PNG's name: the loader goes
// by the first bytes, so the runs below still have their pictures.
void WritePng(const std::string& path, const TBitmap& picture) {
#if VELMORA_HAVE_PNG
  const std::vector<uint8_t> png = PngOf(picture);
  WriteBytes(path, std::string(png.begin(), png.end()));
#else
  picture.SaveToFile(path);
#endif
}

// path with "/" written as the system's separator, as the program joins the
// names it finds in a directory and those of its outputs.
std::string Native(std::string path) {
  std::replace(path.begin(), path.end(), '/', kPathSeparator);
  return path;
}

template <class Encode>
std::string Encoded(Encode encode) {
  TVectorSink sink;
  encode(sink);
  return std::string(sink.bytes.begin(), sink.bytes.end());
}

// Every regular file under directory by its relative path, with its bytes.
std::map<std::string, std::string> Files(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    if (entry.is_regular_file()) {
      files[std::filesystem::relative(entry.path(), directory).string()] = ReadBytes(entry.path().string());
    }
  }
  return files;
}

class CliRun : public ::testing::Test {
 protected:
  TTempDirectory dir;
};

TEST_F(CliRun, WritesTheEncodersBytesBesideEachPictureWithTheWindowsNames) {
  const TBitmap castle = Picture(67, 13, 1);
  castle.SaveToFile(dir / "castle.bmp");
  const TRunResult run =
      Cli({"--brightness", "-40", "--contrast", "90", "--bright", "castle.bmp"}, dir.Path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");  // not a terminal: no progress
  EXPECT_EQ(run.out, "");
  TBitmap preview;
  preview = Reference(castle, -40, 90, TConversion::MeanSplit);
  EXPECT_EQ(ReadBytes(dir / "castle.mlt"), Encoded([&](TByteSink& s) { EncodeMlt(preview, true, s); }));
  EXPECT_EQ(ReadBytes(dir / "castle.raw"), Encoded([&](TByteSink& s) { EncodeRaw(preview, s); }));
  EXPECT_EQ(ReadBytes(dir / "castle_mlt.bmp"), Encoded([&](TByteSink& s) { EncodeBmp(preview, s); }));
  EXPECT_EQ(DirectoryNames(dir.Path()),
            (std::vector<std::string>{"castle.bmp", "castle.mlt", "castle.raw", "castle_mlt.bmp"}));

  // The other method and one format, into a directory that is made.
  const TRunResult dominant =
      Cli({"--method", "dominant", "--format", "raw", "-o", "out/x", "castle.bmp"}, dir.Path());
  EXPECT_EQ(dominant.status, 0) << dominant.err;
  preview = Reference(castle, 0, 0, TConversion::Dominant);
  EXPECT_EQ(ReadBytes(dir / "out/x/castle.raw"), Encoded([&](TByteSink& s) { EncodeRaw(preview, s); }));
  EXPECT_EQ(DirectoryNames(dir / "out/x"), std::vector<std::string>{"castle.raw"});
}

// The Spectrum-ready files: the encoders' bytes under their names, and the
// tape's blocks named after the picture (its last path component, up to the
// last dot).
TEST_F(CliRun, WritesTheSpectrumFilesNamedAfterThePicture) {
  const TBitmap castle = Picture(300, 200, 2);
  castle.SaveToFile(dir / "castle.bmp");
  ASSERT_TRUE(MakeDirectory(dir / "pics"));
  const TBitmap small = Picture(100, 50, 3);
  small.SaveToFile(dir / "pics/a.long.name.bmp");
  const TRunResult run = Cli({"--format", "zx-mlt,timex-scr,tap", "--bright", "--method", "dominant",
                              "castle.bmp", "pics/a.long.name.bmp"},
                             dir.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(
      DirectoryNames(dir.Path()),
      (std::vector<std::string>{"castle.bmp", "castle.tap", "castle_timex.scr", "castle_zx.mlt", "pics"}));
  TBitmap preview;
  preview = Reference(castle, 0, 0, TConversion::Dominant);
  EXPECT_EQ(ReadBytes(dir / "castle_zx.mlt"), Encoded([&](TByteSink& s) { EncodeZxMlt(preview, true, s); }));
  EXPECT_EQ(ReadBytes(dir / "castle_timex.scr"),
            Encoded([&](TByteSink& s) { EncodeTimexScr(preview, true, s); }));
  EXPECT_EQ(ReadBytes(dir / "castle.tap"),
            Encoded([&](TByteSink& s) { EncodeTap(preview, true, "castle", s); }));

  preview = Reference(small, 0, 0, TConversion::Dominant);
  const std::string tape = ReadBytes(dir / "pics/a.long.name.tap");
  EXPECT_EQ(tape, Encoded([&](TByteSink& s) { EncodeTap(preview, true, "a.long.name", s); }));
  EXPECT_EQ(tape.substr(4, 10), "a.long.nam");  // the first header's name field
  EXPECT_EQ(ReadBytes(dir / "pics/a.long.name_zx.mlt").size(), 12288u);
}

// A folder's JPEG files are converted as the loader reads them; a broken one
// is named with the reader's message.
TEST_F(CliRun, FolderSearchTakesJpgAndJpegInAnyCase) {
  ASSERT_TRUE(MakeDirectory(dir / "photos"));
  const std::string sample = std::string(VELMORA_SOURCE_DIR) + "/examples/tiny.bmp";
  WriteBytes(dir / "photos/a.bmp", ReadBytes(sample));
  const std::string jpeg = "\xFF\xD8\xFF\xC8\x00\x04" + std::string(100, '\0');  // no JPEG marker
  WriteBytes(dir / "photos/b.JPG", jpeg);
  WriteBytes(dir / "photos/c.jpeg", jpeg);
  WriteBytes(dir / "photos/d.jpe", jpeg);                                      // not searched
  const TRunResult run = Cli({"-j", "1", "-o", "out", "photos"}, dir.Path());  // one job: lines in order
  EXPECT_EQ(run.status, 1);
#if VELMORA_HAVE_JPEG
  const std::string message = "Bitmap image is not valid";
#else
  const std::string message = "JPEG pictures are not supported by this build";
#endif
  const std::string sep(1, kPathSeparator);
  EXPECT_EQ(run.err, "photos" + sep + "b.JPG: " + message + "\nphotos" + sep + "c.jpeg: " + message + "\n");
  EXPECT_EQ(Files(dir / "out").size(), 3u);
}

TEST_F(CliRun, SamePictureAsBmpAndAsPngGivesTheSameFiles) {
#if !VELMORA_HAVE_PNG
  WriteBytes(dir / "a.png", "\x89PNG\r\n\x1a\n and the rest of a PNG file");
  const TRunResult refused = Cli({"a.png"}, dir.Path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "a.png: PNG pictures are not supported by this build\n");
  GTEST_SKIP() << "built without PNG support";
#endif
  ASSERT_TRUE(MakeDirectory(dir / "bmp"));
  ASSERT_TRUE(MakeDirectory(dir / "png"));
  for (const std::string name : {"landscape", "portrait", "testcard", "tiny"}) {
    const std::string sample = std::string(VELMORA_SOURCE_DIR) + "/examples/" + name + ".bmp";
    WriteBytes(dir / ("bmp/" + name + ".bmp"), ReadBytes(sample));
    WritePng(dir / ("png/" + name + ".PNG"), LoadPicture(sample));
  }
  for (const std::string method : {"mean-split", "dominant"}) {
    const TRunResult bmp =
        Cli({"--contrast", "60", "--method", method, "-o", "from-bmp-" + method, "bmp"}, dir.Path());
    const TRunResult png =
        Cli({"--contrast", "60", "--method", method, "-o", "from-png-" + method, "png"}, dir.Path());
    ASSERT_EQ(bmp.status, 0) << bmp.err;
    ASSERT_EQ(png.status, 0) << png.err;
    const std::map<std::string, std::string> fromBmp = Files(dir / ("from-bmp-" + method));
    EXPECT_EQ(fromBmp.size(), 12u);
    EXPECT_TRUE(fromBmp == Files(dir / ("from-png-" + method))) << method;
  }
}

// A folder of pictures of several sizes and both formats, with the outputs of
// an earlier run among them (converted too, as the window lists them): every
// job count gives the same files, each picture converted as it was when the
// run began.
TEST_F(CliRun, OneJobAndEightJobsWriteTheSameFiles) {
  std::vector<std::string> names;
  for (int i = 0; i < 24; ++i) {
    const TBitmap picture = Picture(8 + (i * 37) % 300, 1 + (i * 11) % 90, unsigned(i));
    const std::string name = "pic" + std::to_string(i);
    for (const char* run : {"one", "eight"}) {
      std::filesystem::create_directories(dir / run);
      if (i % 3 == 0) {
        WritePng(dir / (std::string(run) + "/" + name + ".png"), picture);
      } else {
        picture.SaveToFile(dir / (std::string(run) + "/" + name + ".bmp"));
      }
    }
  }
  for (const char* run : {"one", "eight"}) {
    ASSERT_EQ(Cli({"--brightness", "100", "--format", "bmp", std::string(run)}, dir.Path()).status, 0);
  }
  const std::string before = ReadBytes(dir / "one/pic1_mlt.bmp");
  const TRunResult one = Cli({"-j", "1", "--contrast", "-70", "--bright", "one"}, dir.Path());
  const TRunResult eight = Cli({"-j", "8", "--contrast", "-70", "--bright", "eight"}, dir.Path());
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(eight.status, 0) << eight.err;
  const std::map<std::string, std::string> a = Files(dir / "one");
  const std::map<std::string, std::string> b = Files(dir / "eight");
  EXPECT_EQ(a.size(), 24u + 24 * 3 + 24 * 3);  // pictures, their outputs, the earlier outputs' outputs
  EXPECT_TRUE(a == b);
  // pic1_mlt.bmp was read before this run replaced it.
  TBitmap preview;
  preview = Reference(LoadPicture(dir / "one/pic1_mlt.bmp"), 0, -70, TConversion::MeanSplit);
  TBitmap earlier;
  earlier.LoadFromBytes(reinterpret_cast<const uint8_t*>(before.data()), before.size());
  TBitmap expected;
  expected = Reference(earlier, 0, -70, TConversion::MeanSplit);
  EXPECT_EQ(ReadBytes(dir / "one/pic1_mlt_mlt.bmp"), Encoded([&](TByteSink& s) { EncodeBmp(expected, s); }));
}

// A worker reuses its images for the next picture of the same or a smaller
// size, and lets them go for a larger one: in every order, each picture's
// files are those of the picture alone (the W mod 8 edge white too), for
// both conversions and for one worker (on all cores) or three.
TEST_F(CliRun, AWorkerReusingItsImagesWritesEachPictureAsAlone) {
  struct TSize {
    int width, height;
  };
  const TSize sizes[] = {{45, 7}, {45, 7}, {17, 3}, {45, 7}, {9, 1}, {70, 12}, {16, 2}, {70, 12}};
  std::filesystem::create_directories(dir / "in");
  std::vector<TBitmap> pictures;
  for (size_t i = 0; i < std::size(sizes); ++i) {
    pictures.push_back(Picture(sizes[i].width, sizes[i].height, unsigned(40 + i)));
    pictures.back().SaveToFile(dir / ("in/p" + std::to_string(i) + ".bmp"));
  }
  for (const char* jobs : {"1", "3"}) {
    for (TConversion conversion : {TConversion::MeanSplit, TConversion::Dominant}) {
      const std::string out = dir / ("out" + std::string(jobs));
      const char* method = conversion == TConversion::MeanSplit ? "mean-split" : "dominant";
      const TRunResult run =
          Cli({"-q", "-j", jobs, "--method", method, "--contrast", "35", "--format", "bmp", "-o", out, "in"},
              dir.Path());
      ASSERT_EQ(run.status, 0) << run.err;
      for (size_t i = 0; i < pictures.size(); ++i) {
        const TBitmap expected = Reference(pictures[i], 0, 35, conversion);
        EXPECT_EQ(ReadBytes(out + "/p" + std::to_string(i) + "_mlt.bmp"),
                  Encoded([&](TByteSink& sink) { EncodeBmp(expected, sink); }))
            << jobs << " jobs, " << method << ", picture " << i;
      }
    }
  }
}

// A pattern that matched nothing reaches the program as it was typed: named
// as such, while the other pictures are converted.
TEST_F(CliRun, AWildcardThatMatchesNothingSaysSo) {
  Picture(16, 2, 1).SaveToFile(dir / "a.bmp");
  const TRunResult run = Cli({"*.gif", "a.bmp", "sub/p?.png"}, dir.Path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "*.gif: No file matches *.gif\nsub/p?.png: No file matches sub/p?.png\n");
  EXPECT_TRUE(std::filesystem::exists(dir / "a.mlt"));
}

TEST_F(CliRun, ABadFileAmongGoodOnesFailsAloneWithItsMessage) {
  Picture(16, 2, 1).SaveToFile(dir / "a.bmp");
  Picture(16, 2, 2).SaveToFile(dir / "c.bmp");
  WriteBytes(dir / "b.bmp", "BM" + std::string(60, 'x'));
  const std::string full = ReadBytes(dir / "c.bmp");
  WriteBytes(dir / "d.bmp", full.substr(0, full.size() - 10));
  WritePng(dir / "e.png", Picture(30, 20, 3));
  const std::string png = ReadBytes(dir / "e.png");
  WriteBytes(dir / "e.png", png.substr(0, png.size() / 2));
  const TRunResult run = Cli({"-j", "1", ".", "missing.bmp"}, dir.Path());  // one job: messages in order
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, Native("./b.bmp: Bitmap image is not valid\n"
                            "./d.bmp: Stream read error\n"
                            "./e.png: Stream read error\n") +
                         "missing.bmp: Cannot open file missing.bmp\n");
  EXPECT_EQ(DirectoryNames(dir.Path()),
            (std::vector<std::string>{"a.bmp", "a.mlt", "a.raw", "a_mlt.bmp", "b.bmp", "c.bmp", "c.mlt",
                                      "c.raw", "c_mlt.bmp", "d.bmp", "e.png"}));
}

#ifdef _WIN32
TEST_F(CliRun, OutputsThatCannotBeWrittenFailAndKeepTheEarlierFile) {
  Picture(16, 2, 1).SaveToFile(dir / "a.bmp");
  Picture(16, 2, 2).SaveToFile(dir / "b.bmp");
  Picture(16, 2, 3).SaveToFile(dir / "c.bmp");
  WriteBytes(dir / "a.raw", "earlier raw");
  ASSERT_TRUE(SetAttributes(dir / "a.raw", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(MakeDirectory(dir / "b_mlt.bmp"));
  WriteBytes(dir / "c.mlt", "earlier mlt");
  TRunResult run;
  {
    TLockedFile lock(dir / "c.mlt");  // held by another program
    run = Cli({"-j", "1", "a.bmp", "b.bmp", "c.bmp"}, dir.Path());
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "a.bmp: Cannot create file a.raw\nb.bmp: Cannot create file b_mlt.bmp\n"
            "c.bmp: Cannot create file c.mlt\n");
  EXPECT_EQ(ReadBytes(dir / "a.raw"), "earlier raw");
  EXPECT_EQ(ReadBytes(dir / "c.mlt"), "earlier mlt");
  EXPECT_TRUE(IsFile(dir / "a.mlt"));
  EXPECT_TRUE(IsFile(dir / "b.raw"));
  EXPECT_TRUE(IsFile(dir / "c.raw"));

  // An output directory on a drive that is not there: every file says so.
  const std::string drive = UnusedDrive();
  run = Cli({"--format", "mlt", "-o", drive + "\\out", "a.bmp"}, dir.Path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "a.bmp: Cannot create file " + drive + "\\out\\a.mlt\n");
}
#else
TEST_F(CliRun, OutputsThatCannotBeWrittenFailAndKeepTheEarlierFile) {
  Picture(16, 2, 1).SaveToFile(dir / "a.bmp");
  Picture(16, 2, 2).SaveToFile(dir / "b.bmp");
  WriteBytes(dir / "a.raw", "earlier raw");
  ::chmod((dir / "a.raw").c_str(), 0444);
  ::chmod(dir.Path().c_str(), 0777);  // writable for the ordinary user below
  ASSERT_EQ(::mkdir((dir / "b_mlt.bmp").c_str(), 0755), 0);
  TRunResult run;
  {
    TAsOrdinaryUser user;  // root could replace the read-only file
    run = Cli({"-j", "1", "a.bmp", "b.bmp"}, dir.Path(), true);
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "a.bmp: Cannot create file a.raw\nb.bmp: Cannot create file b_mlt.bmp\n");
  EXPECT_EQ(ReadBytes(dir / "a.raw"), "earlier raw");
  EXPECT_TRUE(IsFile(dir / "a.mlt"));
  EXPECT_TRUE(IsFile(dir / "b.raw"));

  // An output directory that cannot be written: every file says so, nothing is left.
  ASSERT_EQ(::mkdir((dir / "locked").c_str(), 0555), 0);
  {
    TAsOrdinaryUser user;
    run = Cli({"--format", "mlt", "-o", "locked", "a.bmp"}, dir.Path(), true);
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "a.bmp: Cannot create file locked/a.mlt\n");
  EXPECT_TRUE(DirectoryNames(dir / "locked").empty());
}
#endif

TEST_F(CliRun, CollisionsAreRefusedBeforeAnythingIsWritten) {
  for (const char* sub : {"p", "q"}) std::filesystem::create_directories(dir / sub);
  Picture(16, 2, 1).SaveToFile(dir / "p/a.bmp");
  WritePng(dir / "p/a.png", Picture(16, 2, 2));
  Picture(16, 2, 3).SaveToFile(dir / "q/b.bmp");
  Picture(16, 2, 4).SaveToFile(dir / "q/c.bmp");
  std::filesystem::create_directories(dir / "r");
  Picture(16, 2, 5).SaveToFile(dir / "r/c.BMP");
  const auto before = Files(dir.Path());

  TRunResult run = Cli({"q", "p"}, dir.Path());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, Native("dapplework-cli: p/a.bmp and p/a.png would both write p/a.mlt\n"
                            "dapplework-cli: p/a.bmp and p/a.png would both write p/a.raw\n"
                            "dapplework-cli: p/a.bmp and p/a.png would both write p/a_mlt.bmp\n"
                            "dapplework-cli: nothing was written\n"));

  run = Cli({"--format", "raw", "-o", "out", "q", "r"}, dir.Path());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, Native("dapplework-cli: q/c.bmp and r/c.BMP would both write out/c.raw\n"
                            "dapplework-cli: nothing was written\n"));
  EXPECT_TRUE(Files(dir.Path()) == before);

  // The same picture named twice, by its folder and by itself, is no collision.
  run = Cli({"q", "./q/b.bmp", "q/../q/c.bmp", "--format", "mlt"}, dir.Path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(DirectoryNames(dir / "q"), (std::vector<std::string>{"b.bmp", "b.mlt", "c.bmp", "c.mlt"}));
}

TEST_F(CliRun, UsageErrorsWriteNothingAndPrintTheUsage) {
  Picture(16, 2, 1).SaveToFile(dir / "a.bmp");
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{},
                                                    {"--nope", "a.bmp"},
                                                    {"--brightness", "300", "a.bmp"},
                                                    {"-j", "0", "a.bmp"},
                                                    {"--format", "gif", "a.bmp"},
                                                    {"--method", "x", "a.bmp"}}) {
    const TRunResult run = Cli(arguments, dir.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.starts_with("dapplework-cli: ")) << run.err;
    EXPECT_NE(run.err.find("Usage: dapplework-cli [OPTIONS] INPUT...\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(DirectoryNames(dir.Path()), std::vector<std::string>{"a.bmp"});

  const TRunResult help = Cli({"--help"}, dir.Path());
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--output-dir"), std::string::npos);
  const TRunResult version = Cli({"--version"}, dir.Path());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("dapplework-cli ") + VELMORA_VERSION + "\n");
}

// The progress line needs a terminal; on Windows the tests have no
// pseudo-terminal to give the program.
#ifndef _WIN32
TEST_F(CliRun, ProgressOnATerminalUnlessQuiet) {
  for (int i = 0; i < 3; ++i)
    Picture(16, 2, unsigned(i)).SaveToFile(dir / ("p" + std::to_string(i) + ".bmp"));
  WriteBytes(dir / "bad.bmp", "BM" + std::string(60, 'x'));
  const TRunResult shown = RunProgram({kCli, "-j", "1", "."}, dir.Path(), true);
  EXPECT_EQ(shown.status, 1);
  EXPECT_NE(shown.err.find("\r\x1b[K0/4  ./bad.bmp"), std::string::npos) << shown.err;
  EXPECT_NE(shown.err.find("./bad.bmp: Bitmap image is not valid"), std::string::npos) << shown.err;
  EXPECT_NE(shown.err.find("\r\x1b[K4/4  ./p2.bmp  "), std::string::npos) << shown.err;
  EXPECT_NE(shown.err.find(" pictures/s"), std::string::npos) << shown.err;

  const TRunResult quiet = RunProgram({kCli, "-q", "."}, dir.Path(), true);
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.err, "./bad.bmp: Bitmap image is not valid\r\n");
}
#endif

// A run killed part-way: every file is either whole or as it was before.
TEST_F(CliRun, AKilledRunLeavesEveryFileWholeOrAsItWas) {
  std::filesystem::create_directories(dir / "pictures");
  for (int i = 0; i < 60; ++i) {
    const std::string name = dir / ("pictures/p" + std::to_string(i));
    Picture(256, 192, unsigned(i)).SaveToFile(name + ".bmp");
    WriteBytes(name + ".mlt", "earlier");
  }
  ASSERT_EQ(Cli({"-o", "expected", "pictures"}, dir.Path()).status, 0);
  const std::map<std::string, std::string> expected = Files(dir / "expected");
#ifdef _WIN32
  TStartedProgram program({kCli, "-j", "2", "pictures"}, dir.Path(), GetStdHandle(STD_OUTPUT_HANDLE),
                          GetStdHandle(STD_ERROR_HANDLE));
#else
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::chdir(dir.Path().c_str());
    ::execl(kCli.c_str(), kCli.c_str(), "-j", "2", "pictures", static_cast<char*>(nullptr));
    ::_exit(127);
  }
#endif
  // Killed once the first files are there (or after 10 s, on a slow machine).
  for (int i = 0; i < 1000 && !IsFile(dir / "pictures/p0.raw") && !IsFile(dir / "pictures/p1.raw"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
#ifdef _WIN32
  program.Kill();  // as a task manager ends a program
#else
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
#endif
  int whole = 0;
  for (const auto& [name, bytes] : Files(dir / "pictures")) {
    if (name.ends_with(".tmp") || (name.ends_with(".bmp") && !name.ends_with("_mlt.bmp"))) continue;
    if (bytes == "earlier") continue;
    EXPECT_EQ(bytes, expected.at(name)) << name;
    ++whole;
  }
  std::cout << whole << " files written before the kill\n";
}

// The gate in a real run: a picture that cannot fit alone fails with the
// core's message, the others are converted.
TEST_F(CliRun, APictureTooLargeForTheFreeMemoryFailsCleanly) {
  Picture(3000, 3000, 1).SaveToFile(dir / "big.bmp");
  Picture(64, 64, 2).SaveToFile(dir / "small.bmp");
  const std::vector<const TFormat*> formats{FindFormat("raw")};
  const TJobList list = MakeJobList({dir.Path()}, formats, "");
  ASSERT_EQ(list.jobs.size(), 2u);
  TOptions options;
  options.formats = formats;
  options.jobs = 2;
  // The big one's images take 54 MB (27 for the picture, 9 for each of the
  // three one-byte images); with the 64 MB kept to spare it needs 118.
  TMemoryGate gate([] { return uint64_t(90) << 20; });
  std::FILE* messages = std::tmpfile();
  TProgress progress(messages, false, list.jobs.size());
  EXPECT_EQ(RunJobs(list.jobs, options, gate, progress), 1u);
  std::rewind(messages);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, messages), nullptr);
  std::fclose(messages);
  EXPECT_EQ(std::string(line), dir / "big.bmp" + ": Not enough memory for a picture of 3000 x 3000 pixels\n");
  EXPECT_FALSE(IsFile(dir / "big.raw"));
  EXPECT_TRUE(IsFile(dir / "small.raw"));
}

// Options that do not go together: status 2, the conflict named, nothing
// written.
TEST_F(CliRun, ConflictingModesWriteNothing) {
  Picture(16, 8, 3).SaveToFile(dir / "castle.bmp");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--format", "scr", "castle.bmp"}, "--format scr needs --cell 8x8"},
      {{"--palette", "spectrum", "--method", "mean-split", "castle.bmp"},
       "--method mean-split does not work with --palette spectrum"},
      {{"--palette=spectrum", "--format=raw", "castle.bmp"}, "--format raw is gray only"},
  };
  for (const auto& [arguments, error] : cases) {
    const TRunResult run = Cli(arguments, dir.Path());
    EXPECT_EQ(run.status, 2) << error;
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "dapplework-cli: " + error);
  }
  EXPECT_EQ(DirectoryNames(dir.Path()), std::vector<std::string>{"castle.bmp"});
}

// The fit's geometry as the preview BMP shows it: a flat picture of the
// colour opposite the pad, its rectangle on the 256 x 192 screen, the pad
// around it (the filter's edge pixels left out).
TEST_F(CliRun, TheFitsGeometry) {
  struct TCase {
    int width, height;
    const char* fit;
    const char* pad;
    int x, y, w, h;  // where the picture lands
  };
  const TCase cases[] = {
      {512, 128, "contain", "white", 0, 64, 256, 64},  // wide: a band across the middle
      {512, 128, "contain", "black", 0, 64, 256, 64},
      {100, 400, "contain", "white", 104, 0, 48, 192},  // tall: a column in the middle
      {64, 64, "contain", "black", 32, 0, 192, 192},    // small and square: enlarged
      {64, 48, "contain", "white", 0, 0, 256, 192},     // small, the screen's aspect: all of it
      {512, 128, "cover", nullptr, 0, 0, 256, 192},
      {100, 400, "cover", nullptr, 0, 0, 256, 192},
  };
  for (const TCase& c : cases) {
    const bool blackPad = c.pad != nullptr && std::string(c.pad) == "black";
    TBitmap picture(c.width, c.height);
    for (int y = 0; y < c.height; ++y) std::fill_n(picture.ScanLine(y), 3 * c.width, blackPad ? 255 : 0);
    picture.SaveToFile(dir / "fit.bmp");
    std::vector<std::string> arguments = {"--fit", c.fit, "--format", "bmp", "fit.bmp"};
    if (c.pad != nullptr) arguments.insert(arguments.begin(), {"--pad", c.pad});
    const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height) + " " + c.fit;
    const TRunResult run = Cli(arguments, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const TBitmap shown = LoadPicture(dir / "fit_mlt.bmp");
    ASSERT_EQ(shown.Width(), 256) << what;
    ASSERT_EQ(shown.Height(), 192) << what;
    const int inside = blackPad ? 239 : 15;  // the levels of white and black
    const int outside = blackPad ? 15 : 239;
    for (int y = 0; y < 192; ++y) {
      for (int x = 0; x < 256; ++x) {
        const bool in = x >= c.x + 2 && x < c.x + c.w - 2 && y >= c.y + 2 && y < c.y + c.h - 2;
        const bool out = x < c.x - 2 || x >= c.x + c.w + 2 || y < c.y - 2 || y >= c.y + c.h + 2;
        if (!in && !out) continue;
        ASSERT_EQ(shown.ScanLine(y)[3 * x], in ? inside : outside) << what << " at " << x << "," << y;
      }
    }
  }
  // cover keeps the centre: of a 3:1 picture, its middle third.
  TBitmap wide(768, 192);
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 768; ++x) std::fill_n(wide.ScanLine(y) + 3 * x, 3, x >= 256 && x < 512 ? 0 : 255);
  }
  wide.SaveToFile(dir / "wide.bmp");
  ASSERT_EQ(Cli({"--fit", "cover", "--format", "bmp", "wide.bmp"}, dir.Path()).status, 0);
  const TBitmap centre = LoadPicture(dir / "wide_mlt.bmp");
  for (int y = 0; y < 192; ++y) {
    for (int x = 2; x < 254; ++x) ASSERT_EQ(centre.ScanLine(y)[3 * x], 15) << x << "," << y;
  }
}

// The Spectrum palette in the written files: the preview shows the palette's
// RGB, each cell from one half (no bright colour beside a normal one; black
// is in both), and the screen file shows the same colours with BRIGHT per
// cell; with --bright every cell is bright.
TEST_F(CliRun, TheColourHalfRuleInTheFiles) {
  // A busy picture with a white corner, which only bright cells show.
  TBitmap photo = Picture(256, 192, 11);
  for (int y = 0; y < 96; ++y) std::fill_n(photo.ScanLine(y) + 3 * 128, 3 * 128, 255);
  photo.SaveToFile(dir / "photo.bmp");
  for (const bool brightOnly : {false, true}) {
    std::vector<std::string> arguments = {"--palette", "spectrum", "--dither",   "diffusion", "--cell",
                                          "8x2",       "--format", "bmp,zx-mlt", "photo.bmp"};
    if (brightOnly) arguments.insert(arguments.begin(), "--bright");
    const TRunResult run = Cli(arguments, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const TBitmap shown = LoadPicture(dir / "photo_mlt.bmp");
    const std::string zx = ReadBytes(dir / "photo_zx.mlt");
    ASSERT_EQ(zx.size(), 12288u);
    int brightCells = 0;
    for (int cy = 0; cy < 96; ++cy) {
      for (int cx = 0; cx < 32; ++cx) {
        std::set<int> components;
        for (int y = 2 * cy; y < 2 * cy + 2; ++y) {
          for (int x = 8 * cx; x < 8 * cx + 8; ++x) {
            const uint8_t* p = shown.ScanLine(y) + 3 * x;
            components.insert({p[0], p[1], p[2]});
            // The screen file: ink for a set bit, in the display file's order.
            const size_t line = size_t(y / 64 * 2048 + y % 8 * 256 + y % 64 / 8 * 32);
            const uint8_t attribute = uint8_t(zx[6144 + 32 * size_t(y) + size_t(cx)]);
            const bool set = (uint8_t(zx[line + size_t(cx)]) >> (7 - x % 8)) & 1;
            const int colour = set ? attribute & 7 : (attribute >> 3) & 7;
            const int on = attribute & 0x40 ? 0xFF : 0xD7;
            ASSERT_EQ(p[0], colour & 1 ? on : 0) << x << "," << y;
            ASSERT_EQ(p[2], colour & 2 ? on : 0) << x << "," << y;
            ASSERT_EQ(p[1], colour & 4 ? on : 0) << x << "," << y;
          }
        }
        components.erase(0);
        ASSERT_LE(components.size(), 1u) << "cell " << cx << "," << cy << " mixes the halves";
        brightCells += components.count(0xFF) > 0;
      }
    }
    if (brightOnly) {
      for (size_t i = 6144; i < zx.size(); ++i) ASSERT_TRUE(uint8_t(zx[i]) & 0x40) << i;
    } else {
      EXPECT_GT(brightCells, 0);  // BRIGHT chosen per cell: both halves in use
      EXPECT_LT(brightCells, 32 * 96);
    }
  }
}

// The standard screen and its tape, as a user asks for them.
TEST_F(CliRun, TheStandardScreenAndItsTape) {
  Picture(640, 480, 5).SaveToFile(dir / "photo.bmp");
  const TRunResult run =
      Cli({"--fit", "contain", "--cell", "8x8", "--format", "scr,tap,mlt", "photo.bmp"}, dir.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string scr = ReadBytes(dir / "photo.scr");
  const std::string tap = ReadBytes(dir / "photo.tap");
  ASSERT_EQ(scr.size(), 6912u);
  // The tape: a program, then one block that is the screen file's bytes.
  ASSERT_GT(tap.size(), 6912u + 4);
  EXPECT_EQ(tap.substr(tap.size() - 6913, 6912), scr);
  EXPECT_EQ(ReadBytes(dir / "photo.mlt").size(), 2u * 32 * 192);
}

}  // namespace
