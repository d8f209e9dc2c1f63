/*
 * Lets the user pick a path to save to in the system's modal dialog, which opens with FileName
 * filled in.
 */
#include "widgets/SaveDialog.h"

#include <windows.h>

#include <commdlg.h>

#include <algorithm>
#include <vector>

bool TSaveDialog::Execute() {
  // "Settings|*.json|All|*" becomes the system's "Settings\0*.json\0All\0*\0\0".
  std::string filter = Filter;
  for (char& c : filter) {
    if (c == '|') c = '\0';
  }
  // One zero closes the last pattern, the next marks the end of the list.
  filter.append(2, '\0');
  std::vector<char> name(32768, '\0');  // the most the system's longest paths need
  // A longer name is cut to 32767 characters, so the buffer keeps its final zero.
  std::copy_n(FileName.begin(), std::min(FileName.size(), name.size() - 1), name.begin());
  OPENFILENAMEA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = GetActiveWindow();
  dialog.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = DWORD(name.size());
  dialog.lpstrDefExt = DefaultExt.empty() ? nullptr : DefaultExt.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_ENABLESIZING;
  // Cancelling and a failed call alike leave FileName unchanged.
  if (!GetSaveFileNameA(&dialog)) return false;
  FileName = name.data();
  return true;
}
