/*
 * Holds the table that ties each option name to a reader, which parses text into one settings
 * field, and a writer, which gives the field back as text. The readers share a few helpers for
 * word choices, whole numbers, flags, gamma and colour lists. A helper returns an empty string on
 * success or a message starting with the option's name, and changes its field only on success.
 * Callers go through FindSettingOption or SettingOptions, and the help takes its word lists from
 * the same arrays the readers search.
 */
#include "pipeline/SettingOptions.h"

#include "pipeline/Palettes.h"
#include "screen/Dithers.h"
#include "screen/PairSearch.h"

#include <array>
#include <charconv>
#include <iterator>

namespace {

// The values an option of a few words takes, each a field's value; the first
// is the default.
template <class T>
struct TChoice {
  const char* name;
  T value;
};

constexpr TChoice<TConversion> kMethods[] = {
    {"mean-split", TConversion::MeanSplit},
    {"dominant", TConversion::Dominant},
    {"best-pair", TConversion::BestPair},
};
constexpr TChoice<TFit> kFits[] = {{"none", TFit::None}, {"contain", TFit::Contain}, {"cover", TFit::Cover}};
constexpr TChoice<TPad> kPads[] = {{"white", TPad::White}, {"black", TPad::Black}};
// The palettes and the dithers are named by the core's tables, so a row added
// there is an option value here.
template <class T, class Row, size_t N>
constexpr std::array<TChoice<T>, N> ChoicesOf(const Row (&rows)[N]) {
  // Built at compile time from each row's name and id, so a table row needs both members. The
  // result has the same order as the table, which keeps its first row the default.
  std::array<TChoice<T>, N> choices{};
  for (size_t i = 0; i < N; ++i) choices[i] = TChoice<T>{rows[i].name, rows[i].id};
  return choices;
}
constexpr auto kPalettes = ChoicesOf<TPaletteKind>(kPaletteTable);
constexpr auto kDithers = ChoicesOf<TDither>(kDitherTable);
constexpr TChoice<TMachineModel> kMachines[] = {{"48k", TMachineModel::Spectrum48},
                                                {"128k", TMachineModel::Spectrum128},
                                                {"plus2a", TMachineModel::Plus2A}};
constexpr TChoice<int> kCells[] = {{"8x1", 1}, {"8x2", 2}, {"8x4", 4}, {"8x8", 8}};

// For the help, the fits give "none (default), contain or cover"; for an error message the same
// array gives "none, contain, cover".
template <class Choices>
std::string ChoiceNames(const Choices& choices, bool forHelp) {
  std::string names;
  const size_t count = std::size(choices);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) names += forHelp && i + 1 == count ? " or " : ", ";
    names += choices[i].name;
    if (forHelp && i == 0) names += " (default)";
  }
  return names;
}

// The match is exact and case-sensitive. An unknown word leaves field alone, and the message lists
// the words that would have been taken.
template <class T, class Choices>
std::string Choose(T& field, const Choices& choices, const char* what, const std::string& name,
                   const std::string& value) {
  for (const TChoice<T>& choice : choices) {
    if (value == choice.name) {
      field = choice.value;
      return {};
    }
  }
  return name + ": unknown " + what + " '" + value + "' (known: " + ChoiceNames(choices, false) + ")";
}

template <class T, class Choices>
std::string NameOf(T value, const Choices& choices) {
  for (const TChoice<T>& choice : choices) {
    if (choice.value == value) return choice.name;
  }
  // A value outside the list has no word: TMachineModel::None is not in kMachines, so an unset
  // machine is written as empty text.
  return "";
}

// Both ends of the range are allowed. Text that is no number and a number out of range get the
// same message, and field is set only after both tests.
std::string Ranged(int& field, int low, int high, const std::string& name, const std::string& text) {
  const std::optional<int> number = WholeNumber(text);
  if (!number || *number < low || *number > high) {
    return name + ": '" + text + "' is not a whole number from " + std::to_string(low) + " to " +
           std::to_string(high);
  }
  field = *number;
  return {};
}

