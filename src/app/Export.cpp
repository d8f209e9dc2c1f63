#include "app/Export.h"

#include "app/Chandir.h"
#include "app/Pipeline.h"
#include "app/Save.h"
#include "app/main.h"
#include "platform/Drives.h"
#include "platform/Exception.h"
#include "platform/Path.h"

#include <algorithm>
#include <optional>

TForm3* Form3 = nullptr;

std::vector<TFormatId> ExportFormats() {
  return {TFormatId::ZxMlt, TFormatId::TimexScr, TFormatId::Tap, TFormatId::Scr,
          TFormatId::Img,   TFormatId::Z80,      TFormatId::Sna};
}

std::span<const TMachineChoice> MachineChoices() {
  static constexpr TMachineChoice kChoices[] = {{TMachineModel::None, "None"},
                                                {TMachineModel::Spectrum48, "48K"},
                                                {TMachineModel::Spectrum128, "128K and +2"},
                                                {TMachineModel::Plus2A, "+2A and +3"}};
  return kChoices;
}

namespace {
// The format's line without its bracketed details (the manual has them):
// the tape's alone would make the dialog wider than a screen.
std::string FormatCaption(const TFormat& format) {
  std::string about = format.about;
  for (size_t open; (open = about.find(" (")) != std::string::npos;) {
    const size_t close = about.find(')', open);
    if (close == std::string::npos) break;
    about.erase(open, close + 1 - open);
  }
  return std::string(format.name) + ": " + about;
}

constexpr const char* kMachineTitle = "Display routine for:";

// A radio button's width: its circle, the gap and the caption.
int ChoiceWidth(const TFont& font, const char* caption) { return 20 + TextExtent(font, caption).X + 4; }

// Wide enough for the longest line whole: a format's box, its gap and the
// caption, or the machine's title and choices, between the margins.
int DialogWidth(const TFont& font) {
  int width = 400;
  for (TFormatId id : ExportFormats()) {
    width = std::max(width, 8 + 20 + TextExtent(font, FormatCaption(FormatOf(id))).X + 8 + 8);
  }
  int machines = 8 + TextExtent(font, kMachineTitle).X;
  for (const TMachineChoice& choice : MachineChoices()) machines += 12 + ChoiceWidth(font, choice.caption);
  return std::max(width, machines + 8);
}
}  // namespace

TForm3::TForm3(TComponent* Owner) : TForm(Owner) {
  SetCaption("Export Spectrum files");
  SetBorderStyle(bsDialog);
  SetBorderIcons(biSystemMenu);
  SetFont({"MS Sans Serif", 11, false, clWindowText});
  const int width = DialogWidth(Font());
  SetClientWidth(width);
  // A row per format, the machine's, then the status line and the buttons.
  const int machineTop = 44 + 24 * int(ExportFormats().size());
  const int statusTop = machineTop + 32;
  SetClientHeight(statusTop + 64);
  SetPosition(poScreenCenter);
  SetColor(clBtnFace);

  FolderTitle = new TLabel(this);
  FolderTitle->SetBounds(8, 14, 0, 13);
  FolderTitle->SetCaption("Folder:");
  Folder = new TLabel(this);
  Folder->SetAutoSize(false);
  Folder->SetBounds(48, 14, width - 48 - 96, 13);
  ChooseFolder = new TButton(this);
  ChooseFolder->SetBounds(width - 88, 8, 80, 25);
  ChooseFolder->SetCaption("Folder...");
  ChooseFolder->OnClick = [this](TObject* sender) { ChooseFolderClick(sender); };
  int top = 44;
  for (TFormatId id : ExportFormats()) {
    auto* box = new TCheckBox(this);
    box->SetBounds(8, top, width - 16, 17);
    box->SetCaption(FormatCaption(FormatOf(id)));
    box->SetChecked(true);
    FormatBoxes.push_back(box);
    wanted_.push_back(true);
    top += 24;
  }
  // The machine the snapshots and the tape run their display routine on:
  // none keeps the tape without one.
  MachineTitle = new TLabel(this);
  MachineTitle->SetBounds(8, machineTop + 2, 0, 13);
  MachineTitle->SetCaption(kMachineTitle);
  int left = 8 + TextExtent(Font(), kMachineTitle).X + 12;
  for (const TMachineChoice& choice : MachineChoices()) {
    auto* button = new TRadioButton(this);
    const int buttonWidth = ChoiceWidth(Font(), choice.caption);
    button->SetBounds(left, machineTop, buttonWidth, 17);
    button->SetCaption(choice.caption);
    button->OnClick = [this](TObject*) { UpdateFormats(); };
    MachineButtons.push_back(button);
    left += buttonWidth + 12;
  }
  MachineButtons.front()->SetChecked(true);
  Status = new TLabel(this);
  Status->SetAutoSize(false);
  Status->SetBounds(8, statusTop, width - 16, 13);
  BitBtn1 = new TBitBtn(this);
  BitBtn1->SetBounds(width - 168, statusTop + 24, 75, 30);
  BitBtn1->SetCaption("Export");
  BitBtn1->SetDefault(true);
  BitBtn1->OnClick = [this](TObject* sender) { ExportClick(sender); };
  BitBtn2 = new TBitBtn(this);
  BitBtn2->SetBounds(width - 84, statusTop + 24, 75, 30);
  BitBtn2->SetCaption("Cancel");
  BitBtn2->SetCancel(true);
  BitBtn2->SetModalResult(mrCancel);
}

