#include "app/main.h"

#include "app/FileList.h"
#include "app/Pipeline.h"
#include "app/Save.h"
#include "app/View.h"
#include "pipeline/Settings.h"

#include "data/window-icon.xpm"

TForm1* Form1 = nullptr;
std::string CurrentFile;
std::string CurrentDir;
std::string StartPath;

namespace {
TImage* NewImage(TForm* form, int left, int top) {
  auto* image = new TImage(form);
  image->SetBounds(left, top, 256, 192);
  return image;
}

TBevel* NewFrame(TForm* form, int left, int top) {
  auto* bevel = new TBevel(form);
  bevel->SetBounds(left, top, 260, 196);
  bevel->SetShape(bsFrame);
  bevel->SetStyle(bsRaised);
  return bevel;
}

TButton* NewButton(TForm* form, int left, int top, int width, int height, const std::string& caption) {
  auto* button = new TButton(form);
  button->SetBounds(left, top, width, height);
  button->SetCaption(caption);
  return button;
}

TLabel* NewLabel(TForm* form, int left, int top, const std::string& caption) {
  auto* label = new TLabel(form);
  label->SetBounds(left, top, 0, 13);
  label->SetCaption(caption);
  return label;
}

TTrackBar* NewSlider(TForm* form, int top) {
  auto* slider = new TTrackBar(form);
  slider->SetBounds(96, top, 777, 33);
  slider->SetMax(2 * kOffsetRange);
  slider->SetPosition(kOffsetRange);
  slider->SetOrientation(trHorizontal);
  slider->SetTickMarks(tmBottomRight);
  slider->SetTickStyle(tsAuto);
  slider->SetFrequency(25);
  slider->SetThumbLength(25);
  slider->SetPageSize(10);
  slider->SetLineSize(1);
  slider->SetSelection(0, 0);
  slider->SetTabStop(false);
  return slider;
}

TLabel* NewValueLabel(TForm* form, int top) {
  auto* label = new TLabel(form);
  label->SetAutoSize(false);
  label->SetBounds(832, top, 33, 13);
  label->SetAlignment(taRightJustify);
  label->SetFont({"MS Sans Serif", 13, true, clWindowText});
  label->SetCaption("+50");
  return label;
}
}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
  SetCaption("BMP > Velmora Dapplework Converter v1.00");
  SetBorderStyle(bsDialog);
  SetBorderIcons(biSystemMenu);
  SetClientWidth(888);
  SetClientHeight(643);
  SetPosition(poScreenCenter);
  SetColor(clBtnFace);
  SetFont({"MS Sans Serif", 11, false, clWindowText});
  SetIcon(TIcon(window_icon_xpm));

  Original = NewImage(this, 320, 24);
  Gray = NewImage(this, 616, 24);
  Bright = NewSlider(this, 552);
  Contrast = NewSlider(this, 600);
  ZX = NewImage(this, 320, 280);
  Directory = NewButton(this, 16, 475, 273, 30, "Select directory");
  ZX2 = NewImage(this, 616, 280);
  Bevel1 = NewFrame(this, 318, 22);
  Bevel3 = NewFrame(this, 614, 278);
  Bevel4 = NewFrame(this, 318, 278);
  Bevel5 = NewFrame(this, 614, 22);
  Label1 = NewLabel(this, 376, 264, "Mean-split cells");
  Save1 = NewButton(this, 320, 480, 75, 25, "Save BMP");
  Save2 = NewButton(this, 616, 480, 75, 25, "Save BMP");
  Reset = NewButton(this, 16, 552, 73, 73, "Reset ALL");
  Label2 = NewLabel(this, 688, 264, "Dominant-level cells");
  Label4 = NewLabel(this, 432, 8, "Original");
  Label5 = NewLabel(this, 720, 8, "Grayscale");
  Button1 = NewButton(this, 408, 480, 75, 25, "Save MLT");
  Button2 = NewButton(this, 704, 480, 75, 25, "Save MLT");
  Button4 = NewButton(this, 496, 480, 75, 25, "Save RAW");
  Button5 = NewButton(this, 792, 480, 75, 25, "Save RAW");
  BrightValue = NewValueLabel(this, 536);
  ContrastValue = NewValueLabel(this, 584);
  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->Options = ofEnableSizing;
  Files = new TListBox(this);
  Files->SetBounds(16, 24, 273, 449);
  Files->SetFont({"MS Sans Serif", 13, true, clWindowText});
  Files->SetSorted(true);
  Files->SetMultiSelect(true);
  Files->SetItemHeight(16);
  Label3 = NewLabel(this, 104, 540, "Brightness");
  Label6 = NewLabel(this, 104, 588, "Contrast");
  BrightCheck = new TCheckBox(this);
  BrightCheck->SetBounds(16, 512, 153, 17);
  BrightCheck->SetCaption("Set BRIGHT bit in MLT files");
  BrightCheck->SetChecked(false);
  Label7 = NewLabel(this, 112, 8, "BMP files listing");
  GroupBox1 = new TGroupBox(this);
  GroupBox1->SetBounds(320, 240, 553, 9);

  OnCreate = Handler(this, &TForm1::FormCreate);
  Bright->OnChange = Handler(this, &TForm1::BrightChange);
  Contrast->OnChange = Handler(this, &TForm1::ContrastChange);
  Directory->OnClick = Handler(this, &TForm1::DirectoryClick);
  Save1->OnClick = Handler(this, &TForm1::Save1Click);
  Save2->OnClick = Handler(this, &TForm1::Save2Click);
  Reset->OnClick = Handler(this, &TForm1::ResetClick);
  Button1->OnClick = Handler(this, &TForm1::Button1Click);
  Button2->OnClick = Handler(this, &TForm1::Button2Click);
  Button4->OnClick = Handler(this, &TForm1::Button4Click);
  Button5->OnClick = Handler(this, &TForm1::Button5Click);
  Files->OnClick = Handler(this, &TForm1::FilesClick);

  CreateMenu();
  OnDropFiles = [this](TObject* sender, const std::vector<std::string>& paths) {
    FormDropFiles(sender, paths);
  };
  for (TImage* image : {Original, Gray, ZX, ZX2}) {
    image->OnMouseDown = [this](TObject* sender, int x, int y) { BoxMouseDown(sender, x, y); };
    image->OnMouseMove = [this](TObject* sender, int x, int y) { BoxMouseMove(sender, x, y); };
  }
}

