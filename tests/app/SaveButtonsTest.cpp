// The six save buttons through the real window: the program starts in a
// directory of pictures, the buttons are clicked as a user clicks them
// (through the widget back end's driver), and the files on disk are compared
// with the encoders' bytes for the preview the window shows.
#include "app/FileList.h"
#include "app/main.h"
#include "export/Encoders.h"
#include "picture/BmpWrite.h"
#include "platform/DirectorySearch.h"
#include "support/TempDirectory.h"
#include "widgets/Driver.h"
#include "widgets/ErrorBox.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs one widget back end for the whole test program, started and stopped by a global
// environment, while each test gets a window of its own. The SaveButtons fixture makes a temporary
// directory the current one, so relative names in the tests, the program's directory search and
// the saved files all meet there. Tests write their pictures first and then call Start, because
// the first picture found is loaded as the window comes up. Clicks then go through the form's real
// buttons, and the results are read back from disk, from the captured error boxes and from the
// form's own state.
int argc = 1;
char name[] = "gui_save_buttons";
char* argv[] = {name, nullptr};

// One application of the back end for the whole program; each test makes its own window.
class TBackEndEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { StartBackEnd(argc, argv); }
  void TearDown() override { StopBackEnd(); }
};
// GoogleTest takes ownership of the environment and deletes it, so this pointer must never be
// deleted. Registering in a namespace-scope initialiser gets it in place before the tests are run.
const auto* const backEndEnvironment = ::testing::AddGlobalTestEnvironment(new TBackEndEnvironment);

std::vector<uint8_t> Bytes(const std::string& path) {
  const std::string s = ReadBytes(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

template <class Encode>
std::vector<uint8_t> Encoded(Encode encode) {
  TVectorSink sink;
  encode(sink);
  return sink.bytes;
}

// A colourful picture whose two previews differ.
void WritePicture(const std::string& path, int width, int height, unsigned seed) {
  TBitmap picture(width, height);
  for (int y = 0; y < height; ++y) {
    uint8_t* p = picture.ScanLine(y);
    for (int i = 0; i < 3 * width; ++i) {
      // Unsigned arithmetic wraps by definition, so a seed gives the same picture on every
      // platform. From seed 1 the first step gives 1103527590.
      seed = seed * 1103515245u + 12345u;
      // The higher bits are taken because the low bits of such a generator repeat quickly. For
      // seed 1 the first byte is 1103527590 >> 16 = 16838, cut to 198.
      p[i] = uint8_t((seed >> 16) ^ (i * 5 + y * 3));
    }
  }
  picture.SaveToFile(path);
}

class SaveButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    startDir = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
  }
  // The application goes first, while the test's directory is still current. Form1 is a global and
  // would otherwise carry this test's pointer into the next one. The process leaves the directory
  // here because dir is destroyed only after TearDown, and Windows does not remove a directory
  // that is some process's current one.
  void TearDown() override {
    app.reset();
    Form1 = nullptr;
    std::filesystem::current_path(startDir);
  }
  // Starts the program in the test's directory, as it starts in the working one.
  void Start() {
    app = std::make_unique<TApplication>(argc, argv);
    Application->CreateForm(Form1);
    Form1->Show();
  }
  static void Click(TButton* button) { MouseClick(button); }
  // A reference to the live bitmap, valid only after Start. Tests that compare against an earlier
  // state copy it into a TBitmap first.
  static TBitmap& ZX() { return *Form1->ZX->Picture->Bitmap; }
  static TBitmap& ZX2() { return *Form1->ZX2->Picture->Bitmap; }
  std::vector<TButton*> AllSix() const {
    return {Form1->Button1, Form1->Button2, Form1->Button4, Form1->Button5, Form1->Save1, Form1->Save2};
  }

  TTempDirectory dir;
  std::filesystem::path startDir;
  std::unique_ptr<TApplication> app;
  // Gathers messages from all clicks of a test in order, so a test that checks in stages has to
  // call Clear between them.
  TErrorBoxCapture errors;
};

