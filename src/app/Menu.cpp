// The main window's menu bar and its handlers: each reads the menu, calls the
// program's functions and returns.
//
//   File  Open picture... (Ctrl+O), Select directory..., List PNG and JPEG
//         too, Export Spectrum files... (Ctrl+E), Save settings..., Load
//         settings..., Exit
//   Picture     As it is (Ctrl+1), Fit inside the screen (Ctrl+2), Fill the
//               screen (Ctrl+3); Pad white or black; Cells 8 x 1 .. 8 x 8;
//               Adjust... (the picture panel, app/Adjust.h)
//   Conversion  Gray levels (Ctrl+G), Spectrum colours (Ctrl+K), Gigascreen
//               (two screens mixed) or ULAplus colours; Dithering
//               none, ordered, diffusion and the six of the dither table
//               after them (Ctrl+D steps through them all); Best pair for
//               the left-hand box and for the right-hand box
//   View  Levels in Spectrum colours (Ctrl+L), Zoom 1x / 2x / 4x, Zoom in
//         (Ctrl+plus), Zoom out (Ctrl+minus)
#include "app/FileList.h"
#include "app/Pipeline.h"
#include "app/Save.h"
#include "app/Settings.h"
#include "app/View.h"
#include "app/main.h"

namespace {
TMenuItem* NewItem(TMainMenu* menu, TMenuItem* parent, const std::string& caption, char key = 0) {
  auto* item = new TMenuItem(menu);
  item->SetCaption(caption);
  item->SetShortCut({key});
  parent->Add(item);
  return item;
}

// A radio item of group; the first of a group starts checked.
TMenuItem* NewRadio(TMainMenu* menu, TMenuItem* parent, const std::string& caption, int group, char key = 0) {
  TMenuItem* item = NewItem(menu, parent, caption, key);
  item->SetRadioItem(true);
  item->SetAutoCheck(true);
  item->SetGroupIndex(group);
  bool first = true;
  for (int i = 0; i + 1 < parent->Count(); ++i) {
    const TMenuItem* other = parent->Items(i);
    if (other->RadioItem() && other->GroupIndex() == group) first = false;
  }
  if (first) item->SetChecked(true);
  return item;
}

TMenuItem* NewZoom(TMainMenu* menu, TMenuItem* parent, const std::string& caption) {
  return NewRadio(menu, parent, caption, 1);
}

int ZoomOf(const TMenuItem* item) { return item == Form1->Zoom4 ? 4 : item == Form1->Zoom2 ? 2 : 1; }
TMenuItem* ZoomItem(int zoom) { return zoom == 4 ? Form1->Zoom4 : zoom == 2 ? Form1->Zoom2 : Form1->Zoom1; }
}  // namespace

