#include "cli/Options.h"

#include "pipeline/Palettes.h"
#include "pipeline/Preset.h"
#include "pipeline/RoutinePicture.h"
#include "pipeline/SettingOptions.h"
#include "platform/Exception.h"
#include "screen/Dithers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace {

constexpr int kMaxJobs = 1024;

// The conversion's options read their values through the core's
// SettingOptions, which the presets of both programs share.
std::string Setting(TParsed& parsed, const std::string& name, const std::string& value) {
  return FindSettingOption(name)->read(parsed.options.settings, name, value);
}
#define VELMORA_SETTING \
  [](TParsed& p, const std::string& name, const std::string& value) { return Setting(p, name, value); }

// text broken after a comma where a help line would pass 56 columns.
std::string Wrapped(const std::string& text) {
  constexpr size_t kColumns = 56;
  std::string out;
  size_t line = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    ++line;
    if (text[i] == ',' && line > kColumns - 16 && i + 1 < text.size() && text[i + 1] == ' ') {
      out += '\n';
      ++i;
      line = 0;
    }
  }
  return out;
}

std::string DefaultFormatList() {
  std::string list;
  for (const TFormat* format : DefaultFormats()) {
    if (!list.empty()) list += ',';
    list += format->name;
  }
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
         ") hold the picture's top-left\n256 x 192 pixels (white where the picture is smaller; with "
         "\\fB\\-\\-fit\\fR the whole\npicture), each cell's brighter level or colour as ink. With "
         "\\fB\\-\\-palette spectrum\\fR the default\nfiles leave out \\fBraw\\fR, which holds gray "
         "values only.";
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
       VELMORA_SETTING},
      {"--contrast", nullptr, "N", "contrast offset, " + OffsetRange() + " (default 0)",
       "Contrast offset, " + OffsetRange("\\-") + " (default 0).", VELMORA_SETTING},
      {"--bright", nullptr, nullptr,
       "set the BRIGHT bit of every attribute byte;\nwith --palette spectrum: bright colours only",
       "Set the BRIGHT bit (bit 6) of every attribute byte (of the MLT file and of the\n"
       "Spectrum-ready files). With \\fB\\-\\-palette spectrum\\fR: bright colours only.",
       VELMORA_SETTING},
      {"--method", nullptr, "M",
       SettingChoices("--method", true) + ";\nwith --palette spectrum best-pair only",
       "The cell conversion \\fIM\\fR: \\fBmean-split\\fR (the default, the window's left-hand\n"
       "one), \\fBdominant\\fR (dominant-level, the right-hand one) or \\fBbest-pair\\fR (the\n"
       "pair, and each pixel's choice between its members, of the least squared error).\n"
       "With \\fB\\-\\-palette spectrum\\fR only \\fBbest-pair\\fR, which is then the default.",
       VELMORA_SETTING},
      {"--palette", nullptr, "P",
       SettingChoices("--palette", true) +
           ":\neight gray levels, the Spectrum's 15 colours, two screens\nmixed, or 64 colours chosen",
       "The colours of the cells: \\fBgray\\fR (the default: eight gray levels, level\n"
       "\\fIL\\fR shown as Spectrum colour \\fIL\\fR), \\fBspectrum\\fR (the Spectrum's 15\n"
       "colours, 0x00, 0xD7 normal and 0xFF bright: two of one half per cell, so\n"
       "BRIGHT is chosen per cell; with \\fB\\-\\-bright\\fR bright colours only),\n"
       "\\fBgigascreen\\fR (two standard screens shown on alternate frames, whose light\n"
       "the eye mixes: up to four mixes of two pairs per cell) or \\fBulaplus\\fR (a\n"
       "palette of 64 of ULAplus's 256 colours chosen for the picture; FLASH and\n"
       "BRIGHT pick a cell's group of 16). Both have cells of 8 x 8 (the default\n"
       "with them), the dithers none, ordered and diffusion, and the files\n"
       "\\fBbmp\\fR, \\fBtap\\fR and \\fBimg\\fR (gigascreen) or \\fBscr\\fR (ULAplus); they\n"
       "leave \\fBmlt\\fR out of the default files.",
       VELMORA_SETTING},
      {"--dither", nullptr, "D", Wrapped(SettingChoices("--dither", true)),
       "Dithering: \\fBnone\\fR (the default), \\fBordered\\fR (a Bayer 8 x 8 threshold map),\n"
       "\\fBdiffusion\\fR (error diffusion in linear light that respects the cells, its\n"
       "pair tried four ways; with \\fBspectrum\\fR then refined where the blurred error in\n"
       "sRGB falls: the best), the classic kernels \\fBfloyd\\-steinberg\\fR, \\fBatkinson\\fR,\n"
       "\\fBjarvis\\fR, \\fBstucki\\fR and \\fBsierra\\fR (serpentine, in linear light, respecting\n"
       "the cells, without the refinement) or \\fBblue\\-noise\\fR (ordered, by a 64 x 64\n"
       "blue-noise map).",
       VELMORA_SETTING},
      {"--cell", nullptr, "C", SettingChoices("--cell", true) + ": cells of 8 x k pixels",
       "Cells of 8 x \\fIk\\fR pixels: \\fB8x1\\fR (the default), \\fB8x2\\fR, \\fB8x4\\fR or\n"
       "\\fB8x8\\fR (the standard screen's). Files of 8 x 1 cells repeat a cell's\n"
       "attribute on each of its rows.",
       VELMORA_SETTING},
      {"--machine", nullptr, "M",
       SettingChoices("--machine", true) +
           ": the Spectrum the\nz80, sna and tap files' display routine is made for",
       "The Spectrum the display routine of \\fBz80\\fR, \\fBsna\\fR and \\fBtap\\fR is made\n"
       "for: \\fB48k\\fR (the default), \\fB128k\\fR (also the +2) or \\fBplus2a\\fR (also the\n"
       "+3). The routine rewrites the attributes of its columns in step with the beam,\n"
       "so those show cells of 8 x 1, 8 x 2 or 8 x 4; the other columns show 8 x 8\n"
       "cells, and every file of the run shows the same. With \\fBtap\\fR: a BASIC\n"
       "loader and one CODE block that runs the routine until a key is pressed.",
       VELMORA_SETTING},
      {"--fit", nullptr, "F", SettingChoices("--fit", true) + ":\nto the 256 x 192 screen",
       "Fit the picture to the 256 x 192 screen: \\fBnone\\fR (the default, the picture\n"
       "as it is), \\fBcontain\\fR (scaled to fit inside, centred, the rest padded) or\n"
       "\\fBcover\\fR (scaled to cover, the centre kept). Every file is then of the\n"
       "256 x 192 picture.",
       VELMORA_SETTING},
      {"--pad", nullptr, "COLOUR", SettingChoices("--pad", true) + ": around a contained picture",
       "What \\fB\\-\\-fit contain\\fR leaves around the picture: \\fBwhite\\fR (the\n"
       "default) or \\fBblack\\fR.",
       VELMORA_SETTING},
      {"--saturation", nullptr, "N", "saturation, -100 (gray) to 100 percent (default 0)",
       "Saturation in percent, \\-100 to 100 (default 0): each colour moved from its gray\n"
       "(the gray formula's) by 1 + \\fIN\\fR / 100, so \\-100 leaves the gray alone.",
       VELMORA_SETTING},
      {"--gamma", nullptr, "G", "gamma, 0.25 to 4 (default 1): mid-tones brighter above 1",
       "Gamma, 0.25 to 4 with at most two decimals (default 1): each channel \\fIv\\fR to\n"
       "255 (\\fIv\\fR / 255)^(1 / \\fIG\\fR), so mid-tones grow brighter above 1.",
       VELMORA_SETTING},
      {"--hue", nullptr, "D", "hue rotation, -180 to 180 degrees (default 0)",
       "Turn every colour's hue by \\fID\\fR degrees, \\-180 to 180 (default 0): a rotation\n"
       "about the gray axis, so 120 takes red to green, green to blue and blue to red.",
       VELMORA_SETTING},
      {"--sharpen", nullptr, "N", "unsharp mask, 0 to 100 (default 0)",
       "Sharpen by an unsharp mask of strength \\fIN\\fR, 0 to 100 (default 0): each value\n"
       "moved from its 3 x 3 blur by \\fIN\\fR / 50 of the difference.\n"
       "The adjustments act after \\fB\\-\\-fit\\fR and before the gray formula or the\n"
       "Spectrum's colours, in this order: hue, saturation, gamma, sharpen.",
       VELMORA_SETTING},
      {"--exclude", nullptr, "LIST",
       "colours no cell takes, comma-separated: black, blue, red,\nmagenta, green, cyan, yellow, white "
       "(both halves) or\nbright-NAME (the bright half alone)",
       "Colours no cell may use, comma-separated: \\fBblack\\fR, \\fBblue\\fR, \\fBred\\fR,\n"
       "\\fBmagenta\\fR, \\fBgreen\\fR, \\fBcyan\\fR, \\fByellow\\fR, \\fBwhite\\fR (out of both\n"
       "halves) or \\fBbright\\-\\fR\\fINAME\\fR (out of the bright half alone), for every method\n"
       "and dither. With \\fB\\-\\-palette gray\\fR the levels of those colours (of the bright half\n"
       "with \\fB\\-\\-bright\\fR). Leaving a half without colours, or a single colour in\n"
       "all, is a usage error.",
       VELMORA_SETTING},
      {"--preset", nullptr, "FILE", "read options from the JSON preset FILE;\nthose given after it win",
       "Read the picture's options from the JSON preset \\fIFILE\\fR (as \\fB\\-\\-save\\-preset\\fR\n"
       "writes it): each key an option's long name without its dashes. Options given\n"
       "after it win over it. A file that is not JSON, a key no option has or a value\n"
       "out of range is a usage error that names the file and the key.",
       [](TParsed& p, const std::string&, const std::string& value) {
         try {
           LoadPreset(value, p.options.settings);
         } catch (const Exception& e) {
           return std::string(e.what());
         }
         return std::string();
       }},
      {"--save-preset", nullptr, "FILE", "write the run's picture options to FILE as JSON",
       "Write the run's picture options (every option above but \\fB\\-\\-machine\\fR) to\n"
       "\\fIFILE\\fR as a JSON preset, before converting; with no \\fIINPUT\\fR only that.",
       [](TParsed& p, const std::string& name, const std::string& value) {
         if (value.empty()) return name + ": the file name is empty";
         p.options.savePreset = value;
         return std::string();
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
         const std::optional<int> number = WholeNumber(value);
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

bool Given(const TParsed& parsed, const char* name) {
  return std::find(parsed.given.begin(), parsed.given.end(), name) != parsed.given.end();
}

bool Writes(const TOptions& options, TFormatId id) {
  return std::find(options.formats.begin(), options.formats.end(), &FormatOf(id)) != options.formats.end();
}

// The options that do not go together, as one error text, or empty; fills in
// what follows from the others (the Spectrum palette's method and files).
// The gigascreen's and ULAplus's: their cells, dithers and files.
std::string ReconcileMoreColours(TParsed& parsed) {
  TOptions& options = parsed.options;
  TConvertSettings& settings = options.settings;
  const TPaletteRow& row = PaletteRowOf(settings.palette);
  const std::string with = std::string(" does not work with --palette ") + row.name;
  if (!Given(parsed, "--cell")) {
    settings.cellHeight = row.cellHeight;
  } else if (settings.cellHeight != row.cellHeight) {
    return std::string("--cell ") + SettingText(settings, "--cell") + with + ": its cells are 8 x " +
           std::to_string(row.cellHeight);
  }
  if (!row.everyDither && settings.dither != TDither::None && settings.dither != TDither::Ordered &&
      settings.dither != TDither::Diffusion) {
    return std::string("--dither ") + SettingText(settings, "--dither") + with +
           " (none, ordered or diffusion)";
  }
  if (settings.palette == TPaletteKind::UlaPlus && settings.brightBit) {
    return "--bright" + with + ": BRIGHT and FLASH pick its palette's groups";
  }
  if (Given(parsed, "--machine")) return "--machine" + with;
  // Their colours are mixes and a chosen palette, not the Spectrum's to leave out.
  if (settings.excluded != 0) return "--exclude" + with;
  // The window's MLT file holds two colours a cell, as every file below.
  if (!Given(parsed, "--format")) std::erase(options.formats, &FormatOf(TFormatId::Mlt));
  for (const TFormatId id :
       {TFormatId::Mlt, TFormatId::ZxMlt, TFormatId::TimexScr, TFormatId::Z80, TFormatId::Sna}) {
    if (Writes(options, id)) return std::string("--format ") + FormatOf(id).name + with;
  }
  if (settings.palette != TPaletteKind::Gigascreen && Writes(options, TFormatId::Img)) {
    return "--format img needs --palette gigascreen";
  }
  if (settings.palette == TPaletteKind::Gigascreen && Writes(options, TFormatId::Scr)) {
    return "--format scr" + with + ": use img, which holds both screens";
  }
  return {};
}

std::string Reconcile(TParsed& parsed) {
  TOptions& options = parsed.options;
  TConvertSettings& settings = options.settings;
  if (settings.palette != TPaletteKind::Gray) {
    if (!Given(parsed, "--method")) {
      settings.conversion = TConversion::BestPair;
    } else if (settings.conversion != TConversion::BestPair) {
      return std::string("--method ") + SettingText(settings, "--method") + " does not work with --palette " +
             SettingText(settings, "--palette");
    }
    if (Writes(options, TFormatId::Raw)) {
      if (Given(parsed, "--format")) return "--format raw is gray only";
      std::erase(options.formats, &FormatOf(TFormatId::Raw));
    }
  }
  if (PaletteRowOf(settings.palette).cellHeight != 0) {
    if (std::string error = ReconcileMoreColours(parsed); !error.empty()) return error;
  } else if (Writes(options, TFormatId::Img)) {
    return "--format img needs --palette gigascreen";
  }
  // The display routine's formats: z80, sna, and tap with --machine.
  const bool machineGiven = Given(parsed, "--machine");
  bool routine = false;
  for (const TFormat* format : options.formats)
    routine = routine || IsRoutineFormat(format->id, machineGiven);
  if (machineGiven && !routine) return "--machine needs --format z80, sna or tap";
  if (routine) {
    if (!machineGiven) settings.machine = TMachineModel::Spectrum48;
    if (Writes(options, TFormatId::Sna) && settings.machine != TMachineModel::Spectrum48) {
      return std::string("--format sna holds a 48K only, not --machine ") +
             SettingText(settings, "--machine") + ": use --format z80";
    }
    if (settings.cellHeight == 8) {
      return "--cell 8x8 needs no display routine: use --format scr or tap (without --machine)";
    }
    if (!RoutineShowsPalette(settings.palette)) {
      return "--palette " + SettingText(settings, "--palette") + " cannot be shown by a display routine";
    }
  }
  if (Writes(options, TFormatId::Scr) && settings.cellHeight != 8) {
    return "--format scr needs --cell 8x8";
  }
  if (Given(parsed, "--pad") && settings.fit != TFit::Contain) {
    return "--pad needs --fit contain";
  }
  return {};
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
    parsed.given.push_back(option->name);
    if (std::string error = option->apply(parsed, name, value); !error.empty()) return fail(error);
    if (parsed.action != TParsed::Run) return parsed;  // --help, --version
  }
  if (options.inputs.empty() && options.savePreset.empty()) {
    return fail("no input: name a picture or a directory");
  }
  if (std::string error = Reconcile(parsed); !error.empty()) return fail(error);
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
         "save buttons write them, and into Spectrum screens and tapes. An INPUT is a\n"
         "picture or a directory (its *.bmp, *.png, *.jpg and *.jpeg files).\n"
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
