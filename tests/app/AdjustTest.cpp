// The picture panel (Picture > Adjust...) and the settings files (File > Save
// settings..., Load settings...), through the real windows and the back
// end's driver.
#include "app/MainWindowFixture.h"
#include "app/Pipeline.h"
#include "pipeline/Preset.h"

#include <string>
#include <vector>

namespace {
// Both boxes show their whole conversion with the settings the window gives.
void ExpectBoxesOfTheirSettings() {
  for (const bool right : {false, true}) {
    const TConvertResult whole = ConvertPicture(*Form1->Original->Picture->Bitmap, BoxSettings(right));
    EXPECT_TRUE(*(right ? Form1->ZX2 : Form1->ZX)->Picture->Bitmap == whole.preview) << right;
  }
}

void OpenPanel() {
  ChooseMenuItem(Form1->AdjustPicture);
  // Modeless: the menu's command has returned with the dialog up.
  ASSERT_NE(Form4, nullptr);
  ASSERT_TRUE(Form4->Visible());
  ASSERT_TRUE(TakesInputSoon(Form4));
}
}  // namespace

TEST_F(TMainWindowTest, ThePanelsSlidersAndColourBoxesRecomputeAtOnceAndNeutralEndsAtTheDefaults) {
  Write("a.bmp", Pattern(256, 192));
  Start();
  Show();
  ShortCutKeyClick(Form1, 'K');  // the Spectrum's colours
  OpenPanel();
  EXPECT_EQ(Form4->SliderValues[1]->Caption(), "1.00");
  // Each slider to an end: the box's settings take it, the value label shows
  // it, and the boxes are that conversion, not the one before.
  const struct {
    int slider;
    TKey key;
    int value;
    const char* shown;
  } rows[] = {
      {2, TKey::End, 180, "180"},     // hue first: gray stays gray under it
      {0, TKey::Home, -100, "-100"},  // saturation
      {1, TKey::End, 400, "4.00"},    // gamma
      {3, TKey::End, 100, "100"},     // sharpen
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.slider);
    const TBitmap before = Bitmap(Form1->ZX2);
    KeyClick(Form4->Sliders[row.slider], row.key);
    const TAdjustments adjust = BoxSettings(true).adjust;
    const int values[] = {adjust.saturation, adjust.gamma, adjust.hue, adjust.sharpen};
    EXPECT_EQ(values[row.slider], row.value);
    EXPECT_EQ(Form4->SliderValues[row.slider]->Caption(), row.shown);
    EXPECT_FALSE(Bitmap(Form1->ZX2) == before);
    ExpectBoxesOfTheirSettings();
  }
  // The main window takes its menus meanwhile.
  ShortCutKeyClick(Form1, 'G');
  EXPECT_FALSE(MenusAtDefaults());  // the adjustments alone
  ExpectBoxesOfTheirSettings();

  // The colours: bright red alone, then black to cyan from both halves (red's
  // bright box then held ticked), then yellow too, whose tick springs back and
  // says why.
  MouseClick(Form4->ColourBoxes[1][2]);
  EXPECT_EQ(BoxSettings(true).excluded, 0x400);
  for (int colour = 0; colour < 6; ++colour) MouseClick(Form4->ColourBoxes[0][colour]);
  EXPECT_EQ(BoxSettings(true).excluded, 0x3F3F);
  EXPECT_TRUE(Form4->ColourBoxes[1][2]->Checked());
  EXPECT_FALSE(Form4->ColourBoxes[1][2]->Enabled());
  MouseClick(Form4->ColourBoxes[0][6]);
  EXPECT_EQ(BoxSettings(true).excluded, 0x3F3F);
  EXPECT_FALSE(Form4->ColourBoxes[0][6]->Checked());
  EXPECT_TRUE(Form4->ColourBoxes[1][6]->Enabled());
  EXPECT_EQ(Form4->Status->Caption(), "Not left out: then only one colour is left");
  // Both halves of blue back: its bright box is the user's again, unticked.
  MouseClick(Form4->ColourBoxes[0][1]);
  EXPECT_EQ(BoxSettings(true).excluded, 0x3D3D);
  EXPECT_FALSE(Form4->ColourBoxes[1][1]->Checked());
  EXPECT_TRUE(Form4->ColourBoxes[1][1]->Enabled());
  EXPECT_EQ(Form4->Status->Caption(), "");
  ShortCutKeyClick(Form1, 'K');
  ExpectBoxesOfTheirSettings();
  EXPECT_TRUE(errors.Texts().empty());

  MouseClick(Form4->Neutral);
  EXPECT_EQ(Form4->Sliders[1]->Position(), 100);
  EXPECT_FALSE(Form4->ColourBoxes[1][2]->Checked());
  EXPECT_EQ(Form4->Status->Caption(), "");
  ShortCutKeyClick(Form1, 'G');
  EXPECT_TRUE(MenusAtDefaults());
  // Close hides it; opened again it shows the window's values.
  MouseClick(Form4->CloseButton);
  EXPECT_FALSE(Form4->Visible());
  KeyClick(Form1->Bright, TKey::Right);
  Form1->Adjust.hue = -30;
  OpenPanel();
  EXPECT_EQ(Form4->Sliders[2]->Position(), -30);
  EXPECT_EQ(Form4->SliderValues[2]->Caption(), "-30");
  EXPECT_TRUE(errors.Texts().empty());
}