std::string Flag(bool& field, const std::string& name, const std::string& text) {
  // Empty text means the flag was given on the command line without a value; a preset hands over
  // "true" or "false".
  if (text.empty() || text == "true") {
    field = true;
  } else if (text == "false") {
    field = false;
  } else {
    return name + ": '" + text + "' is not true or false";
  }
  return {};
}

// "2.2" into hundredths: digits, then at most two after a point.
std::optional<int> Hundredths(const std::string& text) {
  // Without a point, find returns npos and substr takes the whole text, so "2" leaves part empty
  // and gives 200.
  const size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string part = point == std::string::npos ? "" : text.substr(point + 1);
  // Digits are needed before the point, so ".5" is refused. Three digits at most keep stoi from
  // overflowing, and a third decimal is refused rather than rounded.
  if (whole.empty() || whole.size() > 3 || part.size() > 2) return std::nullopt;
  // Checking both pieces refuses signs, spaces and a second point, and makes the stoi calls below
  // unable to throw.
  for (const char c : whole + part) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // A point must be followed by a digit: "2." is refused.
  if (point != std::string::npos && part.empty()) return std::nullopt;
  // One decimal counts tenths: "2.2" gives 200 + 2 * 10 = 220, while "2.25" gives 200 + 25 = 225.
  return std::stoi(whole) * 100 + (part.empty() ? 0 : std::stoi(part) * (part.size() == 1 ? 10 : 1));
}

// The inverse of Hundredths, in the shortest form: 220 becomes "2.20" and then "2.2", 105 becomes
// "1.05", and 100 is just "1".
std::string GammaText(int hundredths) {
  std::string text = std::to_string(hundredths / 100);
  const int part = hundredths % 100;
  if (part != 0) text += "." + std::string(part < 10 ? "0" : "") + std::to_string(part);
  // The test for a point keeps a whole number's own zeros: 10000 gives "100", which must not
  // become "10".
  if (text.size() > 2 && text.back() == '0' && text.find('.') != std::string::npos) text.pop_back();
  return text;
}

