// The main window: the file list, the four pictures, the sliders with their
// value labels, the reset button, the six save buttons and the bright-bit box.
#pragma once

#include "widgets/Widgets.h"

#include <string>

class TForm1 : public TForm {
 public:
  TImage* Original;
  TImage* Gray;
  TTrackBar* Bright;
  TTrackBar* Contrast;
  TImage* ZX;
  TButton* Directory;
  TImage* ZX2;
  TBevel* Bevel1;
  TBevel* Bevel3;
  TBevel* Bevel4;
  TBevel* Bevel5;
  TLabel* Label1;
  TButton* Save1;
  TButton* Save2;
  TButton* Reset;
  TLabel* Label2;
  TLabel* Label4;
  TLabel* Label5;
  TButton* Button1;
  TButton* Button2;
  TButton* Button4;
  TButton* Button5;
  TLabel* BrightValue;
  TLabel* ContrastValue;
  TOpenDialog* OpenDialog1;
  TListBox* Files;
  TLabel* Label3;
  TLabel* Label6;
  TCheckBox* BrightCheck;
  TLabel* Label7;
  TGroupBox* GroupBox1;

  void DirectoryClick(TObject* Sender);  // Chandir.cpp
  void FormCreate(TObject* Sender);
  void BrightChange(TObject* Sender);
  void ContrastChange(TObject* Sender);
  void ResetClick(TObject* Sender);
  void Save2Click(TObject* Sender);
  void Save1Click(TObject* Sender);
  void Button4Click(TObject* Sender);
  void Button5Click(TObject* Sender);
  void FilesClick(TObject* Sender);  // app/FileList.cpp
  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);

  explicit TForm1(TComponent* Owner);
};

extern TForm1* Form1;
// Paths as bytes, never re-encoded: the file last loaded, and the directory
// text last listed.
extern std::string CurrentFile;
extern std::string CurrentDir;
