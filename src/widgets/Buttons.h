// TBitBtn: a button that may carry a picture; without one it acts and looks as
// a TButton.
#pragma once

#include "widgets/StdCtrls.h"

class TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* owner) : TButton(owner) {}
};
