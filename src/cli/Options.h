// The command line: dapplework-cli [OPTIONS] INPUT...
#pragma once

#include "convert/Settings.h"
#include "export/Formats.h"

#include <string>
#include <vector>

struct TOptions {
  int brightness = 0;  // the value label's offset, -250..250
  int contrast = 0;
  bool brightBit = false;
  TConversion conversion = TConversion::MeanSplit;
  std::vector<const TFormat*> formats;  // in the order given, each once
  std::string outputDir;                // empty: beside each picture
  int jobs = 0;                         // 0: one per core
  bool quiet = false;
  std::vector<std::string> inputs;
};

struct TParsed {
  enum TAction { Run, Help, Version, UsageError } action = Run;
  TOptions options;
  std::string error;  // for UsageError: what was wrong
};

TParsed ParseOptions(const std::vector<std::string>& arguments);

// The short usage a usage error prints, and the whole help.
std::string UsageText();
std::string HelpText();