// The rest of a conversion ends with the window; a failure of it has
// nobody left to tell.
TForm1::~TForm1() {
  try {
    FinishConversion();
  } catch (...) {
  }
}

// A start path that names nothing is reported, and "." listed as usual.
void TForm1::FormCreate(TObject*) {
  SetDoubleBuffered(true);
  if (StartPath.empty() || !OpenStartPath(StartPath)) ListBmpFiles(".");
  Recompute();
}

void TForm1::BrightChange(TObject*) { Recompute(); }

void TForm1::ContrastChange(TObject*) { Recompute(); }

// Each position that really changes recomputes inside its setter, so a reset
// recomputes once, twice or three times; the result is the same.
void TForm1::ResetClick(TObject*) {
  Contrast->SetPosition(kOffsetRange);
  Bright->SetPosition(kOffsetRange);
  Recompute();
}

void TForm1::Save2Click(TObject*) { SavePreviewBmp(*Form1->ZX2->Picture->Bitmap); }

void TForm1::Save1Click(TObject*) { SavePreviewBmp(*Form1->ZX->Picture->Bitmap); }

void TForm1::Button4Click(TObject*) { SaveRaw(*Form1->ZX->Picture->Bitmap); }

void TForm1::Button5Click(TObject*) { SaveRaw(*Form1->ZX2->Picture->Bitmap); }

void TForm1::Button1Click(TObject*) { SaveMlt(*Form1->ZX->Picture->Bitmap); }

void TForm1::Button2Click(TObject*) { SaveMlt(*Form1->ZX2->Picture->Bitmap); }
