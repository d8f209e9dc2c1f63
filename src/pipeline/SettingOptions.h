// The conversion's options, by the command line's long names: how each reads
// its value into TConvertSettings and gives it back as text. The command
// line's option table (cli/Options.cpp) takes these options' values through
// here, and so do the presets (Preset.h) of both programs, so a value reads
// alike on the line, in a preset and in the window's settings files, with
// the same messages.
#pragma once

#include "pipeline/Settings.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class TSettingKind {
  Flag,    // no value on the line; true or false in a preset
  Number,  // a number (in a preset a JSON number)
  Word,    // one of a few words, or a list of them (a JSON string)
};

struct TSettingOption {
  const char* name;  // "--dither"
  TSettingKind kind;
  // Reads text into settings: an error text that starts with name, or empty.
  // A flag takes "" or "true" (set) and "false" (cleared).
  std::string (*read)(TConvertSettings& settings, const std::string& name, const std::string& text);
  // The value as read takes it back.
  std::string (*write)(const TConvertSettings& settings);
  // Part of a preset (the picture's look; not the display routine's machine).
  bool inPreset;
};

std::span<const TSettingOption> SettingOptions();
const TSettingOption* FindSettingOption(std::string_view name);

// The words an option takes, "none, contain, cover", or for the help with the
// default named and the last after "or".
std::string SettingChoices(std::string_view name, bool forHelp);
// settings' value of option name as its text ("" for an unknown name).
std::string SettingText(const TConvertSettings& settings, std::string_view name);

// A whole number written in decimal (an optional '+' first), or none.
std::optional<int> WholeNumber(const std::string& text);
// "-250 to 250": the offsets' range as the help and the messages give it.
std::string OffsetRange(const char* minus = "-");

// The names --exclude takes, in colour order: black, blue, ..., white.
extern const char* const kColourNames[8];
// "red,bright-blue": the excluded colours as --exclude takes them (a bare
// name for a colour gone from both halves), "" for none.
std::string ExcludedText(TExcluded excluded);
