// Export Spectrum files: a dialog that takes a folder and a choice of the
// Spectrum-ready formats, then writes them for the right-hand conversion
// (ZX2) through the export table's one save path, with the command line's
// names. Created the first time it is needed.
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
  TBitBtn* BitBtn1;
  TBitBtn* BitBtn2;

  void ChooseFolderClick(TObject* Sender);

  explicit TForm3(TComponent* Owner);
};

extern TForm3* Form3;

// The formats the dialog offers, in its order.
std::vector<TFormatId> ExportFormats();

// Writes each chosen format of ZX2's conversion into folder (empty: beside
// the picture). Nothing at all without a picture.
void ExportSpectrumFiles(const std::vector<TFormatId>& formats, const std::string& folder);