void TForm1::CreateMenu() {
  // A new window starts with the designed view.
  ResetView();
  MainMenu1 = new TMainMenu(this);
  TMainMenu* menu = MainMenu1;
  FileMenu = NewItem(menu, menu->Items, "&File");
  OpenPicture = NewItem(menu, FileMenu, "&Open picture...", 'O');
  SelectDirectory = NewItem(menu, FileMenu, "Select &directory...");
  ListAllPictures = NewItem(menu, FileMenu, "&List PNG and JPEG too");
  ListAllPictures->SetAutoCheck(true);
  NewItem(menu, FileMenu, "-");
  ExportFiles = NewItem(menu, FileMenu, "&Export Spectrum files...", 'E');
  NewItem(menu, FileMenu, "-");
  SaveSettings = NewItem(menu, FileMenu, "&Save settings...");
  LoadSettings = NewItem(menu, FileMenu, "Lo&ad settings...");
  NewItem(menu, FileMenu, "-");
  ExitProgram = NewItem(menu, FileMenu, "E&xit");
  PictureMenu = NewItem(menu, menu->Items, "&Picture");
  FitNone = NewRadio(menu, PictureMenu, "&As it is", 2, '1');
  FitContain = NewRadio(menu, PictureMenu, "&Fit inside the screen", 2, '2');
  FitCover = NewRadio(menu, PictureMenu, "F&ill the screen", 2, '3');
  NewItem(menu, PictureMenu, "-");
  PadWhite = NewRadio(menu, PictureMenu, "Pad &white", 3);
  PadBlack = NewRadio(menu, PictureMenu, "Pad &black", 3);
  NewItem(menu, PictureMenu, "-");
  const char* cells[] = {"Cells 8 x &1", "Cells 8 x &2", "Cells 8 x &4", "Cells 8 x &8"};
  for (int i = 0; i < 4; ++i) Cells[i] = NewRadio(menu, PictureMenu, cells[i], 4);
  NewItem(menu, PictureMenu, "-");
  AdjustPicture = NewItem(menu, PictureMenu, "A&djust...");
  ConversionMenu = NewItem(menu, menu->Items, "&Conversion");
  GrayLevels = NewRadio(menu, ConversionMenu, "&Gray levels", 5, 'G');
  SpectrumColours = NewRadio(menu, ConversionMenu, "&Spectrum colours", 5, 'K');
  // Both of 8 x 8 cells, whatever the Picture menu's cells.
  GigascreenColours = NewRadio(menu, ConversionMenu, "Gigascreen (&two screens mixed)", 5);
  UlaPlusColours = NewRadio(menu, ConversionMenu, "&ULAplus colours", 5);
  NewItem(menu, ConversionMenu, "-");
  DitherNone = NewRadio(menu, ConversionMenu, "Dithering &none", 6);
  DitherOrdered = NewRadio(menu, ConversionMenu, "Dithering &ordered", 6);
  DitherDiffusion = NewRadio(menu, ConversionMenu, "Dithering d&iffusion", 6);
  const char* more[] = {"Dithering &Floyd-Steinberg", "Dithering &Atkinson", "Dithering &Jarvis",
                        "Dithering Stuc&ki",          "Dithering Si&erra",   "Dithering &blue noise"};
  for (int i = 0; i < 6; ++i) MoreDithers[i] = NewRadio(menu, ConversionMenu, more[i], 6);
  NextDither = NewItem(menu, ConversionMenu, "Ne&xt dithering", 'D');
  NewItem(menu, ConversionMenu, "-");
  BestPairLeft = NewItem(menu, ConversionMenu, "Best pair for the &left-hand box");
  BestPairRight = NewItem(menu, ConversionMenu, "Best pair for the &right-hand box");
  BestPairLeft->SetAutoCheck(true);
  BestPairRight->SetAutoCheck(true);
  ViewMenu = NewItem(menu, menu->Items, "&View");
  SpectrumLevels = NewItem(menu, ViewMenu, "Levels in Spectrum &colours", 'L');
  SpectrumLevels->SetAutoCheck(true);
  NewItem(menu, ViewMenu, "-");
  Zoom1 = NewZoom(menu, ViewMenu, "Zoom &1x");
  Zoom2 = NewZoom(menu, ViewMenu, "Zoom &2x");
  Zoom4 = NewZoom(menu, ViewMenu, "Zoom &4x");
  ZoomIn = NewItem(menu, ViewMenu, "Zoom &in", '+');
  ZoomOut = NewItem(menu, ViewMenu, "Zoom o&ut", '-');

  OpenPictureDialog = new TOpenDialog(this);
  OpenPictureDialog->Options = ofFileMustExist | ofEnableSizing;
  OpenPictureDialog->Filter = "Pictures (BMP, PNG, JPEG)|*.bmp;*.png;*.jpg;*.jpeg|All files|*";

  OpenPicture->OnClick = Handler(this, &TForm1::OpenPictureClick);
  for (TMenuItem* mode : {FitNone, FitContain, FitCover, PadWhite, PadBlack, Cells[0], Cells[1], Cells[2],
                          Cells[3], GrayLevels, SpectrumColours, GigascreenColours, UlaPlusColours,
                          DitherNone, DitherOrdered, DitherDiffusion, BestPairLeft, BestPairRight}) {
    mode->OnClick = Handler(this, &TForm1::ModeClick);
  }
  for (TMenuItem* dither : MoreDithers) dither->OnClick = Handler(this, &TForm1::ModeClick);
  NextDither->OnClick = Handler(this, &TForm1::NextDitherClick);
  SelectDirectory->OnClick = Handler(this, &TForm1::DirectoryClick);
  ListAllPictures->OnClick = Handler(this, &TForm1::ListAllPicturesClick);
  ExportFiles->OnClick = Handler(this, &TForm1::ExportFilesClick);
  CreateSettingsDialogs(this);
  SaveSettings->OnClick = Handler(this, &TForm1::SaveSettingsClick);
  LoadSettings->OnClick = Handler(this, &TForm1::LoadSettingsClick);
  AdjustPicture->OnClick = Handler(this, &TForm1::AdjustPictureClick);
  ExitProgram->OnClick = Handler(this, &TForm1::ExitProgramClick);
  SpectrumLevels->OnClick = Handler(this, &TForm1::SpectrumLevelsClick);
  for (TMenuItem* zoom : {Zoom1, Zoom2, Zoom4}) zoom->OnClick = Handler(this, &TForm1::ZoomClick);
  ZoomIn->OnClick = Handler(this, &TForm1::ZoomInClick);
  ZoomOut->OnClick = Handler(this, &TForm1::ZoomOutClick);
  // The levels' colours follow the BRIGHT bit the files will carry.
  BrightCheck->OnClick = [](TObject*) { ApplyView(); };
  SetMenu(MainMenu1);
}

void TForm1::OpenPictureClick(TObject*) {
  if (OpenPictureDialog->Execute()) OpenPath(OpenPictureDialog->FileName);
}

void TForm1::ListAllPicturesClick(TObject*) { ListAgain(); }

// Every option recomputes at once, as a slider step does; the saves follow
// what the boxes' files can hold.
void TForm1::ModeClick(TObject*) {
  Recompute();
  UpdateSaveButtons();
}

void TForm1::NextDitherClick(TObject*) {
  DitherItem(TDither((int(MenuDither()) + 1) % int(std::size(kDitherTable))))->SetChecked(true);
  Recompute();
}

void TForm1::ExitProgramClick(TObject*) { Close(); }

void TForm1::SpectrumLevelsClick(TObject*) { ApplyView(); }

void TForm1::ZoomClick(TObject* Sender) { SetViewZoom(ZoomOf(static_cast<TMenuItem*>(Sender))); }

void TForm1::ZoomInClick(TObject*) {
  ZoomItem(ViewZoom() == 1 ? 2 : 4)->SetChecked(true);
  SetViewZoom(ViewZoom() == 1 ? 2 : 4);
}

void TForm1::ZoomOutClick(TObject*) {
  ZoomItem(ViewZoom() == 4 ? 2 : 1)->SetChecked(true);
  SetViewZoom(ViewZoom() == 4 ? 2 : 1);
}

// The first path counts, as when one file is opened.
void TForm1::FormDropFiles(TObject*, const std::vector<std::string>& Paths) { OpenPath(Paths.front()); }

void TForm1::BoxMouseDown(TObject*, int X, int Y) { StartDrag(X, Y); }

void TForm1::BoxMouseMove(TObject*, int X, int Y) { DragTo(X, Y); }
