// The main window: the file list, the four pictures, the sliders with their
// value labels, the reset button, the six save buttons and the bright-bit box.
#pragma once

#include "screen/Adjust.h"
#include "screen/Screen.h"
#include "widgets/SaveDialog.h"
#include "widgets/Widgets.h"

#include <string>
#include <vector>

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

  // Beyond the designed window: the menu bar (app/Menu.cpp), the picture
  // dialog it opens, dropped files and the boxes' drags. Created after the
  // controls above, so those keep their order.
  TMainMenu* MainMenu1;
  TMenuItem* FileMenu;
  TMenuItem* OpenPicture;
  TMenuItem* SelectDirectory;
  TMenuItem* ListAllPictures;
  TMenuItem* ExportFiles;
  TMenuItem* SaveSettings;  // app/Settings.cpp
  TMenuItem* LoadSettings;
  TMenuItem* ExitProgram;
  TMenuItem* PictureMenu;
  TMenuItem* FitNone;
  TMenuItem* FitContain;
  TMenuItem* FitCover;
  TMenuItem* PadWhite;
  TMenuItem* PadBlack;
  TMenuItem* Cells[4];       // 8 x 1, 8 x 2, 8 x 4, 8 x 8
  TMenuItem* AdjustPicture;  // app/Adjust.cpp
  TMenuItem* ConversionMenu;
  TMenuItem* GrayLevels;
  TMenuItem* SpectrumColours;
  TMenuItem* GigascreenColours;
  TMenuItem* UlaPlusColours;
  TMenuItem* DitherNone;
  TMenuItem* DitherOrdered;
  TMenuItem* DitherDiffusion;
  // Floyd-Steinberg, Atkinson, Jarvis, Stucki, Sierra, blue noise: TDither's order.
  TMenuItem* MoreDithers[6];
  TMenuItem* NextDither;
  TMenuItem* BestPairLeft;
  TMenuItem* BestPairRight;
  TMenuItem* ViewMenu;
  TMenuItem* SpectrumLevels;
  TMenuItem* Zoom1;
  TMenuItem* Zoom2;
  TMenuItem* Zoom4;
  TMenuItem* ZoomIn;
  TMenuItem* ZoomOut;
  TOpenDialog* OpenPictureDialog;
  TOpenDialog* LoadSettingsDialog;
  TSaveDialog* SaveSettingsDialog;
  // The picture panel's values (Picture > Adjust..., or a settings file
  // loaded): neutral, and every colour, at the start.
  TAdjustments Adjust;
  TExcluded Excluded = 0;

  void OpenPictureClick(TObject* Sender);
  void ModeClick(TObject* Sender);  // any Picture or Conversion option: recompute
  void NextDitherClick(TObject* Sender);
  void ListAllPicturesClick(TObject* Sender);
  void ExportFilesClick(TObject* Sender);   // app/Export.cpp
  void SaveSettingsClick(TObject* Sender);  // app/Settings.cpp
  void LoadSettingsClick(TObject* Sender);
  void AdjustPictureClick(TObject* Sender);  // app/Adjust.cpp
  void ExitProgramClick(TObject* Sender);
  void SpectrumLevelsClick(TObject* Sender);
  void ZoomClick(TObject* Sender);
  void ZoomInClick(TObject* Sender);
  void ZoomOutClick(TObject* Sender);
  void FormDropFiles(TObject* Sender, const std::vector<std::string>& Paths);
  void BoxMouseDown(TObject* Sender, int X, int Y);
  void BoxMouseMove(TObject* Sender, int X, int Y);

  explicit TForm1(TComponent* Owner);
  // Waits for a conversion still writing the images.
  ~TForm1() override;

 private:
  void CreateMenu();
};

extern TForm1* Form1;

// Binds a handler of a window to an event.
template <class Form>
TNotifyEvent Handler(Form* form, void (Form::*method)(TObject*)) {
  return [form, method](TObject* sender) { (form->*method)(sender); };
}
// Paths as bytes, never re-encoded: the file last loaded, and the directory
// text last listed.
extern std::string CurrentFile;
extern std::string CurrentDir;
// The path the program was started with (dapplework PATH); empty: none, and
// the working directory is listed.
extern std::string StartPath;
