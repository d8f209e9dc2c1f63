#include "app/Chandir.h"

#include "app/FileList.h"
#include "app/main.h"

TForm2* Form2 = nullptr;

// Created in keyboard order: the directory list, the drive box, OK, Cancel.
TForm2::TForm2(TComponent* Owner) : TForm(Owner) {
  SetCaption("Change directory");
  SetBorderStyle(bsDialog);
  SetBorderIcons(0);
  SetClientWidth(312);
  SetClientHeight(349);
  SetPosition(poScreenCenter);
  SetColor(clBtnFace);
  SetFont({"MS Sans Serif", 11, false, clWindowText});

  // The list takes the working directory of this moment, the one the program
  // was started in, as a full path.
  DirectoryListBox1 = new TDirectoryListBox(this);
  DirectoryListBox1->SetBounds(8, 40, 297, 233);
  DirectoryListBox1->SetFont({"Arial", 15, false, clWindowText});
  DirectoryListBox1->SetItemHeight(17);

  DriveComboBox1 = new TDriveComboBox(this);
  DriveComboBox1->SetBounds(8, 8, 297, 24);
  DriveComboBox1->SetFont({"Arial", 15, true, clWindowText});
  DriveComboBox1->SetDirList(DirectoryListBox1);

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

// Only the list's current directory counts, never its highlighted entry.
void TForm1::DirectoryClick(TObject*) {
  if (Form2->ShowModal() == mrOk) {
    ListBmpFiles(Form2->DirectoryListBox1->Directory());
  }
}
