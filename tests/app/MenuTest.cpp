// The main window's menu bar, its commands and shortcuts, the start path,
// drops, the zoom and the drag of the boxes' region, and the levels in the
// Spectrum's colours, through the real window and the back end's driver.
#include "app/FileList.h"
#include "app/MainWindowFixture.h"
#include "app/Pipeline.h"
#include "app/Save.h"
#include "export/Formats.h"
#include "platform/Drives.h"
#include "platform/Path.h"
#include "screen/Dithers.h"

#if VELMORA_HAVE_PNG
#include "support/PngWrite.h"
#endif
#if VELMORA_HAVE_JPEG
#include "support/JpegWrite.h"
#endif

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <set>

namespace {
// Checks the main window by sending it shortcuts, menu choices, drops and mouse moves, then
// reading back the captions, settings, bitmaps and pixels that result. A window test writes its
// pictures and sets StartPath, if it needs one, before Start(), because the first listing and load
// happen there; Show() comes next where input or a grab needs a visible window. Form1, CurrentDir,
// CurrentFile and StartPath are globals shared with the program, so the checks read them directly.
// Answers to modal dialogs are queued with Later() before the command that opens the dialog. One
// plain test covers the clamping of the zoomed region without a window.
std::vector<std::string> ListedNames() {
  std::vector<std::string> names;
  for (int i = 0; i < Form1->Files->Items->Count(); ++i) names.push_back(Form1->Files->Items->Strings(i));
  return names;
}

#if VELMORA_HAVE_PNG && VELMORA_HAVE_JPEG
// Builds the string from the iterator range, so zero bytes inside PNG or JPEG data are kept and do
// not end it early.
void WriteData(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}
#endif

// Turns each separator into the platform's own, so that a path a test joined with "/" compares
// equal to one the program joined itself. Use it on both sides of a comparison.
std::string Native(const std::string& path) {
  std::string native = path;
  for (char& c : native) {
    if (IsAnySeparator(c)) c = kPathSeparator;
  }
  return native;
}

// The coordinates are those of the window's grab, not of a picture: add a box's corner from kBoxes
// first.
unsigned ShownPixel(const TBitmap& bitmap, int x, int y) { return PixelOf(bitmap, x, y); }

// Where the four boxes are, and their images.
const TPoint kBoxes[] = {{320, 24}, {616, 24}, {320, 280}, {616, 280}};
// Same order as kBoxes, so one index gives a box's image and its place in the window. It reads
// Form1 at each call, since a new window brings new images.
std::array<TImage*, 4> Boxes() { return {Form1->Original, Form1->Gray, Form1->ZX, Form1->ZX2}; }
}  // namespace

TEST_F(TMainWindowTest, MenuBarHoldsTheMenusWithTheirShortcutsAndDefaults) {
  Start();
  Show();
  EXPECT_EQ(ShownMenus(Form1), (std::vector<std::string>{"&File", "&Picture", "&Conversion", "&View"}));
  EXPECT_EQ(Form1->ClientWidth(), 888);
  EXPECT_EQ(Form1->ClientHeight(), 643);
  EXPECT_LE(MenuBarBounds(Form1).Bottom, ScreenBounds(Form1).Top);
  const struct {
    TMenuItem* TForm1::*item;
    const char* caption;
    const char* shortCut;
    bool checked;
  } rows[] = {
      {&TForm1::OpenPicture, "&Open picture...", "Ctrl+O", false},
      {&TForm1::SelectDirectory, "Select &directory...", "", false},
      {&TForm1::ListAllPictures, "&List PNG and JPEG too", "", false},
      {&TForm1::ExportFiles, "&Export Spectrum files...", "Ctrl+E", false},
      {&TForm1::SaveSettings, "&Save settings...", "", false},
      {&TForm1::LoadSettings, "Lo&ad settings...", "", false},
      {&TForm1::AdjustPicture, "A&djust...", "", false},
      {&TForm1::ExitProgram, "E&xit", "", false},
      {&TForm1::FitNone, "&As it is", "Ctrl+1", true},
      {&TForm1::FitContain, "&Fit inside the screen", "Ctrl+2", false},
      {&TForm1::FitCover, "F&ill the screen", "Ctrl+3", false},
      {&TForm1::PadWhite, "Pad &white", "", true},
      {&TForm1::PadBlack, "Pad &black", "", false},
      {&TForm1::GrayLevels, "&Gray levels", "Ctrl+G", true},
      {&TForm1::SpectrumColours, "&Spectrum colours", "Ctrl+K", false},
      {&TForm1::GigascreenColours, "Gigascreen (&two screens mixed)", "", false},
      {&TForm1::UlaPlusColours, "&ULAplus colours", "", false},
      {&TForm1::DitherNone, "Dithering &none", "", true},
      {&TForm1::DitherOrdered, "Dithering &ordered", "", false},
      {&TForm1::DitherDiffusion, "Dithering d&iffusion", "", false},
      {&TForm1::NextDither, "Ne&xt dithering", "Ctrl+D", false},
      {&TForm1::BestPairLeft, "Best pair for the &left-hand box", "", false},
      {&TForm1::BestPairRight, "Best pair for the &right-hand box", "", false},
      {&TForm1::SpectrumLevels, "Levels in Spectrum &colours", "Ctrl+L", false},
      {&TForm1::Zoom1, "Zoom &1x", "", true},
      {&TForm1::Zoom2, "Zoom &2x", "", false},
      {&TForm1::Zoom4, "Zoom &4x", "", false},
      {&TForm1::ZoomIn, "Zoom &in", "Ctrl++", false},
      {&TForm1::ZoomOut, "Zoom o&ut", "Ctrl+-", false},
  };
  for (const auto& row : rows) {
    const TShownMenuItem shown = ShownMenuItem(Form1->*row.item);
    EXPECT_EQ(shown.caption, row.caption);
    EXPECT_EQ(shown.shortCut, row.shortCut) << row.caption;
    EXPECT_EQ(shown.checked, row.checked) << row.caption;
    EXPECT_TRUE(shown.enabled) << row.caption;
  }
  const char* cells[] = {"Cells 8 x &1", "Cells 8 x &2", "Cells 8 x &4", "Cells 8 x &8"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ShownMenuItem(Form1->Cells[i]).caption, cells[i]);
    EXPECT_EQ(ShownMenuItem(Form1->Cells[i]).checked, i == 0);
  }
  const char* dithers[] = {"Dithering &Floyd-Steinberg", "Dithering &Atkinson", "Dithering &Jarvis",
                           "Dithering Stuc&ki",          "Dithering Si&erra",   "Dithering &blue noise"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(ShownMenuItem(Form1->MoreDithers[i]).caption, dithers[i]);
    EXPECT_FALSE(ShownMenuItem(Form1->MoreDithers[i]).checked);
  }
  // Every command of a menu by its own letter.
  for (TMenuItem* menu : {Form1->FileMenu, Form1->PictureMenu, Form1->ConversionMenu, Form1->ViewMenu}) {
    std::set<char> letters;
    for (int i = 0; i < menu->Count(); ++i) {
      const std::string caption = menu->Items(i)->Caption();
      if (caption == "-") continue;
      const size_t at = caption.find('&');
      ASSERT_NE(at, std::string::npos) << caption;
      EXPECT_TRUE(letters.insert(char(std::tolower(caption[at + 1]))).second) << caption;
    }
  }
  EXPECT_TRUE(MenusAtDefaults());
}

