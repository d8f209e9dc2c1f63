// TOpenDialog: the system's file-open dialog, shown by Execute.
#pragma once

#include "widgets/Classes.h"

#include <string>

enum TOpenOption : unsigned {
  ofReadOnly = 1,
  ofAllowMultiSelect = 2,
  ofFileMustExist = 4,
  ofEnableSizing = 8
};
using TOpenOptions = unsigned;

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* owner) : TComponent(owner) {}

  TOpenOptions Options = ofEnableSizing;
  std::string Filter;    // "Description|*.ext" pairs
  std::string FileName;  // the chosen file after Execute returned true

  // Shows the dialog; false when the user cancelled. The back end's: the
  // system's dialog.
  bool Execute();
};
