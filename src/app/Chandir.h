// The directory chooser: a modal dialog created hidden at start-up.
#pragma once

#include "widgets/Vcl.h"

class TForm2 : public TForm {
 public:
  TBitBtn* BitBtn1;
  TBitBtn* BitBtn2;

  explicit TForm2(TComponent* Owner);
};

extern TForm2* Form2;