// Each option recomputes at once: the shortcuts and items reach the boxes'
// settings and captions, and Ctrl+D steps through the dithering.
TEST_F(TMainWindowTest, PictureAndConversionOptionsRecomputeAtOnce) {
  Write("a.bmp", Pattern(600, 300));
  Start();
  Show();
  EXPECT_EQ(Bitmap(Form1->ZX2).Width(), 600);
  ShortCutKeyClick(Form1, '2');  // fit inside the screen
  EXPECT_EQ(BoxSettings(true).fit, TFit::Contain);
  EXPECT_EQ(Bitmap(Form1->ZX2).Width(), 256);
  EXPECT_EQ(Bitmap(Form1->ZX2).Height(), 192);
  EXPECT_EQ(Bitmap(Form1->Gray).Width(), 256);
  ShortCutKeyClick(Form1, 'K');
  EXPECT_EQ(BoxSettings(false).palette, TPaletteKind::Spectrum);
  EXPECT_EQ(BoxSettings(false).conversion, TConversion::BestPair);
  EXPECT_EQ(Form1->Label5->Caption(), "Colours");
  // Ctrl+D through every dither of the table and round to none; each
  // caption ends inside the window.
  std::vector<TDither> dithers;
  for (size_t i = 0; i < std::size(kDitherTable); ++i) {
    ShortCutKeyClick(Form1, 'D');
    dithers.push_back(BoxSettings(true).dither);
    EXPECT_EQ(BoxSettings(false).dither, TDither::None);  // the left box undithered
    EXPECT_LE(Form1->Label2->Left() + Form1->Label2->Width(), Form1->ClientWidth());
    if (dithers.back() == TDither::Diffusion) {
      EXPECT_EQ(Form1->Label2->Caption(), "Best pair, colours, diffused");
    }
    if (dithers.back() == TDither::Atkinson) {
      EXPECT_EQ(Form1->Label2->Caption(), "Best pair, colours, atkinson");
    }
  }
  EXPECT_EQ(dithers, (std::vector<TDither>{TDither::Ordered, TDither::Diffusion, TDither::FloydSteinberg,
                                           TDither::Atkinson, TDither::Jarvis, TDither::Stucki,
                                           TDither::Sierra, TDither::BlueNoise, TDither::None}));
  ChooseMenuItem(Form1->MoreDithers[5]);
  EXPECT_EQ(BoxSettings(true).dither, TDither::BlueNoise);
  EXPECT_FALSE(ShownMenuItem(Form1->DitherNone).checked);
  ChooseMenuItem(Form1->DitherOrdered);
  EXPECT_FALSE(ShownMenuItem(Form1->MoreDithers[5]).checked);
  EXPECT_EQ(Form1->Label2->Caption(), "Best pair, colours, ordered");
  ChooseMenuItem(Form1->Cells[3]);
  EXPECT_EQ(BoxSettings(true).cellHeight, 8);
  EXPECT_EQ(Bitmap(Form1->ZX2).PixelFormat(), TPixelFormat::pf24bit);  // the palette's RGB
  // The palettes of more colours take 8 x 8 cells whatever the cells' item;
  // the box shows the conversion's preview.
  ChooseMenuItem(Form1->Cells[0]);
  for (TMenuItem* item : {Form1->GigascreenColours, Form1->UlaPlusColours}) {
    ChooseMenuItem(item);
    const TConvertSettings right = BoxSettings(true);
    EXPECT_EQ(right.palette,
              item == Form1->UlaPlusColours ? TPaletteKind::UlaPlus : TPaletteKind::Gigascreen);
    EXPECT_EQ(right.cellHeight, 8);
    EXPECT_EQ(Form1->Label5->Caption(), "Colours");
    const TScreen& screen = BoxResult(true)->screen;
    EXPECT_EQ(screen.cellHeight, 8);
    EXPECT_EQ(screen.alternate.size() + screen.ulaPalette.size(), item == Form1->UlaPlusColours ? 64u : 1u);
    EXPECT_TRUE(BoxResult(true)->preview == Bitmap(Form1->ZX2));
  }
  EXPECT_EQ(Form1->Label2->Caption(), "Best pair, ULAplus, ordered");

  // All back to the defaults: the window's own conversion of the whole picture.
  ShortCutKeyClick(Form1, '1');
  ShortCutKeyClick(Form1, 'G');
  ChooseMenuItem(Form1->DitherNone);
  ChooseMenuItem(Form1->Cells[0]);
  EXPECT_TRUE(MenusAtDefaults());
  EXPECT_EQ(Form1->Label1->Caption(), "Mean-split cells");
  EXPECT_EQ(Form1->Label2->Caption(), "Dominant-level cells");
  EXPECT_EQ(Form1->Label5->Caption(), "Grayscale");
  EXPECT_EQ(Bitmap(Form1->ZX2).Width(), 600);
  TBitmap zx2 = Bitmap(Form1->ZX2);
  ConvertPicture(Bitmap(Form1->Original), zx2, BoxSettings(true));
  EXPECT_TRUE(zx2 == Bitmap(Form1->ZX2));
  EXPECT_TRUE(errors.Texts().empty());
}

