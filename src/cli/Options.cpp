#include "cli/Options.h"

#include <charconv>
#include <limits>
#include <optional>

namespace {

constexpr int kMaxOffset = 250;
constexpr int kMaxJobs = 1024;

std::optional<int> Integer(const std::string& text) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  int value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (first == last || error != std::errc() || end != last) return std::nullopt;
  return value;
}

// Fills options.formats from "mlt,raw,bmp"; an error text, or empty.
std::string ParseFormats(const std::string& list, TOptions& options) {
  options.formats.clear();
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
    for (const TFormat* f : options.formats) listed = listed || f == format;
    if (!listed) options.formats.push_back(format);
    if (comma == std::string::npos) return {};
    start = comma + 1;
  }
}

}  // namespace

TParsed ParseOptions(const std::vector<std::string>& arguments) {
  TParsed parsed;
  TOptions& options = parsed.options;
  ParseFormats("mlt,raw,bmp", options);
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
    const auto value = [&]() -> std::optional<std::string> {
      if (inlineValue) return inlineValue;
      if (i + 1 < arguments.size()) return arguments[++i];
      return std::nullopt;
    };
    const auto flag = [&]() { return !inlineValue; };

    if (name == "--help" || name == "-h") {
      if (!flag()) return fail(name + " takes no value");
      parsed.action = TParsed::Help;
      return parsed;
    }
    if (name == "--version") {
      if (!flag()) return fail(name + " takes no value");
      parsed.action = TParsed::Version;
      return parsed;
    }
    if (name == "--bright") {
      if (!flag()) return fail(name + " takes no value");
      options.brightBit = true;
    } else if (name == "--quiet" || name == "-q") {
      if (!flag()) return fail(name + " takes no value");
      options.quiet = true;
    } else if (name == "--brightness" || name == "--contrast") {
      const std::optional<std::string> text = value();
      if (!text) return fail(name + " needs a value");
      const std::optional<int> number = Integer(*text);
      if (!number || *number < -kMaxOffset || *number > kMaxOffset) {
        return fail(name + ": '" + *text + "' is not a whole number from -250 to 250");
      }
      (name == "--brightness" ? options.brightness : options.contrast) = *number;
    } else if (name == "--method") {
      const std::optional<std::string> text = value();
      if (!text) return fail(name + " needs a value");
      if (*text == "mean-split") {
        options.conversion = TConversion::MeanSplit;
      } else if (*text == "dominant") {
        options.conversion = TConversion::Dominant;
      } else {
        return fail("--method: unknown method '" + *text + "' (known: mean-split, dominant)");
      }
    } else if (name == "--format") {
      const std::optional<std::string> text = value();
      if (!text) return fail(name + " needs a value");
      if (std::string error = ParseFormats(*text, options); !error.empty()) return fail(error);
    } else if (name == "--output-dir" || name == "-o") {
      const std::optional<std::string> text = value();
      if (!text) return fail(name + " needs a value");
      if (text->empty()) return fail(name + ": the directory name is empty");
      options.outputDir = *text;
    } else if (name == "--jobs" || name == "-j") {
      const std::optional<std::string> text = value();
      if (!text) return fail(name + " needs a value");
      const std::optional<int> number = Integer(*text);
      if (!number || *number < 1 || *number > kMaxJobs) {
        return fail(name + ": '" + *text + "' is not a whole number from 1 to " + std::to_string(kMaxJobs));
      }
      options.jobs = *number;
    } else {
      return fail("unknown option '" + argument + "'");
    }
  }
  if (options.inputs.empty()) return fail("no input: name a picture or a directory");
  return parsed;
}

std::string UsageText() {
  return "Usage: dapplework-cli [OPTIONS] INPUT...\n"
         "Try 'dapplework-cli --help' for more.\n";
}

std::string HelpText() {
  return "Usage: dapplework-cli [OPTIONS] INPUT...\n"
         "Converts BMP, PNG and JPEG pictures into 8 x 1 multicolour files, as the window's\n"
         "save buttons write them. An INPUT is a picture or a directory (its *.bmp, *.png,\n"
         "*.jpg and *.jpeg files).\n"
         "\n"
         "  --brightness N       brightness offset, -250 to 250 (default 0)\n"
         "  --contrast N         contrast offset, -250 to 250 (default 0)\n"
         "  --bright             set the BRIGHT bit of every attribute byte\n"
         "  --method M           mean-split (default) or dominant\n"
         "  --format LIST        files to write, comma-separated (default mlt,raw,bmp;\n"
         "                       known: " +
         FormatNames() +
         ")\n"
         "  -o, --output-dir DIR write into DIR instead of beside each picture\n"
         "  -j, --jobs N         convert N pictures at once (default: one per core)\n"
         "  -q, --quiet          no progress line on a terminal\n"
         "  -h, --help           show this help\n"
         "      --version        show the version\n"
         "\n"
         "Exit status: 0 when every picture was converted, 1 when any failed, 2 for a\n"
         "usage error or outputs that two inputs would both write.\n";
}
