#include "widgets/Dialogs.h"

#include <windows.h>

#include <commdlg.h>

#include <vector>

bool TOpenDialog::Execute() {
  // "Pictures|*.bmp|All|*" becomes the system's "Pictures\0*.bmp\0All\0*\0\0".
  std::string filter = Filter;
  for (char& c : filter) {
    if (c == '|') c = '\0';
  }
  filter.append(2, '\0');
  std::vector<char> name(32768, '\0');  // the most the system's longest paths need
  OPENFILENAMEA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = GetActiveWindow();
  dialog.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = DWORD(name.size());
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY;
  if (Options & ofAllowMultiSelect) dialog.Flags |= OFN_ALLOWMULTISELECT;
  if (Options & ofFileMustExist) dialog.Flags |= OFN_FILEMUSTEXIST;
  if (Options & ofEnableSizing) dialog.Flags |= OFN_ENABLESIZING;
  if (!GetOpenFileNameA(&dialog)) return false;
  // Several files come as the directory, then each name: the first one counts.
  const std::string first = name.data();
  const char* next = name.data() + first.size() + 1;
  FileName = (Options & ofAllowMultiSelect) && *next != '\0' ? first + "\\" + next : first;
  return true;
}
