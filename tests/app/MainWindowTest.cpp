// The real main window, started as the program starts it, driven through the
// widget back end's driver.
#include "app/MainWindowFixture.h"

#include "app/Pipeline.h"
#include "app/View.h"
#include "convert/Kernels.h"
#include "export/Encoders.h"
#include "platform/DirectorySearch.h"
#include "platform/Memory.h"

#if VELMORA_HAVE_PNG
#include "support/PngWrite.h"
#endif

#include <filesystem>

namespace {
std::string Junk(size_t size) { return std::string(size, 'x'); }

// Pictures and labels: what a failed action must leave as it was.
struct TWindowState {
  TBitmap original, gray, zx, zx2;
  std::string brightValue, contrastValue, currentFile;
  bool operator==(const TWindowState&) const = default;
};

TWindowState State() {
  return {*Form1->Original->Picture->Bitmap,
          *Form1->Gray->Picture->Bitmap,
          *Form1->ZX->Picture->Bitmap,
          *Form1->ZX2->Picture->Bitmap,
          Form1->BrightValue->Caption(),
          Form1->ContrastValue->Caption(),
          CurrentFile};
}

std::vector<std::string> ListedNames() {
  std::vector<std::string> names;
  for (int i = 0; i < Form1->Files->Items->Count(); ++i) names.push_back(Form1->Files->Items->Strings(i));
  return names;
}

// The previews as the kernels make them from Original and the sliders.
void ExpectPipelineOutput() {
  const TBitmap& original = *Form1->Original->Picture->Bitmap;
  TBitmap gray(original.Width(), original.Height());
  ApplyGrayscale(original, gray, Form1->Bright->Position(), Form1->Contrast->Position());
  EXPECT_TRUE(gray == *Form1->Gray->Picture->Bitmap);
  TBitmap zx = *Form1->ZX->Picture->Bitmap, zx2 = *Form1->ZX2->Picture->Bitmap;
  ApplyMeanSplit(gray, zx);
  ApplyDominant(gray, zx2);
  EXPECT_TRUE(zx == *Form1->ZX->Picture->Bitmap);
  EXPECT_TRUE(zx2 == *Form1->ZX2->Picture->Bitmap);
}

bool ColumnsWhite(const TBitmap& bitmap, int from, int to) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = from; x < to; ++x) {
      if (PixelOf(bitmap, x, y) != 0xFFFFFF) return false;
    }
  }
  return true;
}

// Where the grayscale picture is shown.
const TRect kGrayBox{616, 24, 872, 216};
}  // namespace

TEST_F(TMainWindowTest, EmptyDirectoryStartsWithNothingAndZeroLabels) {
  Start();
  EXPECT_TRUE(errors.Boxes().empty());
  EXPECT_EQ(Form1->Files->Items->Count(), 0);
  for (TImage* image : {Form1->Original, Form1->Gray, Form1->ZX, Form1->ZX2}) {
    EXPECT_TRUE(Bitmap(image).Empty());
  }
  EXPECT_EQ(Form1->BrightValue->Caption(), "0");
  EXPECT_EQ(Form1->ContrastValue->Caption(), "0");
  EXPECT_EQ(CurrentDir, ".");
  EXPECT_EQ(CurrentFile, "");
  ASSERT_NE(Form2, nullptr);
  EXPECT_FALSE(Form2->Visible());
}

TEST_F(TMainWindowTest, InvalidFirstPictureShowsTheErrorBeforeTheWindowAndKeepsDesignedLabels) {
  WriteBytes(dir / "a.bmp", Junk(100));
  Write("b.bmp", Pattern(16, 4));
  Start();
  ASSERT_EQ(errors.Boxes().size(), 1u);
  EXPECT_EQ(errors.Boxes()[0].title, "gui_main_window");
  EXPECT_EQ(errors.Boxes()[0].text, "Bitmap image is not valid.");
  EXPECT_FALSE(Form1->Visible());
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"a.bmp", "b.bmp"}));
  EXPECT_TRUE(Bitmap(Form1->Original).Empty());
  EXPECT_EQ(Form1->BrightValue->Caption(), "+50");
  EXPECT_EQ(Form1->ContrastValue->Caption(), "+50");
  // Nothing was loaded, so nothing may be saved under the failed name.
  EXPECT_EQ(CurrentFile, "");

  Show();
  KeyClick(Form1->Bright, TKey::Right);
  EXPECT_EQ(Form1->BrightValue->Caption(), "1");
  EXPECT_EQ(Form1->ContrastValue->Caption(), "0");
}

