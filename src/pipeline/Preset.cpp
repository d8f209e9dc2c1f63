/*
 * Turns conversion settings into JSON text and back, driven by the option table. Writing asks each
 * preset option for its text and picks the JSON type from the option's kind. Reading does the
 * reverse: it checks the JSON type, makes the text the option would take on the command line, and
 * lets the option's own reader judge it. SavePreset and LoadPreset wrap the two in file access,
 * and failures they detect are thrown as Exception.
 */
#include "pipeline/Preset.h"

#include "pipeline/SettingOptions.h"
#include "platform/Exception.h"
#include "platform/InputFile.h"
#include "platform/OutputFile.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace {

using TJson = nlohmann::ordered_json;

// A preset is a few hundred bytes: anything past this is not one.
constexpr uint64_t kMaxPresetBytes = 1 << 20;

// A JSON number as the option's text: whole numbers as they are, others with
// up to two decimals (gamma), anything finer as JSON writes it (which the
// option then refuses with its own message).
std::string NumberText(const TJson& value) {
  // Integers of any size pass as written; the option's range check then refuses those too large.
  if (value.is_number_integer()) return value.dump();
  const double v = value.get<double>();
  const double hundredths = v * 100;
  // The tolerance is needed because v * 100 can miss a whole number slightly: 1.1 gives
  // 110.00000000000001. The upper bound keeps llround well within long long.
  if (std::isfinite(v) && v >= 0 && v < 1e6 && std::abs(hundredths - std::round(hundredths)) < 1e-6) {
    const long long h = std::llround(hundredths);
    std::string text = std::to_string(h / 100);
    const long long part = h % 100;
    // 1.4 becomes 140, part 40, and is written "1.4"; 1.05 becomes 105, part 5, and needs the zero
    // put back to give "1.05". A part of 0 adds no point, so 20.0 reads as the whole number "20".
    if (part % 10 == 0 && part != 0) {
      text += "." + std::to_string(part / 10);
    } else if (part != 0) {
      text += "." + std::string(part < 10 ? "0" : "") + std::to_string(part);
    }
    return text;
  }
  return value.dump();
}

}  // namespace

std::string PresetText(const TConvertSettings& settings) {
  // The ordered JSON type keeps keys as inserted, so the file follows the option table.
  TJson json = TJson::object();
  for (const TSettingOption& option : SettingOptions()) {
    if (!option.inPreset) continue;
    const std::string key = std::string(option.name).substr(2);
    const std::string text = option.write(settings);
    switch (option.kind) {
      case TSettingKind::Flag:
        json[key] = text == "true";
        break;
      case TSettingKind::Number:
        // A point decides the type, so 20 is stored as an integer and 1.4 as a double.
        if (text.find('.') != std::string::npos) {
          json[key] = std::stod(text);
        } else {
          json[key] = std::stoi(text);
        }
        break;
      case TSettingKind::Word:
        json[key] = text;
        break;
    }
  }
  return json.dump(2) + "\n";
}

void ReadPresetText(const std::string& text, const std::string& path, TConvertSettings& settings,
                    std::vector<std::string>* names) {
  TJson json;
  try {
    json = TJson::parse(text);
  } catch (const TJson::parse_error& e) {
    throw Exception(path + ": not a preset (not JSON: " + e.what() + ")");
  }
  if (!json.is_object()) throw Exception(path + ": not a preset (not a JSON object)");
  // Values are read into a copy, so a bad key halfway through leaves the caller's settings
  // untouched.
  TConvertSettings read = settings;
  std::vector<std::string> given;
  for (const auto& [key, value] : json.items()) {
    const TSettingOption* option = FindSettingOption("--" + key);
    if (option == nullptr || !option->inPreset) throw Exception(path + ": unknown key '" + key + "'");
    std::string valueText;
    switch (option->kind) {
      case TSettingKind::Flag:
        if (!value.is_boolean())
          throw Exception(path + ": " + key + ": " + value.dump() + " is not true or false");
        valueText = value.get<bool>() ? "true" : "false";
        break;
      case TSettingKind::Number:
        if (!value.is_number()) throw Exception(path + ": " + key + ": " + value.dump() + " is not a number");
        valueText = NumberText(value);
        break;
      case TSettingKind::Word:
        if (!value.is_string()) throw Exception(path + ": " + key + ": " + value.dump() + " is not a string");
        valueText = value.get<std::string>();
        break;
    }
    // The key is passed without its dashes, so the option's message names it as the file spells
    // it.
    if (std::string error = option->read(read, key, valueText); !error.empty()) {
      throw Exception(path + ": " + error);
    }
    given.push_back(option->name);
  }
  // Reached only when every key was accepted; names, if wanted, is replaced at the same point.
  settings = read;
  if (names != nullptr) *names = std::move(given);
}

void SavePreset(const std::string& path, const TConvertSettings& settings) {
  // The text is made before the file is opened, so a failure in making it touches no file.
  const std::string text = PresetText(settings);
  TOutputFile file(path);
  file.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  // An exception from Write skips the commit.
  file.Commit();
}

void LoadPreset(const std::string& path, TConvertSettings& settings, std::vector<std::string>* names) {
  TInputFile file;
  if (!file.Open(path)) throw Exception("Cannot open file " + path);
  // The size is checked before the buffer is allocated; exactly 1 MiB still passes.
  if (file.Size() > kMaxPresetBytes) throw Exception(path + ": not a preset (larger than 1 MiB)");
  std::string text(size_t(file.Size()), '\0');
  // An empty file skips the read, and its empty text is then refused by the parser as not JSON.
  if (!text.empty() && !file.ReadAt(0, reinterpret_cast<uint8_t*>(text.data()), text.size())) {
    throw Exception("Cannot read file " + path);
  }
  ReadPresetText(text, path, settings, names);
}
