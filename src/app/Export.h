// Export Spectrum files: a dialog that takes a folder, a choice of the
// Spectrum-ready formats and the machine a display routine is made for
// (the snapshots', and the tape's where a routine can show the cells), then
// writes them for the right-hand conversion
// (ZX2) through the export table's one save path, with the command line's
// names. Export stays in the dialog and says in its status line what it
// wrote; Close (Cancel before anything was written) ends it. Created the
// first time it is needed.
#pragma once

#include "export/Formats.h"
#include "widgets/Widgets.h"

#include <span>
#include <string>
#include <vector>

class TForm3 : public TForm {
 public:
  TLabel* FolderTitle;
  TLabel* Folder;
  TButton* ChooseFolder;
  std::vector<TCheckBox*> FormatBoxes;  // one per format of ExportFormats()
  TLabel* MachineTitle;
  std::vector<TRadioButton*> MachineButtons;  // one per MachineChoices() row
  TLabel* Status;
  TBitBtn* BitBtn1;
  TBitBtn* BitBtn2;

  void ChooseFolderClick(TObject* Sender);
  void ExportClick(TObject* Sender);
  // The formats the right-hand conversion can be written in: the others are
  // disabled and shown unticked, and ticked again once they can.
  void UpdateFormats();
  // The machine chosen; setting it updates the formats as a click does.
  TMachineModel Machine() const;
  void SetMachine(TMachineModel machine);

  explicit TForm3(TComponent* Owner);

 private:
  std::vector<bool> wanted_;  // the user's ticks, kept while a box is disabled
};

extern TForm3* Form3;

// The formats the dialog offers, in its order.
std::vector<TFormatId> ExportFormats();

// The machines the dialog offers, in its order: None first (the tape without
// a display routine, no snapshot), then those a routine is made for.
struct TMachineChoice {
  TMachineModel machine;
  const char* caption;
};
std::span<const TMachineChoice> MachineChoices();

// Writes each chosen format of ZX2's conversion into folder (empty: beside
// the picture), adding each file's name to written once it is written.
// The files with a display routine for machine (ExportSettings) are of the
// picture converted to the routine's layout, as the command line's
// --machine makes them; a snapshot without a machine is an Exception.
// Nothing at all without a picture.
void ExportSpectrumFiles(const std::vector<TFormatId>& formats, const std::string& folder,
                         std::vector<std::string>& written, TMachineModel machine = TMachineModel::None);

// The folder a directory's text names, as the user reads it: the working
// directory for ".", a relative one after it.
std::string FolderShown(const std::string& directory);
