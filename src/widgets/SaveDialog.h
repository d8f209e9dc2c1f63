// TSaveDialog: the system's file-save dialog, shown by Execute. It asks before
// it lets an existing file be chosen, and a name typed without an extension
// takes DefaultExt.
#pragma once

#include "widgets/Classes.h"

#include <string>

class TSaveDialog : public TComponent {
 public:
  explicit TSaveDialog(TComponent* owner) : TComponent(owner) {}

  std::string Filter;      // "Description|*.ext" pairs
  std::string DefaultExt;  // without the dot; empty: none added
  std::string FileName;    // the chosen file after Execute returned true

  // Shows the dialog; false when the user cancelled. The back end's: the
  // system's dialog.
  bool Execute();
};
