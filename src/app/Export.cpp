#include "app/Export.h"

#include "app/Chandir.h"
#include "app/Pipeline.h"
#include "app/main.h"

TForm3* Form3 = nullptr;

std::vector<TFormatId> ExportFormats() {
  return {TFormatId::ZxMlt, TFormatId::TimexScr, TFormatId::Tap, TFormatId::Scr};
}

TForm3::TForm3(TComponent* Owner) : TForm(Owner) {
  SetCaption("Export Spectrum files");
  SetBorderStyle(bsDialog);
  SetBorderIcons(biSystemMenu);
  SetClientWidth(400);
  SetClientHeight(184);
  SetPosition(poScreenCenter);
  SetColor(clBtnFace);
  SetFont({"MS Sans Serif", 11, false, clWindowText});

  FolderTitle = new TLabel(this);
  FolderTitle->SetBounds(8, 14, 0, 13);
  FolderTitle->SetCaption("Folder:");
  Folder = new TLabel(this);
  Folder->SetAutoSize(false);
  Folder->SetBounds(48, 14, 256, 13);
  ChooseFolder = new TButton(this);
  ChooseFolder->SetBounds(312, 8, 80, 25);
  ChooseFolder->SetCaption("Folder...");
  ChooseFolder->OnClick = [this](TObject* sender) { ChooseFolderClick(sender); };
  int top = 44;
  for (TFormatId id : ExportFormats()) {
    const TFormat& format = FormatOf(id);
    auto* box = new TCheckBox(this);
    box->SetBounds(8, top, 384, 17);
    box->SetCaption(std::string(format.name) + ": " + format.about);
    box->SetChecked(true);
    FormatBoxes.push_back(box);
    top += 24;
  }
  BitBtn1 = new TBitBtn(this);
  BitBtn1->SetBounds(232, 144, 75, 30);
  BitBtn1->SetCaption("Export");
  BitBtn1->SetDefault(true);
  BitBtn1->SetModalResult(mrOk);
  BitBtn2 = new TBitBtn(this);
  BitBtn2->SetBounds(316, 144, 75, 30);
  BitBtn2->SetCaption("Cancel");
  BitBtn2->SetCancel(true);
  BitBtn2->SetModalResult(mrCancel);
}

void TForm3::ChooseFolderClick(TObject*) {
  if (Form2->ShowModal() == mrOk) Folder->SetCaption(Form2->DirectoryListBox1->Directory());
}

void ExportSpectrumFiles(const std::vector<TFormatId>& formats, const std::string& folder) {
  FinishConversion();
  const TBitmap& preview = *Form1->ZX2->Picture->Bitmap;
  if (preview.Width() == 0 || preview.Height() == 0) return;
  const TConvertSettings settings = BoxSettings(true);
  const TConvertResult* result = BoxResult(true);
  for (TFormatId id : formats) {
    if (result != nullptr) {
      WriteOutput(*result, settings, FormatOf(id), CurrentFile, folder);
    } else {
      WriteOutput(preview, settings, FormatOf(id), CurrentFile, folder);
    }
  }
}

// The folder starts as the listed directory, where the save buttons write.
void TForm1::ExportFilesClick(TObject*) {
  if (ZX2->Picture->Bitmap->Empty()) return;
  if (Form3 == nullptr) Application->CreateForm(Form3);
  if (Form3->Folder->Caption().empty()) Form3->Folder->SetCaption(CurrentDir);
  // The standard screen holds cells of 8 x 8 only.
  TCheckBox* scr = Form3->FormatBoxes.back();
  scr->SetEnabled(BoxSettings(true).cellHeight == 8);
  if (Form3->ShowModal() != mrOk) return;
  std::vector<TFormatId> chosen;
  for (size_t i = 0; i < Form3->FormatBoxes.size(); ++i) {
    if (Form3->FormatBoxes[i]->Checked() && Form3->FormatBoxes[i]->Enabled())
      chosen.push_back(ExportFormats()[i]);
  }
  ExportSpectrumFiles(chosen, Form3->Folder->Caption());
}
