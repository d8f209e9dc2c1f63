// The directory chooser: a modal dialog created hidden at start-up and shown
// again as the user left it at every opening. It never changes the process's
// working directory.
#pragma once

#include "widgets/FileCtrl.h"
#include "widgets/Widgets.h"

class TForm2 : public TForm {
 public:
  TDirectoryListBox* DirectoryListBox1;
  TDriveComboBox* DriveComboBox1;
  TBitBtn* BitBtn1;
  TBitBtn* BitBtn2;

  explicit TForm2(TComponent* Owner);
};

extern TForm2* Form2;