TEST_F(TMainWindowTest, ListsNonEmptyBmpFilesSortedAndLoadsTheFirst) {
  Write("a.bmp", Pattern(5, 3));
  WriteBytes(dir / "c.bmp", Junk(50));
  WriteBytes(dir / "b.bmp", Junk(70));
  WriteBytes(dir / "d.bmp", "");
  ASSERT_TRUE(std::filesystem::create_directory(dir / "e.bmp"));
  WriteBytes(dir / "f.txt", Junk(80));
  Start();
  EXPECT_TRUE(errors.Boxes().empty());
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp"}));
  EXPECT_EQ(CurrentFile, std::string(".") + kPathSeparator + "a.bmp");
  EXPECT_EQ(Form1->Files->ItemIndex(), 0);
  EXPECT_FALSE(Form1->Files->Selected(0));
  EXPECT_TRUE(Bitmap(Form1->Original) == Pattern(5, 3));
  ExpectPipelineOutput();
}

TEST_F(TMainWindowTest, ListKeepsNamesAsBytesAndSortsThemAsFileManagersDo) {
#ifdef _WIN32
  // Windows keeps names in UTF-16: in the program's UTF-8 code page every
  // name has its UTF-8 bytes.
  const std::string latin1 = "caf\xc3\xa9.bmp";
#else
  const std::string latin1 = "caf\xe9.bmp";  // not UTF-8
#endif
  const std::string longName = std::string(251, 'z') + ".bmp";
  for (const std::string& name : {std::string("pic10.bmp"), std::string("Pic2.bmp"),
                                  std::string(".hidden.bmp"), std::string("UPPER.BMP"), latin1, longName}) {
    WriteBytes(dir / name, Junk(10));
  }
  Write("a.bmp", Pattern(8, 1));
  Start();
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{".hidden.bmp", "a.bmp", latin1, "Pic2.bmp", "pic10.bmp",
                                                     "UPPER.BMP", longName}));
  EXPECT_EQ(errors.Texts(), std::vector<std::string>{"Bitmap image is not valid."});  // .hidden.bmp
  Form1->Files->SetItemIndex(1);
  Form1->FilesClick(nullptr);
  EXPECT_EQ(CurrentFile, std::string(".") + kPathSeparator + "a.bmp");
  // The shown text is decoded; the bytes stay as they are.
  EXPECT_FALSE(ShownText(Form1->Files, 2).empty());
  EXPECT_EQ(Form1->Files->Items->Strings(2), latin1);
}

// A UTF-8 name (the code page of the program on every system) is listed and
// drawn as its characters, and opens by its bytes.
TEST_F(TMainWindowTest, NameBeyondAsciiIsShownAsItsCharacters) {
  const std::string name = "\xCE\xA9mega caf\xC3\xA9.bmp";  // Omega, e acute
  Write(name, Pattern(8, 1));
  Start();
  Show();
  ASSERT_EQ(ListedNames(), std::vector<std::string>{name});
  EXPECT_EQ(ShownText(Form1->Files, 0), name);
  EXPECT_EQ(CurrentFile, std::string(".") + kPathSeparator + name);
  EXPECT_TRUE(Bitmap(Form1->Original) == Pattern(8, 1));
  EXPECT_TRUE(errors.Texts().empty());
}

TEST_F(TMainWindowTest, ValueLabelsShowTheSliderOffsets) {
  Write("a.bmp", Pattern(24, 6));
  Start();
  const struct {
    int position;
    const char* label;
  } cases[] = {{0, "-250"}, {250, "0"}, {287, "37"}, {500, "250"}, {249, "-1"}};
  for (const auto& c : cases) {
    Form1->Bright->SetPosition(c.position);
    Form1->Contrast->SetPosition(500 - c.position);
    EXPECT_EQ(Form1->BrightValue->Caption(), c.label) << c.position;
    EXPECT_EQ(Form1->ContrastValue->Caption(), std::to_string(250 - c.position)) << c.position;
    ExpectPipelineOutput();
  }
}