TEST_F(TMainWindowTest, StartPathListsADirectoryOrOpensAFileOrReportsWhatIsMissing) {
  std::filesystem::create_directories(dir / "pictures");
  Write("pictures/b.bmp", Pattern(40, 16, 1));
  Write("pictures/c.bmp", Pattern(24, 8, 2));
  // Two bytes are too few for a bitmap header, so any attempt to load this entry would leave an
  // error text, and the empty error list below proves that there was none.
  WriteBytes(dir / "pictures/a.bmp", "BM");  // first in the list, and broken
  Write("here.bmp", Pattern(8, 8, 3));

  // A file: its directory listed, itself current and loaded; the broken first entry is never read.
  StartPath = dir / "pictures/c.bmp";
  Start();
  EXPECT_TRUE(errors.Texts().empty());
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp"}));
  // Third in the list, counting from 0: the selection follows the file named, not the first entry.
  EXPECT_EQ(Form1->Files->ItemIndex(), 2);
  EXPECT_EQ(CurrentDir, dir / "pictures");
  EXPECT_EQ(Native(CurrentFile), Native(dir / "pictures/c.bmp"));
  EXPECT_TRUE(Bitmap(Form1->Original) == Pattern(24, 8, 2));
  // Ends this window and prepares a new one by hand, because one test starts the program three
  // times. The framework still makes the last TearDown call itself.
  TearDown();
  SetUp();

  // A directory instead of ".": listed, its first entry loaded (here the broken one).
  std::filesystem::create_directories(dir / "more");
  Write("more/z.bmp", Pattern(16, 8, 4));
  StartPath = dir / "more";
  Start();
  EXPECT_EQ(CurrentDir, dir / "more");
  EXPECT_EQ(ListedNames(), std::vector<std::string>{"z.bmp"});
  // z.bmp is the single entry, so it is also the first and becomes the picture shown.
  EXPECT_TRUE(Bitmap(Form1->Original) == Pattern(16, 8, 4));
  TearDown();
  SetUp();

  // Nothing there: the error box, and "." as usual.
  Write("here.bmp", Pattern(8, 8, 3));
  StartPath = dir / "gone.bmp";
  Start();
  // The message repeats the path just as it was given, and the start then goes on with the usual
  // directory instead of stopping.
  EXPECT_EQ(errors.Texts(), std::vector<std::string>{"Cannot open file " + StartPath + "."});
  EXPECT_EQ(CurrentDir, ".");
  EXPECT_EQ(ListedNames(), std::vector<std::string>{"here.bmp"});
  EXPECT_TRUE(Bitmap(Form1->Original) == Pattern(8, 8, 3));
}

TEST_F(TMainWindowTest, OpenPictureListsTheChosenFilesDirectoryAndLoadsIt) {
  std::filesystem::create_directories(dir / "sub");
  Write("sub/p.bmp", Pattern(16, 8, 5));
  Write("sub/q.bmp", Pattern(16, 8, 6));
  Start();
  Show();
  const std::string chosen = Native(dir / "sub/q.bmp");
  // Queued first, since the dialog holds up the shortcut's call until it is answered. The path is
  // captured by value because the lambda runs later.
  Later([chosen] { AnswerFileDialog(chosen); });
  ShortCutKeyClick(Form1, 'O');
  EXPECT_TRUE(errors.Texts().empty());
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"p.bmp", "q.bmp"}));
  // q.bmp is second, so a program that merely loaded the first entry of the new directory would
  // fail here.
  EXPECT_EQ(Form1->Files->ItemIndex(), 1);
  EXPECT_TRUE(Bitmap(Form1->Original) == Pattern(16, 8, 6));
  // Cancel changes nothing.
  const std::string shown = CurrentFile;
  // An empty answer stands for Cancel.
  Later([] { AnswerFileDialog(""); });
  ChooseMenuItem(Form1->OpenPicture);
  EXPECT_EQ(CurrentFile, shown);
  EXPECT_EQ(ListedNames().size(), 2u);
}

TEST_F(TMainWindowTest, DroppedFileOrFolderIsOpenedAsTheMenuOpensIt) {
  std::filesystem::create_directories(dir / "sub");
  Write("sub/p.bmp", Pattern(16, 8, 5));
  Write("sub/q.bmp", Pattern(16, 8, 6));
  Start();
  Show();
  DropFiles(Form1, {dir / "sub/q.bmp", dir / "sub/p.bmp"});  // the first counts
  EXPECT_EQ(CurrentDir, dir / "sub");
  EXPECT_EQ(Form1->Files->ItemIndex(), 1);
  EXPECT_TRUE(Bitmap(Form1->Original) == Pattern(16, 8, 6));
  DropFiles(Form1, {"."});
  EXPECT_EQ(CurrentDir, ".");
  EXPECT_EQ(Form1->Files->Items->Count(), 0);
  DropFiles(Form1, {dir / "nothing.bmp"});
  EXPECT_EQ(errors.Texts(), std::vector<std::string>{"Cannot open file " + (dir / "nothing.bmp") + "."});
  // The picture shown stays, and names its files.
  EXPECT_EQ(Native(CurrentFile), Native(dir / "sub/q.bmp"));
}