TEST_F(TMainWindowTest, SettingsSavedThroughTheMenuLoadBackAndABadFileChangesNothing) {
  Write("a.bmp", Pattern(256, 192));
  Start();
  Show();
  for (int i = 0; i < 3; ++i) KeyClick(Form1->Bright, TKey::Right);
  ShortCutKeyClick(Form1, 'K');
  ShortCutKeyClick(Form1, '2');
  ChooseMenuItem(Form1->PadBlack);
  ChooseMenuItem(Form1->MoreDithers[1]);  // Atkinson
  ChooseMenuItem(Form1->Cells[3]);
  OpenPanel();
  KeyClick(Form4->Sliders[1], TKey::End);
  MouseClick(Form4->ColourBoxes[1][4]);  // bright green
  const TConvertSettings saved = BoxSettings(true);
  ASSERT_EQ(saved.adjust.gamma, 400);
  ASSERT_EQ(saved.excluded, 0x1000);

  const std::string path = dir / "look.json";
  Later([path] { AnswerFileDialog(path); });
  ChooseMenuItem(Form1->SaveSettings);
  ASSERT_TRUE(errors.Texts().empty()) << errors.Texts().front();
  EXPECT_EQ(ReadBytes(path), PresetText(saved));

  // Everything back to the start, then the file again.
  MouseClick(Form4->Neutral);
  ShortCutKeyClick(Form1, 'G');
  ShortCutKeyClick(Form1, '1');
  ChooseMenuItem(Form1->PadWhite);
  ChooseMenuItem(Form1->DitherNone);
  ChooseMenuItem(Form1->Cells[0]);
  MouseClick(Form1->Reset);
  ASSERT_TRUE(MenusAtDefaults());
  Later([path] { AnswerFileDialog(path); });
  ChooseMenuItem(Form1->LoadSettings);
  ASSERT_TRUE(errors.Texts().empty()) << errors.Texts().front();
  EXPECT_EQ(PresetText(BoxSettings(true)), PresetText(saved));
  EXPECT_TRUE(ShownMenuItem(Form1->SpectrumColours).checked);
  EXPECT_TRUE(ShownMenuItem(Form1->MoreDithers[1]).checked);
  EXPECT_TRUE(ShownMenuItem(Form1->PadBlack).checked);
  EXPECT_EQ(Form1->BrightValue->Caption(), "3");
  EXPECT_EQ(Form4->SliderValues[1]->Caption(), "4.00");  // the open panel follows
  EXPECT_TRUE(Form4->ColourBoxes[1][4]->Checked());
  ExpectBoxesOfTheirSettings();
  // With the gigascreen's colours the file holds what the box shows, as the
  // command line takes it: Atkinson made as none, no colour left out.
  ChooseMenuItem(Form1->GigascreenColours);
  const std::string giga = dir / "giga.json";
  Later([giga] { AnswerFileDialog(giga); });
  ChooseMenuItem(Form1->SaveSettings);
  TConvertSettings read;
  ReadPresetText(ReadBytes(giga), giga, read);
  EXPECT_EQ(read.palette, TPaletteKind::Gigascreen);
  EXPECT_EQ(read.dither, TDither::None);
  EXPECT_EQ(read.excluded, 0);
  EXPECT_EQ(read.adjust.gamma, 400);
  ChooseMenuItem(Form1->SpectrumColours);

  // A file that is no preset: the error box names the file and the key, and
  // nothing changes.
  const struct {
    const char* name;
    const char* text;
    const char* error;
  } bad[] = {
      {"broken.json", "{\"gamma\": ", "broken.json: not a preset (not JSON"},
      {"unknown.json", "{\"hue\": 10, \"gama\": 2}", "unknown.json: unknown key 'gama'"},
      {"range.json", "{\"saturation\": 10, \"hue\": 200}", "range.json: hue"},
      {"colours.json", "{\"exclude\": \"black,blue,red,magenta,green,cyan,yellow\"}",
       "colours.json: exclude: 'black,blue,red,magenta,green,cyan,yellow' leaves no screen to make"},
  };
  const TBitmap shown = Bitmap(Form1->ZX2);
  for (const auto& row : bad) {
    SCOPED_TRACE(row.name);
    const std::string file = dir / row.name;
    WriteBytes(file, row.text);
    Later([file] { AnswerFileDialog(file); });
    ChooseMenuItem(Form1->LoadSettings);
    ASSERT_EQ(errors.Texts().size(), 1u);
    EXPECT_EQ(errors.Texts().front().rfind(dir / row.error, 0), 0u) << errors.Texts().front();
    errors.Clear();
    EXPECT_EQ(PresetText(BoxSettings(true)), PresetText(saved));
    EXPECT_EQ(Form4->Sliders[0]->Position(), 0);
    EXPECT_TRUE(Bitmap(Form1->ZX2) == shown);
  }
}