TEST_F(TMainWindowTest, ResetRecomputesOnceForEverySliderItMovesAndOnceMore) {
  Write("a.bmp", Pattern(24, 6));
  Start();
  Show();
  const TWindowState reset = State();
  const struct {
    int bright, contrast, recomputes;
  } cases[] = {{250, 250, 1}, {300, 250, 2}, {250, 100, 2}, {0, 500, 3}};
  for (const auto& c : cases) {
    Form1->Bright->SetPosition(c.bright);
    Form1->Contrast->SetPosition(c.contrast);
    // Every recompute ends in an immediate repaint of the window where it
    // changed, the grayscale box among it. (A slider's own paint may paint
    // the window beneath it too.)
    TPaintCounter paints(Form1, kGrayBox);
    Form1->Reset->Click();
    EXPECT_EQ(paints.Count(), c.recomputes) << c.bright << " " << c.contrast;
    EXPECT_EQ(Form1->Bright->Position(), 250);
    EXPECT_EQ(Form1->Contrast->Position(), 250);
    EXPECT_TRUE(State() == reset);
  }
}

TEST_F(TMainWindowTest, EverySliderReportRecomputesAtOnce) {
  Write("a.bmp", Pattern(24, 6));
  Start();
  Show();
  TPaintCounter paints(Form1, kGrayBox);
  TTrackBar* contrast = Form1->Contrast;
  // A key: its press moves by 1, its release repeats the position.
  KeyPress(contrast, TKey::Left);
  EXPECT_EQ(paints.Count(), 1);
  EXPECT_EQ(Form1->ContrastValue->Caption(), "-1");
  ExpectPipelineOutput();
  KeyRelease(contrast, TKey::Left);
  EXPECT_EQ(paints.Count(), 2);
  // A click in the track far right of the thumb: 10 toward it, then the release.
  const TRect thumb = ThumbRect(contrast);
  MouseClick(contrast, {thumb.Right + 200, thumb.CenterPoint().Y});
  EXPECT_EQ(paints.Count(), 4);
  EXPECT_EQ(Form1->ContrastValue->Caption(), "9");
  ExpectPipelineOutput();
}

// A slider step paints again what it changed, at once and as it is now, and
// leaves the original's box alone.
TEST_F(TMainWindowTest, SliderStepRepaintsTheConvertedBoxesOnly) {
  const TBitmap picture = Pattern(300, 200);
  Write("a.bmp", picture);
  Start();
  Show();
  {
    TPaintCounter converted(Form1, {320, 280, 576, 472});
    Form1->Contrast->SetPosition(300);
    EXPECT_EQ(converted.Count(), 1);
  }
  const TBitmap grayBefore = Bitmap(Form1->Gray);
  {
    // One counter per window at a time (the Win32 driver keeps one a window).
    TPaintCounter original(Form1, {320, 24, 576, 216});
    Form1->Contrast->SetPosition(400);
    EXPECT_EQ(original.Count(), 0);
  }
  ASSERT_FALSE(Bitmap(Form1->Gray) == grayBefore);
  const TBitmap shot = Grab(Form1);
  for (auto [x, y] : {std::pair{0, 0}, {255, 191}, {100, 77}, {31, 150}}) {
    EXPECT_EQ(PixelOf(shot, 320 + x, 24 + y), PixelOf(picture, x, y)) << x << "," << y;
    EXPECT_EQ(PixelOf(shot, 616 + x, 24 + y), PixelOf(Bitmap(Form1->Gray), x, y)) << x << "," << y;
    EXPECT_EQ(PixelOf(shot, 320 + x, 280 + y), PixelOf(Bitmap(Form1->ZX), x, y)) << x << "," << y;
    EXPECT_EQ(PixelOf(shot, 616 + x, 280 + y), PixelOf(Bitmap(Form1->ZX2), x, y)) << x << "," << y;
  }
}

