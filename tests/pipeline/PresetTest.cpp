// Presets: every picture option through a file and back, the files refused
// and why, the line's options after a preset winning; and the adjustments in
// the one entry, before the gray formula.
#include "cli/Options.h"
#include "convert/Pictures.h"
#include "pipeline/ConvertPicture.h"
#include "pipeline/Preset.h"
#include "pipeline/SettingOptions.h"
#include "platform/Exception.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TConvertSettings Unusual() {
  TConvertSettings s;
  s.brightness = -17;
  s.contrast = 250;
  s.brightBit = true;
  s.conversion = TConversion::BestPair;
  s.palette = TPaletteKind::Spectrum;
  s.dither = TDither::Stucki;
  s.cellHeight = 4;
  s.fit = TFit::Contain;
  s.pad = TPad::Black;
  s.adjust.saturation = -35;
  s.adjust.gamma = 225;
  s.adjust.hue = -180;
  s.adjust.sharpen = 100;
  s.excluded = TExcluded((0x0101 << 3) | (0x0100 << 4));  // magenta, bright green
  return s;
}

// Every option of a preset, as text.
std::string Texts(const TConvertSettings& s) {
  std::string text;
  for (const TSettingOption& option : SettingOptions())
    text += std::string(option.name) + "=" + option.write(s) + " ";
  return text;
}

TEST(Preset, EveryOptionThroughAFileAndBack) {
  TTempDirectory dir;
  const std::string path = dir.Path() + "/look.json";
  const TConvertSettings saved = Unusual();
  SavePreset(path, saved);
  TConvertSettings read;
  std::vector<std::string> names;
  LoadPreset(path, read, &names);
  EXPECT_EQ(Texts(read), Texts(saved));
  EXPECT_EQ(read.adjust, saved.adjust);
  EXPECT_EQ(read.excluded, saved.excluded);
  // Every option but the display routine's machine, in the table's order.
  std::vector<std::string> expected;
  for (const TSettingOption& option : SettingOptions()) {
    if (option.inPreset) expected.push_back(option.name);
  }
  EXPECT_EQ(names, expected);
  // The defaults too: a preset of them gives the defaults, whatever came before.
  SavePreset(path, TConvertSettings{});
  LoadPreset(path, read);
  EXPECT_EQ(Texts(read), Texts(TConvertSettings{}));
}

TEST(Preset, BadPresetsNameTheFileAndTheKeyAndChangeNothing) {
  const struct {
    std::string text, message;
  } cases[] = {
      {"dither: atkinson", "p.json: not a preset (not JSON: "},
      {"[1, 2]", "p.json: not a preset (not a JSON object)"},
      {R"({"dithering": "atkinson"})", "p.json: unknown key 'dithering'"},
      {R"({"machine": "48k"})", "p.json: unknown key 'machine'"},
      {R"({"--dither": "atkinson"})", "p.json: unknown key '--dither'"},
      {R"({"dither": "sparkle"})", "p.json: dither: unknown dither 'sparkle' (known: "},
      {R"({"gamma": 4.5})", "p.json: gamma: '4.5' is not a number from 0.25 to 4"},
      {R"({"gamma": 1.005})", "p.json: gamma: '1.005' is not a number from 0.25 to 4"},
      {R"({"hue": 200})", "p.json: hue: '200' is not a whole number from -180 to 180"},
      {R"({"brightness": 2.5})", "p.json: brightness: '2.5' is not a whole number from -250 to 250"},
      {R"({"saturation": "10"})", "p.json: saturation: \"10\" is not a number"},
      {R"({"bright": 1})", "p.json: bright: 1 is not true or false"},
      {R"({"exclude": ["red"]})", "p.json: exclude: [\"red\"] is not a string"},
      {R"({"exclude": "black,blue,red,magenta,green,cyan,yellow"})",
       "p.json: exclude: 'black,blue,red,magenta,green,cyan,yellow' leaves no screen to make: only one "
       "colour"},
      // A good key before a bad one is not kept either.
      {R"({"dither": "atkinson", "sharpen": 101})",
       "p.json: sharpen: '101' is not a whole number from 0 to 100"},
  };
  for (const auto& c : cases) {
    TConvertSettings settings = Unusual();
    try {
      ReadPresetText(c.text, "p.json", settings);
      ADD_FAILURE() << c.text << " was read";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
    }
    EXPECT_EQ(Texts(settings), Texts(Unusual())) << c.text;
  }
}

TEST(Preset, OptionsAfterAPresetWinAndThoseBeforeItDoNot) {
  TTempDirectory dir;
  const std::string path = dir.Path() + "/look.json";
  WriteBytes(path, R"({"dither": "atkinson", "gamma": 2, "exclude": "red"})");
  TParsed after = ParseOptions({"--preset", path, "--dither", "sierra", "a.bmp"});
  ASSERT_EQ(after.action, TParsed::Run) << after.error;
  EXPECT_EQ(after.options.settings.dither, TDither::Sierra);
  EXPECT_EQ(after.options.settings.adjust.gamma, 200);
  EXPECT_EQ(after.options.settings.excluded, TExcluded(0x0101 << 2));
  TParsed before = ParseOptions({"--dither", "sierra", "--gamma", "0.5", "--preset", path, "a.bmp"});
  ASSERT_EQ(before.action, TParsed::Run) << before.error;
  EXPECT_EQ(before.options.settings.dither, TDither::Atkinson);
  EXPECT_EQ(before.options.settings.adjust.gamma, 200);
  // A preset of the Spectrum's colours takes the best pair, as the line does.
  WriteBytes(path, R"({"palette": "spectrum"})");
  EXPECT_EQ(ParseOptions({"--preset", path, "a"}).options.settings.conversion, TConversion::BestPair);
  // --save-preset alone needs no input.
  EXPECT_EQ(ParseOptions({"--save-preset", path}).action, TParsed::Run);
}

// The adjustments act on the colours before the gray formula: hue 120 on a
// red picture makes the gray stage green's gray, and neutral values given as
// options change no byte of any palette's screen.
TEST(Preset, AdjustmentsActBeforeTheGrayFormula) {
  const TBitmap red = Flat(16, 2, TColour{0, 0, 255});
  const TBitmap green = Flat(16, 2, TColour{0, 255, 0});
  TConvertSettings turned;
  turned.conversion = TConversion::BestPair;
  turned.adjust.hue = 120;
  TConvertSettings plain;
  plain.conversion = TConversion::BestPair;
  const auto row = [](const TBitmap& stage) {
    return std::vector<uint8_t>(stage.ScanLine(0), stage.ScanLine(0) + 16);
  };
  const std::vector<uint8_t> gray = row(ConvertPicture(red, turned).stage);
  EXPECT_EQ(gray, row(ConvertPicture(green, plain).stage));
  EXPECT_NE(gray, row(ConvertPicture(red, plain).stage));

  const TBitmap picture = RandomColour(40, 17, 3);
  const TParsed neutral = ParseOptions({"--gamma", "1.00", "--saturation", "0", "--hue", "-0", "--sharpen",
                                        "0", "--palette", "spectrum", "--dither", "diffusion", "a"});
  ASSERT_EQ(neutral.action, TParsed::Run) << neutral.error;
  TConvertSettings today;
  today.palette = TPaletteKind::Spectrum;
  today.conversion = TConversion::BestPair;
  today.dither = TDither::Diffusion;
  const TConvertResult a = ConvertPicture(picture, neutral.options.settings);
  const TConvertResult b = ConvertPicture(picture, today);
  EXPECT_TRUE(a.screen.pixels == b.screen.pixels && a.screen.cells == b.screen.cells);
}

}  // namespace
