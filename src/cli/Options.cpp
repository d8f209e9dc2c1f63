#include "cli/Options.h"

#include <charconv>
#include <optional>

namespace {

constexpr int kMaxJobs = 1024;

// The cell methods --method takes; the first is the default.
struct TMethod {
  const char* name;
  TConversion conversion;
};
constexpr TMethod kMethods[] = {
    {"mean-split", TConversion::MeanSplit},
    {"dominant", TConversion::Dominant},
};

std::optional<int> Integer(const std::string& text) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  int value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (first == last || error != std::errc() || end != last) return std::nullopt;
  return value;
}

// "-250 to 250": the offsets' range as the help and the messages give it.
std::string OffsetRange(const char* minus = "-") {
  return minus + std::to_string(kOffsetRange) + " to " + std::to_string(kOffsetRange);
}

std::string Offset(int& field, const std::string& name, const std::string& text) {
  const std::optional<int> number = Integer(text);
  if (!number || *number < -kOffsetRange || *number > kOffsetRange) {
    return name + ": '" + text + "' is not a whole number from " + OffsetRange();
  }
  field = *number;
  return {};
}

// "mean-split, dominant", or with the default named and the last after "or".
std::string MethodNames(bool forHelp) {
  std::string names;
  for (size_t i = 0; i < std::size(kMethods); ++i) {
    if (i > 0) names += forHelp && i + 1 == std::size(kMethods) ? " or " : ", ";
    names += kMethods[i].name;
    if (forHelp && i == 0) names += " (default)";
  }
  return names;
}

std::string DefaultFormatList() {
  std::string list;
  for (const TFormat* format : DefaultFormats())
    list += (list.empty() ? "" : ",") + std::string(format->name);
  return list;
}

// The man page's --format paragraph: every row of the export table.
std::string FormatsParagraph() {
  std::string text = "The files to write, comma-separated (default \\fB" + DefaultFormatList() +
                     "\\fR, the files of the\nwindow's save buttons). For a picture \\fIname\\fR:\n";
  const std::span<const TFormat> formats = Formats();
  for (size_t i = 0; i < formats.size(); ++i) {
    const TFormat& f = formats[i];
    text += std::string("\\fB") + f.name + "\\fR, \\fIname\\fB" + f.suffix + "." + f.extension +
            "\\fR: " + f.about + (i + 1 < formats.size() ? ";\n" : ".\n");
  }
  std::string spectrum;
  for (const TFormat& f : formats) {
    if (!f.byDefault) spectrum += std::string(spectrum.empty() ? "" : ", ") + "\\fB" + f.name + "\\fR";
  }
  return text + "The Spectrum-ready files (" + spectrum +
         ") hold the picture's top-left\n256 x 192 pixels (white where the picture is smaller), each cell's "
         "brighter level\nas ink.";
}

// Fills formats from "mlt,raw,bmp"; an error text, or empty.
std::string ParseFormats(const std::string& list, std::vector<const TFormat*>& formats) {
  formats.clear();
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    const std::string name =
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const TFormat* format = FindFormat(name);
    if (format == nullptr) {
      return name.empty() ? "--format: an empty format name in '" + list + "'"
                          : "--format: unknown format '" + name + "' (known: " + FormatNames() + ")";
    }
    bool listed = false;
    for (const TFormat* f : formats) listed = listed || f == format;
    if (!listed) formats.push_back(format);
    if (comma == std::string::npos) return {};
    start = comma + 1;
  }
}

std::vector<TOption> MakeTable() {
  return {
      {"--brightness", nullptr, "N", "brightness offset, " + OffsetRange() + " (default 0)",
       "Brightness offset as the window's value label shows it, " + OffsetRange("\\-") + " (default 0).",
       [](TParsed& p, const std::string& name, const std::string& value) {
         return Offset(p.options.settings.brightness, name, value);
       }},
      {"--contrast", nullptr, "N", "contrast offset, " + OffsetRange() + " (default 0)",
       "Contrast offset, " + OffsetRange("\\-") + " (default 0).",
       [](TParsed& p, const std::string& name, const std::string& value) {
         return Offset(p.options.settings.contrast, name, value);
       }},
      {"--bright", nullptr, nullptr, "set the BRIGHT bit of every attribute byte",
       "Set the BRIGHT bit (bit 6) of every attribute byte (of the MLT file and of the\n"
       "Spectrum-ready files).",
       [](TParsed& p, const std::string&, const std::string&) {
         p.options.settings.brightBit = true;
         return std::string();
       }},
      {"--method", nullptr, "M", MethodNames(true),
       "The cell conversion \\fIM\\fR: \\fBmean-split\\fR (the default, the window's left-hand\n"
       "one) or \\fBdominant\\fR (dominant-level, the right-hand one).",
       [](TParsed& p, const std::string& name, const std::string& value) {
         for (const TMethod& method : kMethods) {
           if (value == method.name) {
             p.options.settings.conversion = method.conversion;
             return std::string();
           }
         }
         return name + ": unknown method '" + value + "' (known: " + MethodNames(false) + ")";
       }},
      {"--format", nullptr, "LIST",
       "files to write, comma-separated (default " + DefaultFormatList() + ";\nknown: " + FormatNames() + ")",
       FormatsParagraph(),
       [](TParsed& p, const std::string&, const std::string& value) {
         return ParseFormats(value, p.options.formats);
       }},
      {"--output-dir", "-o", "DIR", "write into DIR instead of beside each picture",
       "Write the same names into \\fIDIR\\fR (made if missing) instead of beside each picture.",
       [](TParsed& p, const std::string& name, const std::string& value) {
         if (value.empty()) return name + ": the directory name is empty";
         p.options.outputDir = value;
         return std::string();
       }},
      {"--jobs", "-j", "N", "convert N pictures at once (default: one per core)",
       "Convert \\fIN\\fR pictures at once (default: the number of cores). The files are\n"
       "the same for every \\fIN\\fR. Before a picture is loaded, room for it is reserved\n"
       "against the free memory: a picture waits for others to finish when it does not\n"
       "fit beside them, and fails only when it does not fit alone.",
       [](TParsed& p, const std::string& name, const std::string& value) {
         const std::optional<int> number = Integer(value);
         if (!number || *number < 1 || *number > kMaxJobs) {
           return name + ": '" + value + "' is not a whole number from 1 to " + std::to_string(kMaxJobs);
         }
         p.options.jobs = *number;
         return std::string();
       }},
      {"--quiet", "-q", nullptr, "no progress line on a terminal",
       "No progress line. The line (pictures done of the total, the current file,\n"
       "pictures per second) is shown only when standard error is a terminal.",
       [](TParsed& p, const std::string&, const std::string&) {
         p.options.quiet = true;
         return std::string();
       }},
      {"--help", "-h", nullptr, "show this help", "Show a summary of the options.",
       [](TParsed& p, const std::string&, const std::string&) {
         p.action = TParsed::Help;
         return std::string();
       }},
      {"--version", nullptr, nullptr, "show the version", "Show the version.",
       [](TParsed& p, const std::string&, const std::string&) {
         p.action = TParsed::Version;
         return std::string();
       }},
  };
}