TEST_F(TMainWindowTest, RecomputeLeavesImagesOfUnequalSizesAlone) {
  Write("a.bmp", Pattern(24, 6));
  Start();
  // As after a resize that ran out of memory half-way.
  Form1->ZX2->Picture->Bitmap->SetWidth(3);
  const TBitmap zx = Bitmap(Form1->ZX);
  Form1->Bright->SetPosition(400);
  EXPECT_EQ(Form1->BrightValue->Caption(), "150");
  EXPECT_TRUE(Bitmap(Form1->ZX) == zx);
  EXPECT_EQ(Bitmap(Form1->ZX2).Width(), 3);
}

TEST_F(TMainWindowTest, ClosingTheMainWindowEndsTheLoop) {
  Start();
  Later([] {
    EXPECT_TRUE(Form1->Visible());
    EXPECT_FALSE(Form2->Visible());
    CloseBox(Form1);
  });
  Application->Run();
  EXPECT_FALSE(Form1->Visible());
}

TEST_F(TMainWindowTest, SmallPictureKeepsWhiteColumnsRightOfTheLastCell) {
  Write("a.bmp", MakePicture(10, 3, [](int, int) { return std::array<uint8_t, 3>{0, 0, 0}; }));
  Start();
  for (TImage* image : {Form1->Gray, Form1->ZX, Form1->ZX2}) {
    EXPECT_EQ(Bitmap(image).Width(), 10);
    EXPECT_EQ(Bitmap(image).Height(), 3);
    EXPECT_EQ(Bitmap(image).PixelFormat(), TPixelFormat::pf8bit);  // gray: one byte a pixel
  }
  EXPECT_TRUE(ColumnsWhite(Bitmap(Form1->ZX), 8, 10));
  EXPECT_TRUE(ColumnsWhite(Bitmap(Form1->ZX2), 8, 10));
  EXPECT_FALSE(ColumnsWhite(Bitmap(Form1->ZX), 0, 8));  // black picture, black cells

  // The rest of each box shows the window's background.
  const TBitmap shot = Grab(Form1);
  EXPECT_EQ(PixelOf(shot, 320 + 100, 24 + 100), ColorToRGB(clBtnFace));
  EXPECT_EQ(PixelOf(shot, 320, 24), Rgb(0, 0, 0));
}

TEST_F(TMainWindowTest, EveryLoadLeavesNoEarlierPreviewInTheColumnsRightOfTheLastCell) {
  const auto dark = [](int, int) { return std::array<uint8_t, 3>{10, 10, 10}; };
  Write("a.bmp", MakePicture(200, 100, dark));
  Write("b.bmp", MakePicture(100, 50, dark));
  Start();
  ASSERT_EQ(Bitmap(Form1->ZX).Width(), 200);
  Form1->Files->SetItemIndex(1);
  Form1->FilesClick(nullptr);
  ASSERT_EQ(Bitmap(Form1->ZX).Width(), 100);
  EXPECT_TRUE(ColumnsWhite(Bitmap(Form1->ZX), 96, 100));
  EXPECT_TRUE(ColumnsWhite(Bitmap(Form1->ZX2), 96, 100));
  ExpectPipelineOutput();
}

TEST_F(TMainWindowTest, LargePictureIsProcessedWholeAndShownFromItsTopLeft) {
  const TBitmap picture = Pattern(300, 200);
  Write("a.bmp", picture);
  Start();
  for (TImage* image : {Form1->Original, Form1->Gray, Form1->ZX, Form1->ZX2}) {
    EXPECT_EQ(Bitmap(image).Width(), 300);
    EXPECT_EQ(Bitmap(image).Height(), 200);
  }
  ExpectPipelineOutput();
  const TBitmap shot = Grab(Form1);
  for (auto [x, y] : {std::pair{0, 0}, {255, 0}, {0, 191}, {255, 191}, {100, 77}}) {
    EXPECT_EQ(PixelOf(shot, 320 + x, 24 + y), PixelOf(picture, x, y)) << x << "," << y;
    EXPECT_EQ(PixelOf(shot, 616 + x, 24 + y), PixelOf(Bitmap(Form1->Gray), x, y)) << x << "," << y;
    EXPECT_EQ(PixelOf(shot, 320 + x, 280 + y), PixelOf(Bitmap(Form1->ZX), x, y)) << x << "," << y;
    EXPECT_EQ(PixelOf(shot, 616 + x, 280 + y), PixelOf(Bitmap(Form1->ZX2), x, y)) << x << "," << y;
  }
  // Column 256 of the picture is not drawn: the frame's pixels are there.
  EXPECT_NE(PixelOf(shot, 320 + 256, 24 + 10), PixelOf(picture, 256, 10));
}