// Takes names separated by commas, with no spaces trimmed. The set is gathered in a local and
// stored only when the whole list is accepted. An empty list skips the loop and excludes nothing,
// which is the text ExcludedText gives for an empty set.
std::string Excluded(TExcluded& field, const std::string& name, const std::string& list) {
  TExcluded excluded = 0;
  size_t start = 0;
  while (!list.empty()) {
    const size_t comma = list.find(',', start);
    std::string word = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const bool brightOnly = word.starts_with("bright-");
    const std::string colour = brightOnly ? word.substr(7) : word;
    int c = 0;
    while (c < 8 && colour != kColourNames[c]) ++c;
    // No name matched. A trailing or doubled comma also ends here, since it leaves an empty word,
    // and that gets a message of its own.
    if (c == 8) {
      std::string known;
      for (const char* n : kColourNames) known += std::string(known.empty() ? "" : ", ") + n;
      return word.empty() ? name + ": an empty colour name in '" + list + "'"
                          : name + ": unknown colour '" + word + "' (known: " + known +
                                ", each also as bright-NAME for the bright half alone)";
    }
    // Bit c is the normal colour and bit 8 + c the bright one. For "red,bright-blue", red is
    // colour 2 and adds 0x101 << 2 = 0x404, blue is colour 1 and adds 0x100 << 1 = 0x200, together
    // 0x604. Naming a colour twice changes nothing.
    excluded |= TExcluded((brightOnly ? 0x100u : 0x101u) << c);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Whether enough colours remain depends on the whole set, so this waits until every name is in.
  if (const char* problem = ExcludedProblem(excluded)) {
    return name + ": '" + list + "' leaves no screen to make: " + problem;
  }
  field = excluded;
  return {};
}

// Row order is the order of keys in a written preset. A writer's text must be one its reader
// accepts, and for a Number row it must also be plain digits that PresetText can turn into a JSON
// number. The final true or false is inPreset; the machine is the one row left out of presets. The
// lambdas capture nothing, which lets them convert to the plain function pointers of
// TSettingOption.
const TSettingOption kOptions[] = {
    {"--brightness", TSettingKind::Number,
     [](TConvertSettings& s, const std::string& n, const std::string& t) {
       return Ranged(s.brightness, -kOffsetRange, kOffsetRange, n, t);
     },
     [](const TConvertSettings& s) { return std::to_string(s.brightness); }, true},
    {"--contrast", TSettingKind::Number,
     [](TConvertSettings& s, const std::string& n, const std::string& t) {
       return Ranged(s.contrast, -kOffsetRange, kOffsetRange, n, t);
     },
     [](const TConvertSettings& s) { return std::to_string(s.contrast); }, true},
    {"--bright", TSettingKind::Flag,
     [](TConvertSettings& s, const std::string& n, const std::string& t) { return Flag(s.brightBit, n, t); },
     [](const TConvertSettings& s) { return std::string(s.brightBit ? "true" : "false"); }, true},
    {"--method", TSettingKind::Word,
     [](TConvertSettings& s, const std::string& n, const std::string& t) {
       return Choose(s.conversion, kMethods, "method", n, t);
     },
     [](const TConvertSettings& s) { return NameOf(s.conversion, kMethods); }, true},
    {"--palette", TSettingKind::Word,
     [](TConvertSettings& s, const std::string& n, const std::string& t) {
       return Choose(s.palette, kPalettes, "palette", n, t);
     },
     [](const TConvertSettings& s) { return NameOf(s.palette, kPalettes); }, true},
    {"--dither", TSettingKind::Word,
     [](TConvertSettings& s, const std::string& n, const std::string& t) {
       return Choose(s.dither, kDithers, "dither", n, t);
     },
     [](const TConvertSettings& s) { return NameOf(s.dither, kDithers); }, true},
    {"--cell", TSettingKind::Word,
     [](TConvertSettings& s, const std::string& n, const std::string& t) {
       return Choose(s.cellHeight, kCells, "cell", n, t);
     },
     [](const TConvertSettings& s) { return NameOf(s.cellHeight, kCells); }, true},
    {"--machine", TSettingKind::Word,
     [](TConvertSettings& s, const std::string& n, const std::string& t) {
       return Choose(s.machine, kMachines, "machine", n, t);
     },
     [](const TConvertSettings& s) { return NameOf(s.machine, kMachines); }, false},
    {"--fit", TSettingKind::Word,
     [](TConvertSettings& s, const std::string& n, const std::string& t) {
       return Choose(s.fit, kFits, "fit", n, t);
     },
     [](const TConvertSettings& s) { return NameOf(s.fit, kFits); }, true},
    {"--pad", TSettingKind::Word,
     [](TConvertSettings& s, const std::string& n, const std::string& t) {
       return Choose(s.pad, kPads, "pad", n, t);
     },
     [](const TConvertSettings& s) { return NameOf(s.pad, kPads); }, true},
    {"--saturation", TSettingKind::Number,
     [](TConvertSettings& s, const std::string& n, const std::string& t) {
       return Ranged(s.adjust.saturation, -kSaturationRange, kSaturationRange, n, t);
     },
     [](const TConvertSettings& s) { return std::to_string(s.adjust.saturation); }, true},
    {"--gamma", TSettingKind::Number,
     [](TConvertSettings& s, const std::string& n, const std::string& t) {
       const std::optional<int> value = Hundredths(t);
       // Gamma is held in hundredths, so the limits are compared as integers, with no rounding at
       // the ends.
       if (!value || *value < kGammaMin || *value > kGammaMax) {
         return n + ": '" + t + "' is not a number from 0.25 to 4 (at most two decimals)";
       }
       s.adjust.gamma = *value;
       return std::string();
     },
     [](const TConvertSettings& s) { return GammaText(s.adjust.gamma); }, true},
    {"--hue", TSettingKind::Number,
     [](TConvertSettings& s, const std::string& n, const std::string& t) {
       return Ranged(s.adjust.hue, -kHueRange, kHueRange, n, t);
     },
     [](const TConvertSettings& s) { return std::to_string(s.adjust.hue); }, true},
    {"--sharpen", TSettingKind::Number,
     [](TConvertSettings& s, const std::string& n, const std::string& t) {
       // Unlike the other whole-number options, sharpening has no negative side.
       return Ranged(s.adjust.sharpen, 0, kSharpenMax, n, t);
     },
     [](const TConvertSettings& s) { return std::to_string(s.adjust.sharpen); }, true},
    {"--exclude", TSettingKind::Word,
     [](TConvertSettings& s, const std::string& n, const std::string& t) {
       return Excluded(s.excluded, n, t);
     },
     [](const TConvertSettings& s) { return ExcludedText(s.excluded); }, true},
};

}  // namespace

