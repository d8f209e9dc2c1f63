// The main window's menu bar and its handlers: each reads the menu, calls the
// program's functions and returns.
//
//   File  Open picture... (Ctrl+O), Select directory..., List PNG and JPEG
//         too, Export Spectrum files... (Ctrl+E), Exit
//   View  Levels in Spectrum colours (Ctrl+L), Zoom 1x / 2x / 4x, Zoom in
//         (Ctrl+plus), Zoom out (Ctrl+minus)
#include "app/FileList.h"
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

template <class Form>
TNotifyEvent Handler(Form* form, void (Form::*method)(TObject*)) {
  return [form, method](TObject* sender) { (form->*method)(sender); };
}

TMenuItem* NewZoom(TMainMenu* menu, TMenuItem* parent, const std::string& caption) {
  TMenuItem* item = NewItem(menu, parent, caption);
  item->SetRadioItem(true);
  item->SetAutoCheck(true);
  item->SetGroupIndex(1);
  return item;
}

int ZoomOf(const TMenuItem* item) { return item == Form1->Zoom4 ? 4 : item == Form1->Zoom2 ? 2 : 1; }
TMenuItem* ZoomItem(int zoom) { return zoom == 4 ? Form1->Zoom4 : zoom == 2 ? Form1->Zoom2 : Form1->Zoom1; }
}  // namespace

void TForm1::CreateMenu() {
  // A new window starts with the designed view.
  ResetView();
  MainMenu1 = new TMainMenu(this);
  TMainMenu* menu = MainMenu1;
  FileMenu = NewItem(menu, menu->Items, "File");
  OpenPicture = NewItem(menu, FileMenu, "Open picture...", 'O');
  SelectDirectory = NewItem(menu, FileMenu, "Select directory...");
  ListAllPictures = NewItem(menu, FileMenu, "List PNG and JPEG too");
  ListAllPictures->SetAutoCheck(true);
  NewItem(menu, FileMenu, "-");
  ExportFiles = NewItem(menu, FileMenu, "Export Spectrum files...", 'E');
  NewItem(menu, FileMenu, "-");
  ExitProgram = NewItem(menu, FileMenu, "Exit");
  ViewMenu = NewItem(menu, menu->Items, "View");
  SpectrumLevels = NewItem(menu, ViewMenu, "Levels in Spectrum colours", 'L');
  SpectrumLevels->SetAutoCheck(true);
  NewItem(menu, ViewMenu, "-");
  Zoom1 = NewZoom(menu, ViewMenu, "Zoom 1x");
  Zoom2 = NewZoom(menu, ViewMenu, "Zoom 2x");
  Zoom4 = NewZoom(menu, ViewMenu, "Zoom 4x");
  Zoom1->SetChecked(true);
  ZoomIn = NewItem(menu, ViewMenu, "Zoom in", '+');
  ZoomOut = NewItem(menu, ViewMenu, "Zoom out", '-');

  OpenPictureDialog = new TOpenDialog(this);
  OpenPictureDialog->Options = ofFileMustExist | ofEnableSizing;
  OpenPictureDialog->Filter = "Pictures (BMP, PNG, JPEG)|*.bmp;*.png;*.jpg;*.jpeg|All files|*";

  OpenPicture->OnClick = Handler(this, &TForm1::OpenPictureClick);
  SelectDirectory->OnClick = Handler(this, &TForm1::DirectoryClick);
  ListAllPictures->OnClick = Handler(this, &TForm1::ListAllPicturesClick);
  ExportFiles->OnClick = Handler(this, &TForm1::ExportFilesClick);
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