// Pictures of 4 Mpixels and more show the rows in view first and convert
// the rest beside the first paint. Once that is done the bytes are the
// kernels' all the same: at the start, and on a load over a picture of the
// same size with the view zoomed in on the middle rows and the contrast away
// from its middle (the mean is the whole picture's), with white columns right
// of the last cell (2053 = 256 cells and 5 columns). A save at once after the
// load waits for the whole conversion.
TEST_F(TMainWindowTest, BigPictureGetsTheKernelsBytesAtTheStartAndOnEveryLoad) {
  Write("a.bmp", Pattern(2053, 2048, 1));
  Write("b.bmp", Pattern(2053, 2048, 2));
  Start();
  FinishConversion();
  ExpectPipelineOutput();
  EXPECT_TRUE(ColumnsWhite(Bitmap(Form1->ZX), 2048, 2053));
  EXPECT_TRUE(ColumnsWhite(Bitmap(Form1->ZX2), 2048, 2053));
  Form1->Bright->SetPosition(300);
  Form1->Contrast->SetPosition(320);
  SetViewZoom(2);
  SetViewOrigin({700, 1000});
  Form1->Files->SetItemIndex(1);
  Form1->FilesClick(nullptr);
  Form1->Button1Click(nullptr);  // Save MLT
  const std::string saved = ReadBytes(dir / "b.mlt");
  FinishConversion();
  EXPECT_TRUE(*Form1->Original->Picture->Bitmap == Pattern(2053, 2048, 2));
  ExpectPipelineOutput();
  EXPECT_TRUE(ColumnsWhite(Bitmap(Form1->ZX), 2048, 2053));
  EXPECT_TRUE(ColumnsWhite(Bitmap(Form1->ZX2), 2048, 2053));
  TVectorSink mlt;
  EncodeMlt(Bitmap(Form1->ZX), false, mlt);
  EXPECT_TRUE(saved == std::string(mlt.bytes.begin(), mlt.bytes.end()));
}

// A big picture whose header reads but whose pixels do not: the images made
// beside the read are dropped and the window keeps what it showed.
TEST_F(TMainWindowTest, BigPictureCutShortKeepsPicturesLabelsAndCurrentFile) {
  Write("a.bmp", Pattern(16, 8));
  Write("b.bmp", Pattern(2048, 2048));
  std::filesystem::resize_file(dir / "b.bmp", 1 << 20);
  Start();
  Show();
  const TWindowState before = State();
  KeyClick(Form1->Files, TKey::Down);
  EXPECT_EQ(errors.Texts().size(), 1u);
  EXPECT_TRUE(State() == before);
  EXPECT_EQ(CurrentFile, std::string(".") + kPathSeparator + "a.bmp");
}

TEST_F(TMainWindowTest, FailedLoadKeepsPicturesLabelsAndCurrentFile) {
  Write("a.bmp", Pattern(16, 8));
  WriteBytes(dir / "b.bmp", Junk(70));
  Start();
  Show();
  Form1->Bright->SetPosition(300);
  const TWindowState before = State();
  KeyClick(Form1->Files, TKey::Down);
  EXPECT_EQ(errors.Texts(), std::vector<std::string>{"Bitmap image is not valid."});
  EXPECT_TRUE(State() == before);
  EXPECT_EQ(CurrentFile, std::string(".") + kPathSeparator + "a.bmp");
}

#if VELMORA_HAVE_PNG
// Read by its bytes, as the command line reads it: a PNG under a BMP name opens.
TEST_F(TMainWindowTest, PngNamedBmpOpensAsOnTheCommandLine) {
  const TBitmap picture = Pattern(24, 8, 3);
  const std::vector<uint8_t> png = PngOf(picture);
  WriteBytes(dir / "a.bmp", std::string(png.begin(), png.end()));
  Start();
  Show();
  EXPECT_TRUE(errors.Texts().empty());
  EXPECT_TRUE(*Form1->Original->Picture->Bitmap == picture);
  ExpectPipelineOutput();
}
#endif