// The index is the colour number used as the bit position in TExcluded, so the order must not
// change.
const char* const kColourNames[8] = {"black", "blue", "red", "magenta", "green", "cyan", "yellow", "white"};

std::span<const TSettingOption> SettingOptions() { return kOptions; }

// The name must match in full, dashes included, which is why ReadPresetText adds "--" to a key.
// The pointer is into the static table and stays valid; null means no such option.
const TSettingOption* FindSettingOption(std::string_view name) {
  for (const TSettingOption& option : kOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

std::string SettingChoices(std::string_view name, bool forHelp) {
  if (name == "--method") return ChoiceNames(kMethods, forHelp);
  if (name == "--palette") return ChoiceNames(kPalettes, forHelp);
  if (name == "--dither") return ChoiceNames(kDithers, forHelp);
  if (name == "--cell") return ChoiceNames(kCells, forHelp);
  if (name == "--machine") return ChoiceNames(kMachines, forHelp);
  if (name == "--fit") return ChoiceNames(kFits, forHelp);
  if (name == "--pad") return ChoiceNames(kPads, forHelp);
  // Number options, flags and --exclude have no fixed word list and give empty text, as does an
  // unknown name.
  return "";
}

std::string SettingText(const TConvertSettings& settings, std::string_view name) {
  const TSettingOption* option = FindSettingOption(name);
  return option == nullptr ? std::string() : option->write(settings);
}

// Accepts the text only if all of it is one number that fits an int: "12a", "" and "99999999999"
// all give none.
std::optional<int> WholeNumber(const std::string& text) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars does not take a leading plus, so it is stepped over here; "+20" reads as 20.
  if (first != last && *first == '+') ++first;
  int value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  // The end test refuses anything left after the digits, and the error code covers overflow and
  // text without digits.
  if (first == last || error != std::errc() || end != last) return std::nullopt;
  return value;
}

// minus is the text put before the first figure, so a caller can use another sign or word than the
// hyphen.
std::string OffsetRange(const char* minus) {
  return minus + std::to_string(kOffsetRange) + " to " + std::to_string(kOffsetRange);
}

// Names come out in colour order, not in the order they were given: 0x604, read from
// "red,bright-blue", is written "bright-blue,red". Reading that gives the same set again.
std::string ExcludedText(TExcluded excluded) {
  std::string text;
  for (int c = 0; c < 8; ++c) {
    const bool normal = (excluded >> c & 1) != 0, bright = (excluded >> (8 + c) & 1) != 0;
    if (!normal && !bright) continue;
    // The normal half alone has no name: --exclude leaves a colour out of
    // both halves or of the bright one.
    if (!bright) continue;
    // A colour gone from both halves takes its bare name, and one gone from the bright half alone
    // gets the prefix.
    text += std::string(text.empty() ? "" : ",") + (normal ? "" : "bright-") + kColourNames[c];
  }
  return text;
}