void TForm3::ChooseFolderClick(TObject*) {
  if (Form2->ShowModal() == mrOk) Folder->SetCaption(FolderShown(Form2->DirectoryListBox1->Directory()));
}

TMachineModel TForm3::Machine() const {
  for (size_t i = 0; i < MachineButtons.size(); ++i) {
    if (MachineButtons[i]->Checked()) return MachineChoices()[i].machine;
  }
  return TMachineModel::None;
}

void TForm3::SetMachine(TMachineModel machine) {
  for (size_t i = 0; i < MachineButtons.size(); ++i) {
    if (MachineChoices()[i].machine == machine) MachineButtons[i]->SetChecked(true);
  }
  UpdateFormats();
}

void TForm3::UpdateFormats() {
  const std::vector<TFormatId> formats = ExportFormats();
  for (size_t i = 0; i < formats.size(); ++i) {
    TCheckBox* box = FormatBoxes[i];
    const bool can = CanHold(formats[i], ExportSettings(formats[i], Machine()));
    if (can == box->Enabled()) continue;
    // The user's tick waits while the box cannot be written.
    if (!can) {
      wanted_[i] = box->Checked();
      box->SetChecked(false);
    } else {
      box->SetChecked(wanted_[i]);
    }
    box->SetEnabled(can);
  }
}

void TForm3::ExportClick(TObject*) {
  std::vector<TFormatId> chosen;
  for (size_t i = 0; i < FormatBoxes.size(); ++i) {
    if (FormatBoxes[i]->Checked() && FormatBoxes[i]->Enabled()) chosen.push_back(ExportFormats()[i]);
  }
  Status->SetCaption("");
  if (chosen.empty()) {
    Status->SetCaption("Nothing to write: no format is ticked");
    return;
  }
  // What was written before a failure is said too; the error box says the rest.
  std::vector<std::string> written;
  const auto say = [this, &written] {
    std::string text = written.empty() ? "" : "Wrote";
    for (size_t i = 0; i < written.size(); ++i) text += (i == 0 ? " " : ", ") + written[i];
    Status->SetCaption(text);
  };
  try {
    ExportSpectrumFiles(chosen, Folder->Caption(), written, Machine());
  } catch (...) {
    say();
    throw;
  }
  say();
  BitBtn2->SetCaption("Close");
}

void ExportSpectrumFiles(const std::vector<TFormatId>& formats, const std::string& folder,
                         std::vector<std::string>& written, TMachineModel machine) {
  FinishConversion();
  const TBitmap& preview = *Form1->ZX2->Picture->Bitmap;
  if (preview.Width() == 0 || preview.Height() == 0) return;
  const TConvertSettings settings = BoxSettings(true);
  const TConvertResult* result = BoxResult(true);
  // The files of the routine are of the picture converted to its layout,
  // once for all of them.
  std::optional<TConvertResult> routine;
  for (TFormatId id : formats) {
    const TFormat& format = FormatOf(id);
    const TConvertSettings exported = ExportSettings(id, machine);
    if (exported.machine != TMachineModel::None) {
      if (!routine) routine = ConvertForRoutine(exported);
      WriteOutput(*routine, exported, format, CurrentFile, folder);
    } else if (id == TFormatId::Z80 || id == TFormatId::Sna) {
      throw Exception("A snapshot runs a display routine: choose its machine");
    } else if (result != nullptr) {
      WriteOutput(*result, settings, format, CurrentFile, folder);
    } else {
      WriteOutput(preview, settings, format, CurrentFile, folder);
    }
    written.emplace_back(FileNameOf(OutputFor(CurrentFile, format, folder)));
  }
}

std::string FolderShown(const std::string& directory) {
  if (directory.empty() || directory == ".") return WorkingDirectory();
  const std::string absolute = AbsolutePath(directory, WorkingDirectory());
  return absolute.empty() ? directory : absolute;
}

// The folder starts as the listed directory, where the save buttons write,
// shown whole.
void TForm1::ExportFilesClick(TObject*) {
  if (ZX2->Picture->Bitmap->Empty()) return;
  if (Form3 == nullptr) Application->CreateForm(Form3);
  if (Form3->Folder->Caption().empty()) Form3->Folder->SetCaption(FolderShown(CurrentDir));
  Form3->UpdateFormats();
  Form3->Status->SetCaption("");
  Form3->BitBtn2->SetCaption("Cancel");
  Form3->ShowModal();
}