#if VELMORA_HAVE_PNG && VELMORA_HAVE_JPEG
TEST_F(TMainWindowTest, ListingPngAndJpegTooAddsThemInTheListsOrder) {
  Write("b.bmp", Pattern(16, 8, 1));
  WriteData(dir / "a.png", PngOf(Pattern(16, 8, 2)));
  WriteData(dir / "c.JPG", EncodeJpeg(Pattern(16, 8, 3)));
  WriteData(dir / "d.jpeg", EncodeJpeg(Pattern(16, 8, 4)));
  Start();
  Show();
  EXPECT_EQ(ListedNames(), std::vector<std::string>{"b.bmp"});
  ChooseMenuItem(Form1->ListAllPictures);
  EXPECT_TRUE(ShownMenuItem(Form1->ListAllPictures).checked);
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"a.png", "b.bmp", "c.JPG", "d.jpeg"}));
  EXPECT_EQ(Form1->Files->ItemIndex(), 1);  // the picture shown, not loaded again
  EXPECT_FALSE(Form1->Files->Selected(1));  // as the first listing left it
  // A picture the user chose stays chosen, highlighted and current, through
  // both listings.
  MouseClick(Form1->Files, ItemRect(Form1->Files, 1).CenterPoint());
  ASSERT_TRUE(Form1->Files->Selected(1));
  for (const std::vector<std::string>& listed :
       {std::vector<std::string>{"b.bmp"}, std::vector<std::string>{"a.png", "b.bmp", "c.JPG", "d.jpeg"}}) {
    ChooseMenuItem(Form1->ListAllPictures);
    ASSERT_EQ(ListedNames(), listed);
    const int b = listed.size() == 1 ? 0 : 1;
    EXPECT_EQ(Form1->Files->ItemIndex(), b);
    for (int i = 0; i < int(listed.size()); ++i) EXPECT_EQ(Form1->Files->Selected(i), i == b) << listed[i];
  }
  MouseClick(Form1->Files, ItemRect(Form1->Files, 0).CenterPoint());
  EXPECT_TRUE(Bitmap(Form1->Original) == Pattern(16, 8, 2));
  ChooseMenuItem(Form1->ListAllPictures);
  EXPECT_EQ(ListedNames(), std::vector<std::string>{"b.bmp"});
  EXPECT_TRUE(Bitmap(Form1->Original) == Pattern(16, 8, 2));  // still shown
  EXPECT_TRUE(errors.Texts().empty());
}
#endif

// The largest origin is the picture's size less the part of it a box shows, and never below 0. A
// box shows 256 / zoom by 192 / zoom pixels: at 4x that is 64 x 48, so a 600 x 400 picture allows
// at most (536, 352). Each axis is clamped on its own.
TEST(ViewGeometry, OriginStaysOnThePicture) {
  const struct {
    TPoint wanted;
    int zoom, width, height;
    TPoint clamped;
  } rows[] = {
      {{10, 10}, 1, 256, 192, {0, 0}},        // exactly a box: nowhere to go
      {{10, 10}, 1, 100, 50, {0, 0}},         // smaller than a box
      {{500, 500}, 1, 600, 400, {344, 208}},  // 600 - 256, 400 - 192
      {{500, 500}, 2, 600, 400, {472, 304}},  // 128 x 96 shown
      {{600, 600}, 4, 600, 400, {536, 352}},  // 64 x 48 shown
      {{-3, -9}, 4, 600, 400, {0, 0}},       {{30, 20}, 4, 100, 60, {30, 12}},  // the last row ends the box
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ClampViewOrigin(row.wanted, row.zoom, row.width, row.height), row.clamped)
        << row.wanted.X << "," << row.wanted.Y << " zoom " << row.zoom;
  }
}

TEST_F(TMainWindowTest, ZoomShowsTheSameRegionInEveryBoxAndADragPansItOnThePicture) {
  Write("wide.bmp", Pattern(600, 400));
  Start();
  Show();
  const auto expectShown = [&](TPoint origin, int zoom, bool filled = true) {
    const TBitmap shot = Grab(Form1);
    for (TImage* image : Boxes()) {
      EXPECT_EQ(image->Zoom(), zoom);
      EXPECT_EQ(image->ViewOrigin(), origin);
    }
    // Each box's corner square and its last pixel are the region's.
    for (size_t i = 0; i < std::size(kBoxes); ++i) {
      TImage* image = Boxes()[i];
      const TBitmap& bitmap = Bitmap(image);
      for (const TPoint at : {TPoint{0, 0}, TPoint{255, 191}}) {
        if (!filled && at.X > 0) continue;
        EXPECT_EQ(ShownPixel(shot, kBoxes[i].X + at.X, kBoxes[i].Y + at.Y),
                  PixelOf(bitmap, origin.X + at.X / zoom, origin.Y + at.Y / zoom))
            << "box " << i << " at " << at.X << "," << at.Y;
      }
    }
  };
  expectShown({0, 0}, 1);

  ShortCutKeyClick(Form1, '+');  // the centre (128, 96) stays
  EXPECT_TRUE(Form1->Zoom2->Checked());
  expectShown({64, 48}, 2);
  // Dragging in the lower left box by (-100, -50) moves the region by (50, 25).
  FormMousePress(Form1, {400, 350});
  FormMouseMove(Form1, {350, 320});
  FormMouseMove(Form1, {300, 300});
  FormMouseRelease(Form1, {300, 300});
  expectShown({114, 73}, 2);
  // Far beyond the picture's corner: the region ends there.
  FormMousePress(Form1, {700, 400});
  FormMouseMove(Form1, {-2000, -2000});
  FormMouseRelease(Form1, {-2000, -2000});
  expectShown({472, 304}, 2);

  ChooseMenuItem(Form1->Zoom4);
  EXPECT_FALSE(Form1->Zoom2->Checked());
  expectShown({504, 328}, 4);    // centre (536, 352) kept
  ShortCutKeyClick(Form1, '+');  // 4x is the most
  expectShown({504, 328}, 4);
  ShortCutKeyClick(Form1, '-');
  ShortCutKeyClick(Form1, '+', true);  // Ctrl++ as a US keyboard types it
  EXPECT_TRUE(Form1->Zoom4->Checked());
  expectShown({504, 328}, 4);
  ShortCutKeyClick(Form1, '-');
  ShortCutKeyClick(Form1, '-');
  EXPECT_TRUE(Form1->Zoom1->Checked());
  expectShown({344, 208}, 1);

  // Another picture: the region stays on it; a small one shows from its corner.
  Write("small.bmp", Pattern(100, 50, 7));
  DropFiles(Form1, {dir / "small.bmp"});
  EXPECT_TRUE(Bitmap(Form1->Original) == Pattern(100, 50, 7));
  expectShown({0, 0}, 1, false);
  EXPECT_TRUE(errors.Texts().empty());
}