TEST_F(SaveButtons, BeforeAnyLoadNothingHappens) {
  Start();
  ASSERT_TRUE(ZX().Empty());
  for (TButton* button : AllSix()) Click(button);
  EXPECT_TRUE(DirectoryNames(".").empty());
  EXPECT_TRUE(errors.Texts().empty());
  EXPECT_EQ(CurrentFile, "");
}

// With the Spectrum's colours there is no gray RAW file to write: both RAW
// buttons are disabled (on the screen too), the other four still write.
TEST_F(SaveButtons, RawButtonsAreDisabledWhileTheBoxesShowTheSpectrumsColours) {
  WritePicture("a.bmp", 64, 32, 1);
  Start();
  ProcessEvents();
  for (TButton* button : AllSix()) EXPECT_TRUE(ShownEnabled(button));
  ShortCutKeyClick(Form1, 'K');
  EXPECT_FALSE(ShownEnabled(Form1->Button4));
  EXPECT_FALSE(ShownEnabled(Form1->Button5));
  for (TButton* button : AllSix()) Click(button);
  EXPECT_TRUE(errors.Texts().empty());
  EXPECT_FALSE(std::filesystem::exists("a.raw"));
  EXPECT_TRUE(std::filesystem::exists("a.mlt"));
  ShortCutKeyClick(Form1, 'G');
  EXPECT_TRUE(ShownEnabled(Form1->Button4));
  EXPECT_TRUE(ShownEnabled(Form1->Button5));
  // The same button that wrote nothing above now writes, which shows that the earlier absence of
  // a.raw came from the disabled state.
  Click(Form1->Button5);
  EXPECT_TRUE(std::filesystem::exists("a.raw"));
}

// A gigascreen's two screens and a ULAplus palette fit no MLT file: only the
// preview BMPs can be saved.
// Each save says at the caption's end which file it wrote, until the boxes
// show another conversion; a failed save says nothing.
TEST_F(SaveButtons, TheCaptionNamesTheFileASaveWroteUntilTheConversionChanges) {
  WritePicture("a.bmp", 64, 32, 1);
  Start();
  ProcessEvents();
  const std::string designed = "BMP > Velmora Dapplework Converter v1.00";
  EXPECT_EQ(Form1->Caption(), designed);
  const struct {
    // A pointer to a member of the form, not to a button: it is resolved against the current Form1
    // at each click.
    TButton* TForm1::*button;
    const char* file;
  } rows[] = {{&TForm1::Button1, "a.mlt"}, {&TForm1::Button5, "a.raw"}, {&TForm1::Save2, "a_mlt.bmp"}};
  for (const auto& row : rows) {
    Click(Form1->*row.button);
    EXPECT_EQ(Form1->Caption(), designed + " - wrote " + row.file);
  }
  EXPECT_EQ(ShownCaption(Form1), designed + " - wrote a_mlt.bmp");
  KeyClick(Form1->Bright, TKey::Right);
  EXPECT_EQ(Form1->Caption(), designed);
  // The loop has already saved a.mlt, and create_directory reports an error when a plain file
  // holds the name.
  std::filesystem::remove("a.mlt");
  std::filesystem::create_directory("a.mlt");  // a directory is not replaced
  Click(Form1->Button1);
  EXPECT_EQ(errors.Texts().size(), 1u);
  EXPECT_EQ(Form1->Caption(), designed);
}

TEST_F(SaveButtons, OnlyThePreviewsCanBeSavedOfAGigascreenOrAUlaPlusScreen) {
  WritePicture("a.bmp", 64, 32, 1);
  Start();
  ProcessEvents();
  for (TMenuItem* colours : {Form1->GigascreenColours, Form1->UlaPlusColours}) {
    ChooseMenuItem(colours);
    for (TButton* button : AllSix()) {
      // Compares two truth values, so it fails both when a preview button is disabled and when one
      // of the other four is enabled.
      EXPECT_EQ(ShownEnabled(button), button == Form1->Save1 || button == Form1->Save2) << colours->Caption();
      Click(button);
    }
  }
  EXPECT_TRUE(errors.Texts().empty());
  EXPECT_FALSE(std::filesystem::exists("a.mlt"));
  EXPECT_TRUE(std::filesystem::exists("a_mlt.bmp"));
  ShortCutKeyClick(Form1, 'G');
  for (TButton* button : AllSix()) EXPECT_TRUE(ShownEnabled(button));
}

