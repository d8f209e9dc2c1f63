#include "app/Adjust.h"

#include "app/Pipeline.h"
#include "app/main.h"
#include "pipeline/SettingOptions.h"
#include "screen/PairSearch.h"

#include <cstdio>

TForm4* Form4 = nullptr;

namespace {
constexpr int kWidth = 616;
constexpr int kBoxWidth = 64;

struct TSliderRow {
  const char* title;
  int min, max, frequency;
};
// In TForm4::Sliders' order.
constexpr TSliderRow kRows[] = {{"Saturation", -kSaturationRange, kSaturationRange, 25},
                                {"Gamma", kGammaMin, kGammaMax, 25},
                                {"Hue", -kHueRange, kHueRange, 45},
                                {"Sharpen", 0, kSharpenMax, 10}};

int& ValueOf(TAdjustments& adjust, int row) {
  return row == 0 ? adjust.saturation : row == 1 ? adjust.gamma : row == 2 ? adjust.hue : adjust.sharpen;
}

std::string ValueText(int row, int value) {
  char text[16];
  if (row == 1) {
    std::snprintf(text, sizeof text, "%d.%02d", value / 100, value % 100);
  } else {
    std::snprintf(text, sizeof text, "%d", value);
  }
  return text;
}

// Colour c of the normal half is bit c, of the bright half bit 8 + c.
TExcluded BothHalves(int colour) { return TExcluded(0x101u << colour); }
TExcluded BrightHalf(int colour) { return TExcluded(0x100u << colour); }
}  // namespace

TForm4::TForm4(TComponent* Owner) : TForm(Owner) {
  SetCaption("Adjust picture");
  SetBorderStyle(bsDialog);
  SetBorderIcons(biSystemMenu);
  SetFont({"MS Sans Serif", 11, false, clWindowText});
  SetClientWidth(kWidth);
  SetClientHeight(300);
  SetPosition(poScreenCenter);
  SetColor(clBtnFace);

  for (int i = 0; i < 4; ++i) {
    const int top = 8 + 36 * i;
    SliderTitles[i] = new TLabel(this);
    SliderTitles[i]->SetBounds(8, top + 10, 0, 13);
    SliderTitles[i]->SetCaption(kRows[i].title);
    TTrackBar* slider = Sliders[i] = new TTrackBar(this);
    slider->SetBounds(80, top, kWidth - 80 - 56, 33);
    slider->SetMin(kRows[i].min);
    slider->SetMax(kRows[i].max);
    slider->SetFrequency(kRows[i].frequency);
    slider->SetPageSize(10);
    slider->SetLineSize(1);
    SliderValues[i] = new TLabel(this);
    SliderValues[i]->SetAutoSize(false);
    SliderValues[i]->SetAlignment(taRightJustify);
    SliderValues[i]->SetBounds(kWidth - 52, top + 10, 44, 13);
  }
  ExcludedTitle = new TLabel(this);
  ExcludedTitle->SetBounds(8, 158, 0, 13);
  ExcludedTitle->SetCaption("Colours left out:");
  const char* halves[] = {"Both halves", "Bright half"};
  for (int half = 0; half < 2; ++half) {
    const int top = 180 + 24 * half;
    HalfTitles[half] = new TLabel(this);
    HalfTitles[half]->SetBounds(8, top + 2, 0, 13);
    HalfTitles[half]->SetCaption(halves[half]);
    for (int colour = 0; colour < 8; ++colour) {
      TCheckBox* box = ColourBoxes[half][colour] = new TCheckBox(this);
      box->SetBounds(80 + (kBoxWidth + 2) * colour, top, kBoxWidth, 17);
      box->SetCaption(kColourNames[colour]);
      box->OnClick = [this](TObject* sender) { ColourClick(sender); };
    }
  }
  Status = new TLabel(this);
  Status->SetAutoSize(false);
  Status->SetBounds(8, 236, kWidth - 16, 13);
  Neutral = new TButton(this);
  Neutral->SetBounds(8, 262, 75, 25);
  Neutral->SetCaption("Neutral");
  Neutral->OnClick = [this](TObject* sender) { NeutralClick(sender); };
  CloseButton = new TButton(this);
  CloseButton->SetBounds(kWidth - 83, 262, 75, 25);
  CloseButton->SetCaption("Close");
  CloseButton->SetCancel(true);
  CloseButton->OnClick = [this](TObject*) { Close(); };
  ShowValues();
  for (TTrackBar* slider : Sliders) slider->OnChange = [this](TObject* sender) { SliderChange(sender); };
}

void TForm4::ShowValues() {
  showing_ = true;
  for (int i = 0; i < 4; ++i) {
    const int value = ValueOf(Form1->Adjust, i);
    Sliders[i]->SetPosition(value);
    SliderValues[i]->SetCaption(ValueText(i, value));
  }
  ShowColours(Form1->Excluded);
  showing_ = false;
}

void TForm4::ShowColours(TExcluded excluded) {
  for (int colour = 0; colour < 8; ++colour) {
    const bool both = (excluded & BothHalves(colour)) == BothHalves(colour);
    ColourBoxes[0][colour]->SetChecked(both);
    ColourBoxes[1][colour]->SetChecked((excluded & BrightHalf(colour)) != 0);
    ColourBoxes[1][colour]->SetEnabled(!both);
  }
}

void TForm4::SliderChange(TObject*) {
  if (showing_) return;
  for (int i = 0; i < 4; ++i) {
    ValueOf(Form1->Adjust, i) = Sliders[i]->Position();
    SliderValues[i]->SetCaption(ValueText(i, Sliders[i]->Position()));
  }
  Recompute();
}

void TForm4::ColourClick(TObject*) {
  TExcluded excluded = 0;
  for (int colour = 0; colour < 8; ++colour) {
    if (ColourBoxes[0][colour]->Checked()) {
      excluded |= BothHalves(colour);
    } else if (ColourBoxes[1][colour]->Checked() && ColourBoxes[1][colour]->Enabled()) {
      excluded |= BrightHalf(colour);
    }
  }
  if (const char* problem = ExcludedProblem(excluded)) {
    ShowColours(Form1->Excluded);
    Status->SetCaption(std::string("Not left out: then ") + problem);
    return;
  }
  Status->SetCaption("");
  Form1->Excluded = excluded;
  ShowColours(excluded);
  Recompute();
}

void TForm4::NeutralClick(TObject*) {
  Form1->Adjust = {};
  Form1->Excluded = 0;
  ShowValues();
  Status->SetCaption("");
  Recompute();
}

void ShowAdjustments() {
  if (Form4 != nullptr) Form4->ShowValues();
}

void TForm1::AdjustPictureClick(TObject*) {
  if (Form4 == nullptr) Application->CreateForm(Form4);
  Form4->ShowValues();
  Form4->Show();
}
