// Export Spectrum files: a dialog that takes a folder and a choice of the
// Spectrum-ready formats, then writes them for the right-hand conversion
// (ZX2) through the export table's one save path, with the command line's
// names. Export stays in the dialog and says in its status line what it
// wrote; Close (Cancel before anything was written) ends it. Created the
// first time it is needed.
#pragma once

#include "export/Formats.h"
#include "widgets/Widgets.h"

#include <string>
#include <vector>

class TForm3 : public TForm {
 public:
  TLabel* FolderTitle;
  TLabel* Folder;
  TButton* ChooseFolder;
  std::vector<TCheckBox*> FormatBoxes;  // one per format of ExportFormats()
  TLabel* Status;
  TBitBtn* BitBtn1;
  TBitBtn* BitBtn2;

  void ChooseFolderClick(TObject* Sender);
  void ExportClick(TObject* Sender);
  // The formats the right-hand conversion can be written in: the others are
  // disabled and shown unticked, and ticked again once they can.
  void UpdateFormats();

  explicit TForm3(TComponent* Owner);

 private:
  std::vector<bool> wanted_;  // the user's ticks, kept while a box is disabled
};

extern TForm3* Form3;

// The formats the dialog offers, in its order.
std::vector<TFormatId> ExportFormats();

// Writes each chosen format of ZX2's conversion into folder (empty: beside
// the picture), adding each file's name to written once it is written.
// Nothing at all without a picture.
void ExportSpectrumFiles(const std::vector<TFormatId>& formats, const std::string& folder,
                         std::vector<std::string>& written);

// The folder a directory's text names, as the user reads it: the working
// directory for ".", a relative one after it.
std::string FolderShown(const std::string& directory);