TEST_F(TMainWindowTest, PictureTooLargeForTheFreeMemoryIsRefusedAndChangesNothing) {
  Write("a.bmp", Pattern(16, 8));
  Write("b.bmp", Pattern(1024, 512));  // 1.5 MiB an image
  Start();
  Show();
  const TWindowState before = State();
  SetAvailableMemoryForTesting((uint64_t(64) << 20) + (uint64_t(1) << 20));
  KeyClick(Form1->Files, TKey::Down);
  SetAvailableMemoryForTesting(0);
  EXPECT_EQ(errors.Texts(),
            std::vector<std::string>{"Not enough memory for a picture of 1024 x 512 pixels."});
  EXPECT_TRUE(State() == before);
  EXPECT_EQ(CurrentFile, std::string(".") + kPathSeparator + "a.bmp");
}

TEST_F(TMainWindowTest, ArrowKeysAndClicksInTheListLoadTheirEntry) {
  Write("a.bmp", Pattern(8, 2, 1));
  Write("b.bmp", Pattern(16, 2, 2));
  Write("c.bmp", Pattern(24, 2, 3));
  Start();
  Show();
  TListBox* files = Form1->Files;
  KeyClick(files, TKey::Down);
  EXPECT_EQ(CurrentFile, std::string(".") + kPathSeparator + "b.bmp");
  EXPECT_EQ(Bitmap(Form1->ZX2).Width(), 16);
  KeyClick(files, TKey::Down);
  EXPECT_EQ(CurrentFile, std::string(".") + kPathSeparator + "c.bmp");
  KeyClick(files, TKey::Up);
  EXPECT_EQ(CurrentFile, std::string(".") + kPathSeparator + "b.bmp");
  const TPoint first = ItemRect(files, 0).CenterPoint();
  MouseClick(files, first);
  EXPECT_EQ(CurrentFile, std::string(".") + kPathSeparator + "a.bmp");
  EXPECT_EQ(Bitmap(Form1->Original).Width(), 8);
  // Clicking the entry shown reads its file again: a picture edited meanwhile
  // shows as it is now.
  Write("a.bmp", Pattern(40, 3, 4));
  MouseClick(files, first);
  EXPECT_EQ(Bitmap(Form1->Original).Width(), 40);
  EXPECT_TRUE(Bitmap(Form1->Original) == Pattern(40, 3, 4));
  EXPECT_TRUE(errors.Boxes().empty());
}

TEST_F(TMainWindowTest, TabVisitsTheControlsInKeyboardOrderPassingOverTheSliders) {
  Start();
  Show();
  EXPECT_EQ(FocusedHandle(Form1), Form1->Directory->Handle());
  const std::vector<TWinControl*> order = {
      Form1->Save1,   Form1->Save2,   Form1->Reset, Form1->Button1,     Form1->Button2,
      Form1->Button4, Form1->Button5, Form1->Files, Form1->BrightCheck, Form1->Directory};
  for (TWinControl* next : order) {
    KeyClickFocused(Form1, TKey::Tab);
    EXPECT_EQ(FocusedHandle(Form1), next->Handle()) << next->Name;
  }
}

