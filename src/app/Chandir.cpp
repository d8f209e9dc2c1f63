// Placeholder: being written. The dialog's frame and buttons; the directory
// list and drive box come with the chooser.
#include "app/Chandir.h"

#include "app/main.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(TComponent* Owner) : TForm(Owner) {
  SetCaption("Change directory");
  SetBorderStyle(bsDialog);
  SetBorderIcons(0);
  SetClientWidth(312);
  SetClientHeight(349);
  SetPosition(poScreenCenter);
  SetColor(clBtnFace);

  BitBtn1 = new TBitBtn(this);
  BitBtn1->SetBounds(24, 296, 121, 33);
  BitBtn1->SetCaption("OK");
  BitBtn1->SetDefault(true);
  BitBtn1->SetModalResult(mrOk);

  BitBtn2 = new TBitBtn(this);
  BitBtn2->SetBounds(164, 296, 121, 33);
  BitBtn2->SetCaption("Cancel");
  BitBtn2->SetCancel(true);
  BitBtn2->SetModalResult(mrCancel);
}

void TForm1::DirectoryClick(TObject*) { Form2->ShowModal(); }
