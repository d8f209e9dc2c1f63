// Picture > Adjust...: the picture panel, a modeless dialog beside the main
// window. Sliders for saturation, gamma, hue and sharpening, and a box for
// each colour of each half that no cell may take; every change recomputes at
// once, as a slider step of the main window does. Its values live in Form1
// (Adjust, Excluded), so a settings file loads them whether or not the
// dialog was ever open.
//
// The colours' boxes say what --exclude says: a colour left out of both
// halves (its bare name) or of the bright half alone (bright-NAME); a tick
// for both halves holds the bright one's ticked and disabled. A box whose
// tick would leave no screen to make (a half without colours, a single
// colour left) springs back, and the status line says why. Created the first time it is opened; Close (or
// Esc, or the close box) hides it.
#pragma once

#include "screen/Screen.h"
#include "widgets/Widgets.h"

#include <string>

class TForm4 : public TForm {
 public:
  TLabel* SliderTitles[4];  // saturation, gamma, hue, sharpen
  TTrackBar* Sliders[4];    // their values: percent, hundredths, degrees, 0..100
  TLabel* SliderValues[4];  // as the command line takes them: "-20", "1.40"
  TLabel* ExcludedTitle;
  TLabel* HalfTitles[2];
  TCheckBox* ColourBoxes[2][8];  // both halves, the bright half alone; in colour order
  TLabel* Status;
  TButton* Neutral;  // every slider neutral, every colour back
  TButton* CloseButton;

  void SliderChange(TObject* Sender);
  void ColourClick(TObject* Sender);
  void NeutralClick(TObject* Sender);
  // The controls as Form1's values say, raising nothing.
  void ShowValues();
  void ShowColours(TExcluded excluded);

  explicit TForm4(TComponent* Owner);

 private:
  bool showing_ = false;
};

extern TForm4* Form4;

// The open dialog follows Form1's values (after a settings file is loaded).
void ShowAdjustments();