// Under a fit the converted boxes show the fitted 256 x 192: the region stays
// on it at every zoom, and a new picture shows from its corner.
TEST_F(TMainWindowTest, UnderAFitTheRegionStaysOnTheFittedPictureAndANewPictureStartsAtItsCorner) {
  Write("wide.bmp", Pattern(600, 400));
  Write("tall.bmp", Pattern(300, 500, 3));
  Start();
  Show();
  const auto drag = [](TPoint from, TPoint to) {
    FormMousePress(Form1, from);
    FormMouseMove(Form1, to);
    FormMouseRelease(Form1, to);
  };
  const auto expectOrigin = [](TPoint origin) {
    for (TImage* image : Boxes()) EXPECT_EQ(image->ViewOrigin(), origin);
  };
  for (const char key : {'2', '3'}) {
    SCOPED_TRACE(key == '2' ? "fit inside" : "fill");
    ShortCutKeyClick(Form1, key);
    ASSERT_EQ(ShownPictureSize(), (TPoint{256, 192}));
    ASSERT_EQ(Bitmap(Form1->ZX).Width(), 256);
    drag({700, 400}, {400, 300});  // at 1x the fitted picture fills the box
    expectOrigin({0, 0});
    ShortCutKeyClick(Form1, '+');
    expectOrigin({64, 48});
    drag({700, 400}, {-2000, -2000});
    expectOrigin({128, 96});  // 256 - 128, 192 - 96
    ShortCutKeyClick(Form1, '-');
    expectOrigin({0, 0});
    // The shown boxes are all picture: no blank band at the right or bottom.
    const TBitmap shot = Grab(Form1);
    EXPECT_EQ(PixelOf(shot, 616 + 255, 280 + 191), PixelOf(Bitmap(Form1->ZX2), 255, 191));
  }
  // Without a fit, panned at 2x, then another picture: its corner.
  ShortCutKeyClick(Form1, '1');
  ShortCutKeyClick(Form1, '+');
  drag({700, 400}, {600, 350});
  expectOrigin({114, 73});
  ASSERT_EQ(Bitmap(Form1->Original).Height(), 500);                   // tall.bmp, the first listed
  MouseClick(Form1->Files, ItemRect(Form1->Files, 1).CenterPoint());  // wide.bmp
  ASSERT_EQ(Bitmap(Form1->Original).Height(), 400);
  EXPECT_EQ(ViewZoom(), 2);
  expectOrigin({0, 0});
  EXPECT_TRUE(errors.Texts().empty());
}

TEST_F(TMainWindowTest, LevelsInSpectrumColoursChangeOnlyWhatTheBoxesShow) {
  Write("a.bmp", Pattern(256, 192));
  Start();
  Show();
  // A copy taken before the switch, to show at the end that the preview's own pixels never
  // changed.
  const TBitmap zx = Bitmap(Form1->ZX);
  const TBitmap before = Grab(Form1);
  ShortCutKeyClick(Form1, 'L');
  EXPECT_TRUE(ShownMenuItem(Form1->SpectrumLevels).checked);
  // Looks up each shown pixel by the gray value in the box's bitmap. The loop starts at 1 because
  // box 0 holds the original, which must look the same as in the first grab.
  const auto expectColours = [&](bool bright) {
    const TBitmap shot = Grab(Form1);
    const uint32_t* colours = LevelColours(bright);
    for (size_t i = 1; i < std::size(kBoxes); ++i) {
      TImage* image = Boxes()[i];
      for (const TPoint at : {TPoint{3, 5}, TPoint{100, 77}, TPoint{255, 191}}) {
        // Red, green and blue are equal in a gray pixel, so the lowest byte is the level.
        const unsigned gray = PixelOf(Bitmap(image), at.X, at.Y) & 0xFF;
        EXPECT_EQ(ShownPixel(shot, kBoxes[i].X + at.X, kBoxes[i].Y + at.Y), colours[gray] & 0xFFFFFFu);
      }
    }
    // The original keeps its colours.
    EXPECT_EQ(ShownPixel(shot, 330, 30), ShownPixel(before, 330, 30));
  };
  expectColours(false);
  EXPECT_EQ(LevelColours(false)[0] & 0xFFFFFFu, 0u);
  // The table is indexed by gray value, 32 values to a level: 7 * 32 + 15 = 239 is still level 7,
  // the white one. The mask leaves just the colour bytes to compare.
  EXPECT_EQ(LevelColours(false)[7 * 32 + 15] & 0xFFFFFFu, Rgb(0xD7, 0xD7, 0xD7));
  EXPECT_EQ(LevelColours(true)[2 * 32] & 0xFFFFFFu, Rgb(0xFF, 0, 0));  // 2: red
  EXPECT_EQ(LevelColours(true)[1 * 32] & 0xFFFFFFu, Rgb(0, 0, 0xFF));  // 1: blue
  MouseClick(Form1->BrightCheck);                                      // the files' BRIGHT bit
  expectColours(true);
  EXPECT_TRUE(Bitmap(Form1->ZX) == zx);  // what the saves write
  ShortCutKeyClick(Form1, 'L');
  const TBitmap after = Grab(Form1);
  // Offset (10, 20) in the lower right box: the second Ctrl+L brings the gray back there.
  EXPECT_EQ(ShownPixel(after, 330 + 296, 300), ShownPixel(before, 330 + 296, 300));
}