TEST_F(SaveButtons, EachButtonWritesItsPreviewAndTheSecondReplacesTheFirst) {
  WritePicture("castle.bmp", 256, 192, 1);
  Start();
  ASSERT_EQ(CurrentFile, std::string(".") + kPathSeparator + "castle.bmp");
  // With equal previews, a button that saved the wrong one would still pass every comparison
  // below.
  ASSERT_FALSE(ZX() == ZX2()) << "the test needs two different previews";
  const TBitmap zx = ZX();
  const TBitmap zx2 = ZX2();
  const TBitmap original = *Form1->Original->Picture->Bitmap;
  const TBitmap gray = *Form1->Gray->Picture->Bitmap;

  Click(Form1->Button1);
  EXPECT_EQ(Bytes("castle.mlt"), Encoded([&](TByteSink& s) { EncodeMlt(zx, false, s); }));
  // 256 / 8 = 32 cells in each of 192 rows is 6144 bytes of pixels, and as many attribute bytes
  // follow: 12288.
  EXPECT_EQ(Bytes("castle.mlt").size(), 12288u);
  Click(Form1->Button2);
  EXPECT_EQ(Bytes("castle.mlt"), Encoded([&](TByteSink& s) { EncodeMlt(zx2, false, s); }));

  Click(Form1->Button4);
  EXPECT_EQ(Bytes("castle.raw"), Encoded([&](TByteSink& s) { EncodeRaw(zx, s); }));
  // One byte per pixel with no header: 256 * 192 = 49152.
  EXPECT_EQ(Bytes("castle.raw").size(), 49152u);
  Click(Form1->Button5);
  EXPECT_EQ(Bytes("castle.raw"), Encoded([&](TByteSink& s) { EncodeRaw(zx2, s); }));

  Click(Form1->Save1);
  EXPECT_EQ(Bytes("castle_mlt.bmp"), Encoded([&](TByteSink& s) { EncodeBmp(zx, s); }));
  // 54 bytes of headers and 3 * 256 * 192 = 147456 bytes of pixels.
  EXPECT_EQ(Bytes("castle_mlt.bmp").size(), 147510u);
  Click(Form1->Save2);
  EXPECT_EQ(Bytes("castle_mlt.bmp"), Encoded([&](TByteSink& s) { EncodeBmp(zx2, s); }));

  // The complete listing also catches a temporary file left behind by a save.
  EXPECT_EQ(DirectoryNames("."),
            (std::vector<std::string>{"castle.bmp", "castle.mlt", "castle.raw", "castle_mlt.bmp"}));
  EXPECT_TRUE(errors.Texts().empty());
  // A save changes nothing the program holds.
  EXPECT_EQ(CurrentFile, std::string(".") + kPathSeparator + "castle.bmp");
  EXPECT_TRUE(ZX() == zx);
  EXPECT_TRUE(ZX2() == zx2);
  EXPECT_TRUE(*Form1->Original->Picture->Bitmap == original);
  EXPECT_TRUE(*Form1->Gray->Picture->Bitmap == gray);
}