const TOption* FindOption(const std::string& name) {
  for (const TOption& option : OptionTable()) {
    if (name == option.name || (option.shortName != nullptr && name == option.shortName)) return &option;
  }
  return nullptr;
}

// "\-\-output\-dir": a name as roff prints it.
std::string Roff(const char* text) {
  std::string out;
  for (const char* c = text; *c != '\0'; ++c) out += *c == '-' ? std::string("\\-") : std::string(1, *c);
  return out;
}

}  // namespace

std::span<const TOption> OptionTable() {
  static const std::vector<TOption> table = MakeTable();
  return table;
}

TParsed ParseOptions(const std::vector<std::string>& arguments) {
  TParsed parsed;
  TOptions& options = parsed.options;
  const auto fail = [&](std::string error) {
    parsed.action = TParsed::UsageError;
    parsed.error = std::move(error);
    return parsed;
  };

  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      options.inputs.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // --name=value, --name value, -j value, -j8
    std::string name = argument;
    std::optional<std::string> inlineValue;
    if (argument.starts_with("--")) {
      if (const size_t equals = argument.find('='); equals != std::string::npos) {
        name = argument.substr(0, equals);
        inlineValue = argument.substr(equals + 1);
      }
    } else if (argument.size() > 2) {
      name = argument.substr(0, 2);
      inlineValue = argument.substr(2);
    }
    const TOption* option = FindOption(name);
    if (option == nullptr) return fail("unknown option '" + argument + "'");
    std::string value;
    if (option->value == nullptr) {
      if (inlineValue) return fail(name + " takes no value");
    } else if (inlineValue) {
      value = *inlineValue;
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return fail(name + " needs a value");
    }
    if (std::string error = option->apply(parsed, name, value); !error.empty()) return fail(error);
    if (parsed.action != TParsed::Run) return parsed;  // --help, --version
  }
  if (options.inputs.empty()) return fail("no input: name a picture or a directory");
  return parsed;
}

std::string UsageText() {
  return "Usage: dapplework-cli [OPTIONS] INPUT...\n"
         "Try 'dapplework-cli --help' for more.\n";
}

std::string HelpText() {
  // The names take 21 columns; from the first option with a short name on,
  // a long name alone lines up under the long names.
  constexpr size_t kNamesWidth = 21;
  std::string options;
  bool shortNames = false;
  for (const TOption& option : OptionTable()) {
    shortNames = shortNames || option.shortName != nullptr;
    std::string names = option.shortName != nullptr ? std::string(option.shortName) + ", "
                        : shortNames                ? "    "
                                                    : "";
    names += option.name;
    if (option.value != nullptr) names += std::string(" ") + option.value;
    names.append(names.size() < kNamesWidth ? kNamesWidth - names.size() : 1, ' ');
    options += "  " + names;
    for (const char c : option.help)
      options += c == '\n' ? "\n  " + std::string(kNamesWidth, ' ') : std::string(1, c);
    options += '\n';
  }
  return "Usage: dapplework-cli [OPTIONS] INPUT...\n"
         "Converts BMP, PNG and JPEG pictures into 8 x 1 multicolour files, as the window's\n"
         "save buttons write them. An INPUT is a picture or a directory (its *.bmp, *.png,\n"
         "*.jpg and *.jpeg files).\n"
         "\n" +
         options +
         "\n"
         "Exit status: 0 when every picture was converted, 1 when any failed, 2 for a\n"
         "usage error or outputs that two inputs would both write.\n";
}

std::string ManOptions() {
  std::string man;
  for (const TOption& option : OptionTable()) {
    man += ".TP\n";
    if (option.shortName != nullptr) {
      man += ".BR " + Roff(option.shortName) + " \", \" " + Roff(option.name);
      if (option.value != nullptr) man += std::string(" \" \\fI") + option.value + "\\fR\"";
    } else if (option.value != nullptr) {
      man += ".BI " + Roff(option.name) + " \" " + option.value + "\"";
    } else {
      man += ".B " + Roff(option.name);
    }
    man += "\n" + option.man + "\n";
  }
  return man;
}