TEST_F(TMainWindowTest, ExportWritesTheChosenSpectrumFilesOfTheRightHandBoxIntoTheFolder) {
  Write("a.bmp", Pattern(256, 192));
  std::filesystem::create_directories(dir / "out");
  Start();
  Show();
  Later([this] {
    ASSERT_NE(Form3, nullptr);
    EXPECT_TRUE(Form3->Visible());
    // The folder it will write to, whole: the listed ".".
    EXPECT_TRUE(SamePathText(Form3->Folder->Caption(), WorkingDirectory())) << Form3->Folder->Caption();
    EXPECT_EQ(Form3->Status->Caption(), "");
    EXPECT_EQ(Form3->BitBtn2->Caption(), "Cancel");
    Form3->Folder->SetCaption(dir / "out");
    Form3->FormatBoxes[1]->SetChecked(false);  // no timex-scr
    // 8 x 1 cells: no standard screen, shown disabled and unticked.
    EXPECT_FALSE(Form3->FormatBoxes[3]->Enabled());
    EXPECT_FALSE(Form3->FormatBoxes[3]->Checked());
    MouseClick(Form3->BitBtn1);  // Export: the dialog stays and says what it wrote
    EXPECT_TRUE(Form3->Visible());
    EXPECT_EQ(Form3->Status->Caption(), "Wrote a_zx.mlt, a.tap");
    EXPECT_EQ(Form3->BitBtn2->Caption(), "Close");
    MouseClick(Form3->BitBtn2);
  });
  ShortCutKeyClick(Form1, 'E');
  EXPECT_TRUE(errors.Texts().empty());
  EXPECT_TRUE(std::filesystem::exists(dir / "out/a_zx.mlt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "out/a_timex.scr"));
  EXPECT_TRUE(std::filesystem::exists(dir / "out/a.tap"));
  EXPECT_FALSE(std::filesystem::exists(dir / "out/a.scr"));
  EXPECT_EQ(std::filesystem::file_size(dir / "out/a_zx.mlt"), 12288u);

  // Cancel writes nothing. With 8 x 8 cells the standard screen is ticked
  // again, as it was before it could not be written.
  std::filesystem::remove(dir / "out/a.tap");
  ChooseMenuItem(Form1->Cells[3]);
  Later([] {
    EXPECT_EQ(Form3->Status->Caption(), "");
    EXPECT_EQ(Form3->BitBtn2->Caption(), "Cancel");
    EXPECT_TRUE(Form3->FormatBoxes[3]->Enabled());
    EXPECT_TRUE(Form3->FormatBoxes[3]->Checked());
    KeyClickFocused(Form3, TKey::Escape);
  });
  ChooseMenuItem(Form1->ExportFiles);
  EXPECT_FALSE(std::filesystem::exists(dir / "out/a.tap"));
}

// Every format the right-hand conversion can be written in is offered, the
// others greyed out: what the dialog offers is what writes without an error,
// for every palette and cell size.
TEST_F(TMainWindowTest, ExportOffersExactlyTheFormatsTheConversionCanBeWrittenIn) {
  Write("a.bmp", Pattern(256, 192));
  Start();
  Show();
  std::vector<TFormatId> formats = ExportFormats();
  for (TFormatId id : {TFormatId::ZxMlt, TFormatId::TimexScr, TFormatId::Tap, TFormatId::Scr, TFormatId::Img,
                       TFormatId::Z80, TFormatId::Sna}) {
    EXPECT_NE(std::find(formats.begin(), formats.end(), id), formats.end()) << FormatOf(id).name;
  }
  formats.insert(formats.end(), {TFormatId::Mlt, TFormatId::Raw, TFormatId::Bmp});
  std::filesystem::create_directories(dir / "out");
  for (TMenuItem* colours :
       {Form1->GrayLevels, Form1->SpectrumColours, Form1->GigascreenColours, Form1->UlaPlusColours}) {
    for (TMenuItem* cells : Form1->Cells) {
      // The gigascreen's and ULAplus's cells are 8 x 8 whatever the menu's
      // (their search is the slowest conversion): one of the menu's cells.
      const bool eightOnly = colours == Form1->GigascreenColours || colours == Form1->UlaPlusColours;
      if (eightOnly && cells != Form1->Cells[0]) continue;
      ChooseMenuItem(colours);
      ChooseMenuItem(cells);
      for (const TMachineChoice& machine : MachineChoices()) {
        for (TFormatId id : formats) {
          std::vector<std::string> written;
          bool wrote = true;
          try {
            ExportSpectrumFiles({id}, dir / "out", written, machine.machine);
          } catch (const Exception&) {
            wrote = false;
          }
          EXPECT_EQ(CanHold(id, ExportSettings(id, machine.machine)), wrote)
              << FormatOf(id).name << " " << colours->Caption() << " " << cells->Caption() << " "
              << machine.caption;
        }
      }
    }
  }
  // The dialog's boxes say the same: of a gigascreen, tap and img; of a
  // ULAplus screen, tap and its 6976-byte scr.
  const struct {
    TMenuItem* TForm1::*colours;
    std::vector<std::string> written;
    uint64_t size;  // of the last
  } rows[] = {{&TForm1::GigascreenColours, {"a.tap", "a.img"}, 13824},
              {&TForm1::UlaPlusColours, {"a.tap", "a.scr"}, 6976}};
  for (const auto& row : rows) {
    ChooseMenuItem(Form1->*row.colours);
    std::filesystem::remove_all(dir / "out");
    std::filesystem::create_directories(dir / "out");
    Later([this, &row] {
      Form3->Folder->SetCaption(dir / "out");
      for (size_t i = 0; i < Form3->FormatBoxes.size(); ++i) {
        const std::string name = FormatOf(ExportFormats()[i]).name;
        const bool offered = name == "tap" || row.written.back().ends_with(name);
        EXPECT_EQ(ShownEnabled(Form3->FormatBoxes[i]), offered) << name;
        EXPECT_EQ(Form3->FormatBoxes[i]->Checked(), offered) << name;
      }
      MouseClick(Form3->BitBtn1);
      EXPECT_EQ(Form3->Status->Caption(), "Wrote " + row.written[0] + ", " + row.written[1]);
      MouseClick(Form3->BitBtn2);
    });
    ChooseMenuItem(Form1->ExportFiles);
    EXPECT_EQ(DirectoryNames(dir / "out").size(), 2u);
    EXPECT_EQ(std::filesystem::file_size(dir / ("out/" + row.written.back())), row.size);
  }
  EXPECT_TRUE(errors.Texts().empty());
}

// The machine's choice: none offers no snapshot and writes the tape without
// a routine; a machine offers z80 (and sna for the 48K only) and puts the
// routine on the tape. Checking one choice unchecks the others.
TEST_F(TMainWindowTest, ExportMakesTheDisplayRoutineForTheMachineChosen) {
  Write("a.bmp", Pattern(256, 192));
  for (const char* sub : {"none", "48k", "128k"})
    std::filesystem::create_directories(dir / ("out/" + std::string(sub)));
  Start();
  Show();
  ChooseMenuItem(Form1->Cells[1]);  // 8 x 2
  const auto box = [](TFormatId id) {
    const std::vector<TFormatId> formats = ExportFormats();
    return Form3->FormatBoxes[size_t(std::find(formats.begin(), formats.end(), id) - formats.begin())];
  };
  const auto exportTo = [this](const char* sub) {
    Form3->Folder->SetCaption(dir / ("out/" + std::string(sub)));
    MouseClick(Form3->BitBtn1);
  };
  Later([&] {
    ASSERT_EQ(Form3->MachineButtons.size(), MachineChoices().size());
    EXPECT_EQ(Form3->Machine(), TMachineModel::None);
    EXPECT_TRUE(Form3->MachineButtons[0]->Checked());
    for (TFormatId id : {TFormatId::Z80, TFormatId::Sna}) EXPECT_FALSE(ShownEnabled(box(id)));
    for (TFormatId id : {TFormatId::ZxMlt, TFormatId::TimexScr}) box(id)->SetChecked(false);
    exportTo("none");
    EXPECT_EQ(Form3->Status->Caption(), "Wrote a.tap");
    MouseClick(Form3->MachineButtons[2]);  // 128K and +2
    EXPECT_EQ(Form3->Machine(), TMachineModel::Spectrum128);
    EXPECT_FALSE(Form3->MachineButtons[0]->Checked());
    EXPECT_TRUE(ShownEnabled(box(TFormatId::Z80)));
    EXPECT_TRUE(box(TFormatId::Z80)->Checked());
    EXPECT_FALSE(ShownEnabled(box(TFormatId::Sna)));
    exportTo("128k");
    EXPECT_EQ(Form3->Status->Caption(), "Wrote a.tap, a.z80");
    MouseClick(Form3->MachineButtons[1]);  // 48K
    EXPECT_FALSE(Form3->MachineButtons[2]->Checked());
    EXPECT_TRUE(ShownEnabled(box(TFormatId::Sna)));
    exportTo("48k");
    EXPECT_EQ(Form3->Status->Caption(), "Wrote a.tap, a.z80, a.sna");
    MouseClick(Form3->BitBtn2);
  });
  ChooseMenuItem(Form1->ExportFiles);
  EXPECT_TRUE(errors.Texts().empty());
  const auto bytes = [this](const char* file) { return ReadBytes(dir / ("out/" + std::string(file))); };
  EXPECT_EQ(DirectoryNames(dir / "out/none").size(), 1u);
  EXPECT_EQ(bytes("48k/a.sna").size(), 49179u);
  EXPECT_NE(bytes("none/a.tap"), bytes("48k/a.tap"));
  EXPECT_NE(bytes("48k/a.tap"), bytes("128k/a.tap"));
  EXPECT_NE(bytes("48k/a.z80"), bytes("128k/a.z80"));

  // The choice stays for the next export; 8 x 8 cells offer no snapshot,
  // and the tape is the standard one.
  ChooseMenuItem(Form1->Cells[3]);
  Later([&] {
    EXPECT_EQ(Form3->Machine(), TMachineModel::Spectrum48);
    for (TFormatId id : {TFormatId::Z80, TFormatId::Sna}) EXPECT_FALSE(ShownEnabled(box(id)));
    EXPECT_TRUE(ShownEnabled(box(TFormatId::Tap)));
    KeyClickFocused(Form3, TKey::Escape);
  });
  ChooseMenuItem(Form1->ExportFiles);
}

// Export > Folder... > OK: the chooser hands the input back to the export
// dialog (not to the main window below it), which a click then reaches.
TEST_F(TMainWindowTest, ChoosingTheExportFolderReturnsToTheExportDialog) {
  Write("a.bmp", Pattern(256, 192));
  std::filesystem::create_directories(dir / "out");
  Start();
  Show();
  bool exportTookInput = false, mainBlocked = false;
  Later([&] {
    Later([&] {
      ProcessEvents();
      EXPECT_TRUE(TakesInputSoon(Form2));
      Form2->DirectoryListBox1->SetDirectory(dir / "out");
      MouseClick(Form2->BitBtn1);  // OK
    });
    MouseClick(Form3->ChooseFolder);
    ProcessEvents();
    exportTookInput = TakesInputSoon(Form3);
    mainBlocked = !TakesInput(Form1);
    EXPECT_TRUE(SamePathText(Form3->Folder->Caption(), dir / "out")) << Form3->Folder->Caption();
    MouseClick(Form3->BitBtn1);
    EXPECT_EQ(Form3->Status->Caption(), "Wrote a_zx.mlt, a_timex.scr, a.tap");
    MouseClick(Form3->BitBtn2);
  });
  ChooseMenuItem(Form1->ExportFiles);
  EXPECT_TRUE(exportTookInput);
  EXPECT_TRUE(mainBlocked);
  ProcessEvents();
  EXPECT_TRUE(TakesInputSoon(Form1));
  EXPECT_TRUE(std::filesystem::exists(dir / "out/a_timex.scr"));
  EXPECT_TRUE(errors.Texts().empty());
}

// The choice is queued because Run() does not return until the loop ends. The watchdog terminates
// the loop if Exit fails to, so that a failure cannot hang the whole program.
TEST_F(TMainWindowTest, ExitEndsTheLoop) {
  Start();
  TWatchdog watchdog(10000, [] { Application->Terminate(); });
  Later([] { ChooseMenuItem(Form1->ExitProgram); });
  Application->Run();
  EXPECT_FALSE(Form1->Visible());
}

// A step on a picture larger than the boxes paints their part first and makes
// the rest beside it; steps one after another stop the rest of the one
// before, and the images are then those of one step at the final settings.
// A save at once after a step writes the whole conversion.
TEST_F(TMainWindowTest, StepsPaintTheBoxesFirstAndEndAsOneStepAtTheFinalSettings) {
  Write("a.bmp", Pattern(1000, 900));
  Start();
  Show();
  ShortCutKeyClick(Form1, 'K');  // the Spectrum's colours
  ShortCutKeyClick(Form1, 'D');
  ShortCutKeyClick(Form1, 'D');  // diffusion: a fast pass, then the refinement
  ASSERT_EQ(BoxSettings(true).dither, TDither::Diffusion);
  ShortCutKeyClick(Form1, '+');
  FormMousePress(Form1, {700, 400});
  FormMouseMove(Form1, {300, 100});
  FormMouseRelease(Form1, {300, 100});
  const TPoint origin = ViewOrigin();
  ASSERT_GT(origin.Y, 0);
  for (int i = 0; i < 3; ++i) KeyClick(Form1->Bright, TKey::Right);
  // The boxes show the refined part; the caption says nothing of a preview.
  EXPECT_EQ(Form1->Label2->Caption(), "Best pair, colours, diffused");
  const TConvertResult whole = ConvertPicture(Bitmap(Form1->Original), BoxSettings(true));
  // The part only, perhaps: the rest may still be making the other rows.
  const TBitmap& shown = Bitmap(Form1->ZX2);
  for (int y = origin.Y; y < origin.Y + 96; ++y) {
    for (int x = origin.X; x < origin.X + 128; ++x) {
      ASSERT_EQ(PixelOf(shown, x, y), PixelOf(whole.preview, x, y)) << x << "," << y;
    }
  }
  MouseClick(Form1->Button2);  // Save MLT of the right-hand box, at once
  const std::string saved = ReadBytes("a.mlt");
  EXPECT_TRUE(Bitmap(Form1->ZX2) == whole.preview);
  std::filesystem::create_directory("expected");
  WriteOutput(whole, BoxSettings(true), FormatOf(TFormatId::Mlt), "expected/a.bmp");
  EXPECT_EQ(saved, ReadBytes("expected/a.mlt"));
  EXPECT_TRUE(errors.Texts().empty());
}

// The Original box shows what the other three were made from: the fitted
// picture under each fit, the loaded one without.
TEST_F(TMainWindowTest, TheOriginalBoxShowsThePictureTheOthersAreMadeFrom) {
  Write("a.bmp", Pattern(600, 400));
  Start();
  Show();
  for (const TFit fit : {TFit::Contain, TFit::Cover, TFit::None}) {
    SCOPED_TRACE(int(fit));
    ShortCutKeyClick(Form1, fit == TFit::Contain ? '2' : fit == TFit::Cover ? '3' : '1');
    TBitmap expected;
    ApplyFit(Bitmap(Form1->Original), expected, fit, TPad::White);
    const TBitmap shot = Grab(Form1);
    for (const TPoint at : {TPoint{0, 0}, TPoint{255, 191}, TPoint{100, 30}, TPoint{128, 96}}) {
      EXPECT_EQ(PixelOf(shot, kBoxes[0].X + at.X, kBoxes[0].Y + at.Y), PixelOf(expected, at.X, at.Y))
          << at.X << "," << at.Y;
    }
  }
  EXPECT_TRUE(errors.Texts().empty());
}

// The menus by keyboard: Alt and a menu's letter opens it.
TEST_F(TMainWindowTest, AltAndAMenusLetterOpensIt) {
  Start();
  Show();
  EXPECT_EQ(AltKeyOpensMenu(Form1, 'F'), "&File");
  EXPECT_EQ(AltKeyOpensMenu(Form1, 'V'), "&View");
  EXPECT_TRUE(errors.Texts().empty());
}