TEST_F(SaveButtons, NarrowPicturesAndTheRaggedEdge) {
  WritePicture("a.bmp", 10, 3, 2);
  WritePicture("b.bmp", 5, 4, 3);
  WriteBytes("b.mlt", "an earlier file");
  Start();  // loads a.bmp

  Click(Form1->Button1);
  // Only whole cells are written: 10 / 8 gives 1 cell, times 3 rows, times 2 bytes (pixels and
  // attribute) is 6.
  EXPECT_EQ(Bytes("a.mlt").size(), 6u);  // one cell per row
  Click(Form1->Button4);
  const std::vector<uint8_t> raw = Bytes("a.raw");
  ASSERT_EQ(raw.size(), 30u);
  EXPECT_EQ(raw[0], ZX().ScanLine(0)[0]);  // the top-left pixel first
  for (int y = 0; y < 3; ++y) {
    // Columns 8 and 9 lie beyond the last whole cell and are white in the preview, so each row of
    // the RAW file ends in two bytes of 255.
    EXPECT_EQ(raw[size_t(y * 10 + 8)], 255);
    EXPECT_EQ(raw[size_t(y * 10 + 9)], 255);
  }
  Click(Form1->Save1);
  // A row of 30 bytes is padded to 32, so 54 + 3 * 32 = 150.
  EXPECT_EQ(Bytes("a_mlt.bmp").size(), 150u);

  Form1->Files->SetItemIndex(1);
  Form1->FilesClick(nullptr);  // b.bmp: no whole cell
  ASSERT_EQ(CurrentFile, std::string(".") + kPathSeparator + "b.bmp");
  Click(Form1->Button2);
  EXPECT_TRUE(IsFile("b.mlt"));
  EXPECT_EQ(Bytes("b.mlt").size(), 0u);  // the earlier file is replaced by an empty one
  EXPECT_TRUE(errors.Texts().empty());
}

TEST_F(SaveButtons, BrightBitFollowsTheCheckBox) {
  WritePicture("castle.bmp", 64, 8, 4);
  Start();
  const std::vector<uint8_t> plain = Encoded([&](TByteSink& s) { EncodeMlt(ZX(), false, s); });
  const std::vector<uint8_t> bright = Encoded([&](TByteSink& s) { EncodeMlt(ZX(), true, s); });
  // If the two encodings were equal, the checks below would pass whatever the check box did.
  ASSERT_NE(plain, bright);

  MouseClick(Form1->BrightCheck);
  ASSERT_TRUE(Form1->BrightCheck->Checked());
  Click(Form1->Button1);
  EXPECT_EQ(Bytes("castle.mlt"), bright);
  const std::vector<uint8_t> file = Bytes("castle.mlt");
  // The attributes are the second half of the file, here bytes 64 to 127 (8 cells by 8 rows). The
  // mask keeps the top two bits: BRIGHT (0x40) must be set and FLASH (0x80) clear.
  for (size_t i = file.size() / 2; i < file.size(); ++i) ASSERT_EQ(file[i] & 0xC0, 0x40) << i;

  MouseClick(Form1->BrightCheck);
  ASSERT_FALSE(Form1->BrightCheck->Checked());
  Click(Form1->Button1);
  EXPECT_EQ(Bytes("castle.mlt"), plain);
}

TEST_F(SaveButtons, TargetsThatCannotBeReplacedShowTheirMessage) {
  WritePicture("castle.bmp", 16, 2, 5);
  WriteBytes("castle.raw", "earlier raw");
#ifdef _WIN32
  ASSERT_TRUE(SetAttributes("castle.raw", FILE_ATTRIBUTE_READONLY));
#else
  ::chmod("castle.raw", 0444);
#endif
  // A directory under the output's name blocks the preview BMP, a different obstacle from the
  // read-only file that blocks the RAW one.
  ASSERT_TRUE(MakeDirectory("castle_mlt.bmp"));
  Start();
  const std::string prefix = std::string(".") + kPathSeparator;

  Click(Form1->Button4);
  Click(Form1->Button5);
  Click(Form1->Save1);
  EXPECT_EQ(errors.Texts(), (std::vector<std::string>{"Cannot create file " + prefix + "castle.raw.",
                                                      "Cannot create file " + prefix + "castle.raw.",
                                                      "Cannot create file " + prefix + "castle_mlt.bmp."}));
  EXPECT_EQ(ReadBytes("castle.raw"), "earlier raw");
  EXPECT_TRUE(std::filesystem::is_directory("castle_mlt.bmp"));
  EXPECT_EQ(DirectoryNames("."), (std::vector<std::string>{"castle.bmp", "castle.raw", "castle_mlt.bmp"}));
}

