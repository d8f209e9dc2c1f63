#include "widgets/Dialogs.h"

#include "widgets/SaveDialog.h"

#include <windows.h>

#include <commdlg.h>

#include <algorithm>
#include <vector>

namespace {

// What both file dialogs hand the system: the filter, "Pictures|*.bmp|All|*"
// as "Pictures\0*.bmp\0All\0*\0\0", and room for the name chosen, starting
// as name.
struct TFileDialog {
  std::string filter;
  std::vector<char> name = std::vector<char>(32768, '\0');  // the most the system's longest paths need
  OPENFILENAMEA dialog = {};

  TFileDialog(const std::string& pattern, const std::string& start) : filter(pattern) {
    for (char& c : filter) {
      if (c == '|') c = '\0';
    }
    filter.append(2, '\0');
    std::copy_n(start.begin(), std::min(start.size(), name.size() - 1), name.begin());
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetActiveWindow();
    dialog.lpstrFilter = pattern.empty() ? nullptr : filter.c_str();
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = DWORD(name.size());
  }
  TFileDialog(const TFileDialog&) = delete;
  TFileDialog& operator=(const TFileDialog&) = delete;
};

}  // namespace

bool TOpenDialog::Execute() {
  TFileDialog file(Filter, "");
  OPENFILENAMEA& dialog = file.dialog;
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY;
  if (Options & ofAllowMultiSelect) dialog.Flags |= OFN_ALLOWMULTISELECT;
  if (Options & ofFileMustExist) dialog.Flags |= OFN_FILEMUSTEXIST;
  if (Options & ofEnableSizing) dialog.Flags |= OFN_ENABLESIZING;
  if (!GetOpenFileNameA(&dialog)) return false;
  // Several files come as the directory, then each name: the first one counts.
  const std::string first = file.name.data();
  const char* next = file.name.data() + first.size() + 1;
  FileName = (Options & ofAllowMultiSelect) && *next != '\0' ? first + "\\" + next : first;
  return true;
}

bool TSaveDialog::Execute() {
  TFileDialog file(Filter, FileName);
  OPENFILENAMEA& dialog = file.dialog;
  dialog.lpstrDefExt = DefaultExt.empty() ? nullptr : DefaultExt.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_ENABLESIZING;
  if (!GetSaveFileNameA(&dialog)) return false;
  FileName = file.name.data();
  return true;
}