TEST_F(TMainWindowTest, WindowAndControlsAreLaidOutAsDesigned) {
  Start();
  EXPECT_EQ(Form1->Caption(), "BMP > Velmora Dapplework Converter v1.00");
  EXPECT_EQ(Form1->ClientWidth(), 888);
  EXPECT_EQ(Form1->ClientHeight(), 643);
  const TFrame frame = FrameOf(Form1);
  EXPECT_TRUE(frame.fixedSize);
  EXPECT_FALSE(frame.maximizeBox);
  EXPECT_FALSE(frame.minimizeBox);
  EXPECT_TRUE(frame.closeBox);
  EXPECT_TRUE(frame.icon);

  const struct {
    TControl* control;
    int x, y, w, h;
  } table[] = {
      {Form1->Original, 320, 24, 256, 192},   {Form1->Gray, 616, 24, 256, 192},
      {Form1->Bright, 96, 552, 777, 33},      {Form1->Contrast, 96, 600, 777, 33},
      {Form1->ZX, 320, 280, 256, 192},        {Form1->Directory, 16, 475, 273, 30},
      {Form1->ZX2, 616, 280, 256, 192},       {Form1->Bevel1, 318, 22, 260, 196},
      {Form1->Bevel3, 614, 278, 260, 196},    {Form1->Bevel4, 318, 278, 260, 196},
      {Form1->Bevel5, 614, 22, 260, 196},     {Form1->Save1, 320, 480, 75, 25},
      {Form1->Save2, 616, 480, 75, 25},       {Form1->Reset, 16, 552, 73, 73},
      {Form1->Button1, 408, 480, 75, 25},     {Form1->Button2, 704, 480, 75, 25},
      {Form1->Button4, 496, 480, 75, 25},     {Form1->Button5, 792, 480, 75, 25},
      {Form1->BrightValue, 832, 536, 33, 13}, {Form1->ContrastValue, 832, 584, 33, 13},
      {Form1->Files, 16, 24, 273, 449},       {Form1->BrightCheck, 16, 512, 153, 17},
      {Form1->GroupBox1, 320, 240, 553, 9},
  };
  for (const auto& row : table) {
    EXPECT_EQ(row.control->BoundsRect(), Bounds(row.x, row.y, row.w, row.h)) << row.control->Name;
    if (auto* windowed = dynamic_cast<TWinControl*>(row.control)) {
      EXPECT_EQ(WindowBounds(windowed), Bounds(row.x, row.y, row.w, row.h)) << row.control->Name;
    }
  }
  // Labels sized to their text keep their corners.
  for (auto [label, x, y] : {std::tuple{Form1->Label1, 376, 264},
                             {Form1->Label2, 688, 264},
                             {Form1->Label3, 104, 540},
                             {Form1->Label4, 432, 8},
                             {Form1->Label5, 720, 8},
                             {Form1->Label6, 104, 588},
                             {Form1->Label7, 112, 8}}) {
    EXPECT_EQ(label->BoundsRect().TopLeft(), (TPoint{x, y}));
    EXPECT_GT(label->Width(), 0);
    EXPECT_EQ(label->Height(), 13);
  }
  EXPECT_EQ(Form1->Label4->Caption(), "Original");
  EXPECT_EQ(Form1->Label5->Caption(), "Grayscale");
  EXPECT_EQ(Form1->Label7->Caption(), "BMP files listing");
  EXPECT_EQ(Form1->Directory->Caption(), "Select directory");
  EXPECT_EQ(Form1->Reset->Caption(), "Reset ALL");
  EXPECT_EQ(Form1->BrightCheck->Caption(), "Set BRIGHT bit in MLT files");
  EXPECT_FALSE(Form1->BrightCheck->Checked());
  for (TTrackBar* slider : {Form1->Bright, Form1->Contrast}) {
    EXPECT_EQ(slider->Position(), 250);
    EXPECT_EQ(slider->Max(), 500);
    EXPECT_EQ(slider->PageSize(), 10);
    EXPECT_EQ(slider->Frequency(), 25);
    EXPECT_FALSE(slider->TabStop());
  }
  EXPECT_TRUE(Form1->Files->Sorted());
  EXPECT_TRUE(Form1->Files->MultiSelect());
  EXPECT_EQ(Form1->Files->ItemHeight(), 16);
  EXPECT_TRUE(Form1->Files->Font().Bold);
  EXPECT_EQ(Form1->Files->Font().Height, 13);
  EXPECT_EQ(Form1->BrightValue->Alignment(), taRightJustify);
}

// Saves the window as the tests see it, for a look at the layout.
TEST_F(TMainWindowTest, Screenshot) {
  Write("landscape.bmp", MakePicture(320, 200, [](int x, int y) {
          return std::array<uint8_t, 3>{uint8_t(255 - y), uint8_t((x + y) / 2), uint8_t(x * 255 / 320)};
        }));
  Write("small.bmp", Pattern(100, 60));
  Start();
  Show();
  const TBitmap shot = Grab(Form1);
  EXPECT_EQ(shot.Width(), 888);
  EXPECT_EQ(shot.Height(), 643);
  EXPECT_TRUE(SaveScreenshot(Form1, StartDirectory() + "/main_window_offscreen"));
}