TEST_F(SaveButtons, MissingOrUnwritableDirectoryShowsItsMessage) {
  ASSERT_TRUE(MakeDirectory("pictures"));
  const std::string pictures = std::string("pictures") + kPathSeparator;
  WritePicture(pictures + "castle.bmp", 16, 2, 6);
  WriteBytes(pictures + "castle.mlt", "earlier mlt");
  Start();
  // The starting directory holds no picture itself, so it is this call that loads castle.bmp and
  // gives CurrentFile its "pictures" prefix.
  ListBmpFiles("pictures");
  const std::string source = pictures + "castle.bmp";
  ASSERT_EQ(CurrentFile, source);
  const TBitmap zx = ZX();

#ifndef _WIN32
  // Windows has no directory that refuses new files to its owner by mode.
  ASSERT_EQ(::chmod("pictures", 0555), 0);
  {
    // Mode bits do not stop root, so the clicks run as an ordinary user. The block ends before the
    // mode is restored below.
    TAsOrdinaryUser user;
    Click(Form1->Button1);
    Click(Form1->Save2);
  }
  ASSERT_EQ(::chmod("pictures", 0755), 0);
  EXPECT_EQ(errors.Texts(), (std::vector<std::string>{"Cannot create file pictures/castle.mlt.",
                                                      "Cannot create file pictures/castle_mlt.bmp."}));
  EXPECT_EQ(ReadBytes("pictures/castle.mlt"), "earlier mlt");
  EXPECT_EQ(DirectoryNames("pictures"), (std::vector<std::string>{"castle.bmp", "castle.mlt"}));
  errors.Clear();
#endif

  // The preview is already in memory, so with the directory gone only creating the output can
  // fail. The save must not make the directory again, and the loaded picture stays as it was.
  std::filesystem::rename("pictures", "moved");
  Click(Form1->Button4);
  EXPECT_EQ(errors.Texts(), std::vector<std::string>{"Cannot create file " + pictures + "castle.raw."});
  EXPECT_EQ(CurrentFile, source);
  EXPECT_TRUE(ZX() == zx);
  EXPECT_FALSE(std::filesystem::exists("pictures"));
}

#ifndef _WIN32
// A full disk, as the writers see it: files may not grow past 1000 bytes. (On
// Windows the output file's own tests cover it; a process there cannot limit
// its file sizes.)
class TFileSizeLimit {
 public:
  // Lowers the limit for the lifetime of the object, so a test confines it to a block and does its
  // checks outside.
  explicit TFileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // Ignored before the limit drops: by default this signal ends the process, whereas when it is
    // ignored the write merely fails with an error that the program can report.
    oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. Keeping the hard one lets the destructor raise the limit
    // again without privileges.
    rlimit low{limit, old_.rlim_max};
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
  }
  // Undone in reverse order, so the signal is still ignored for as long as the low limit holds.
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldSignal_);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*oldSignal_)(int) = nullptr;
};

TEST_F(SaveButtons, FailingWriteShowsStreamWriteErrorAndKeepsTheEarlierFile) {
  WritePicture("castle.bmp", 256, 192, 7);
  for (const char* name : {"castle.mlt", "castle.raw", "castle_mlt.bmp"}) WriteBytes(name, "earlier");
  Start();
  {
    // All three outputs are larger than this (12288, 49152 and 147510 bytes), so each one fails
    // part-way through its writing, not when it is created.
    TFileSizeLimit limit(1000);
    Click(Form1->Button1);
    Click(Form1->Button4);
    Click(Form1->Save1);
  }
  EXPECT_EQ(errors.Texts(),
            (std::vector<std::string>{"Stream write error.", "Stream write error.", "Stream write error."}));
  for (const char* name : {"castle.mlt", "castle.raw", "castle_mlt.bmp"})
    EXPECT_EQ(ReadBytes(name), "earlier");
  // No partly written file may remain beside the earlier ones.
  EXPECT_EQ(DirectoryNames("."),
            (std::vector<std::string>{"castle.bmp", "castle.mlt", "castle.raw", "castle_mlt.bmp"}));
}
#endif

}  // namespace
