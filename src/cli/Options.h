// The command line: dapplework-cli [OPTIONS] INPUT...
// One table of options drives the parser, --help and the man page's OPTIONS
// section: a new option is a row here and its field in TOptions.
#pragma once

#include "export/Formats.h"
#include "pipeline/Settings.h"

#include <span>
#include <string>
#include <vector>

struct TOptions {
  TConvertSettings settings;                               // as the window's controls hold them
  std::vector<const TFormat*> formats = DefaultFormats();  // in the order given, each once
  std::string outputDir;                                   // empty: beside each picture
  int jobs = 0;                                            // 0: one per core
  bool quiet = false;
  std::string savePreset;  // --save-preset: written before converting
  std::vector<std::string> inputs;
};

struct TParsed {
  enum TAction { Run, Help, Version, UsageError } action = Run;
  TOptions options;
  std::string error;  // for UsageError: what was wrong
  // The options given, by their long names, in the order given.
  std::vector<std::string> given;
};

struct TOption {
  const char* name;       // "--jobs"
  const char* shortName;  // "-j", or nullptr
  const char* value;      // the value as the help names it ("N"), or nullptr for a flag
  std::string help;       // the --help text; each '\n' goes on under the first line
  std::string man;        // the man page's paragraph, in roff
  // Takes the option into parsed (value is empty for a flag); an error text, or empty.
  std::string (*apply)(TParsed& parsed, const std::string& name, const std::string& value);
};

std::span<const TOption> OptionTable();

TParsed ParseOptions(const std::vector<std::string>& arguments);

// The short usage a usage error prints, and the whole help.
std::string UsageText();
std::string HelpText();

// The body of the man page's OPTIONS section (docs/dapplework-cli.1), from the
// table: the lines between ".SH OPTIONS" and the next section.
std::string ManOptions();
