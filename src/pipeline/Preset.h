// Presets: the picture's options of a run kept in a file, for the command
// line (--save-preset, --preset) and the window (File > Save settings...,
// Load settings...) alike. A preset is one JSON object; each key is an
// option's long name without its dashes, each value as the option takes it:
//
//   {"brightness": 20, "bright": false, "dither": "atkinson", "gamma": 1.4,
//    "exclude": "magenta,bright-green", ...}
//
// Numbers are JSON numbers, --bright is true or false, the others strings.
// Every option of SettingOptions() marked inPreset is written; a preset read
// may name any of them, and the others keep their values.
#pragma once

#include "pipeline/Settings.h"

#include <string>
#include <vector>

// The JSON text of settings' picture options, keys in the option table's
// order, ending in a newline.
std::string PresetText(const TConvertSettings& settings);

// Reads text (the contents of the file path) into settings. A text that is not
// a JSON object, a key no option has, or a value the option refuses throws an
// Exception "path: ..." naming the key, and leaves settings as it was. names
// (may be null) gets the options read, by their long names ("--dither"), in
// the file's order.
void ReadPresetText(const std::string& text, const std::string& path, TConvertSettings& settings,
                    std::vector<std::string>* names = nullptr);

// The same through files: PresetText written safely (platform/OutputFile.h),
// or the file read and ReadPresetText.
void SavePreset(const std::string& path, const TConvertSettings& settings);
void LoadPreset(const std::string& path, TConvertSettings& settings,
                std::vector<std::string>* names = nullptr);
