// The window and dapplework-cli write the same bytes: the sample pictures are
// converted with several settings and both methods through the real window's
// sliders, bright-bit box and save buttons, and through the command line, and
// every file is compared.
#include "app/Adjust.h"
#include "app/Export.h"
#include "app/Pipeline.h"
#include "app/Settings.h"
#include "app/main.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"
#include "widgets/ErrorBox.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

int qtArgc = 1;
char qtName[] = "gui_cli_matches_window";
char* qtArgv[] = {qtName, nullptr};

class TQtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qt = std::make_unique<QApplication>(qtArgc, qtArgv);
  }
  void TearDown() override { qt.reset(); }
  std::unique_ptr<QApplication> qt;
};
const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

// The window started in a folder "window" of a temporary directory, with the
// same pictures in "pictures" for the command line; the program's working
// directory is "window" until the run ends, as a user's would be.
struct TWindowRun {
  const std::string samples = std::string(VELMORA_SOURCE_DIR) + "/examples";
  TTempDirectory dir;
  char startDir[4096] = {};
  std::unique_ptr<TErrorBoxCapture> errors;
  std::unique_ptr<TApplication> app;

  explicit TWindowRun(const std::vector<std::string>& pictures) {
    for (const char* sub : {"window", "pictures"}) {
      std::filesystem::create_directories(dir / sub);
      for (const std::string& name : pictures)
        std::filesystem::copy_file(samples + "/" + name, dir / (std::string(sub) + "/" + name));
    }
    EXPECT_NE(::getcwd(startDir, sizeof startDir), nullptr);
    EXPECT_EQ(::chdir((dir / "window").c_str()), 0);
    errors = std::make_unique<TErrorBoxCapture>();
    app = std::make_unique<TApplication>(qtArgc, qtArgv);
    Application->CreateForm(Form1);
    Form1->Show();
  }
  ~TWindowRun() {
    app.reset();
    Form1 = nullptr;
    Form3 = nullptr;
    Form4 = nullptr;
    EXPECT_EQ(::chdir(startDir), 0);
  }
  // The files the window wrote beside its pictures, moved to the folder to,
  // out of the way of its list.
  void MoveWindowFiles(const std::string& to) const {
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      const std::string file = entry.path().filename().string();
      if (entry.is_regular_file() && !std::filesystem::exists(samples + "/" + file))
        std::filesystem::rename(file, to + "/" + file);
    }
  }
  TWindowRun(const TWindowRun&) = delete;
  TWindowRun& operator=(const TWindowRun&) = delete;
};

std::map<std::string, std::string> Files(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadBytes(entry.path().string());
  }
  return files;
}

struct TSetting {
  int brightness;  // the value labels' offsets
  int contrast;
  bool brightBit;
};

TEST(CliMatchesWindow, EveryFileOfTheSamplePicturesWithSeveralSettingsAndBothMethods) {
  std::vector<std::string> pictures;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(VELMORA_SOURCE_DIR) + "/examples")) {
    if (entry.path().extension() == ".bmp") pictures.push_back(entry.path().filename().string());
  }
  ASSERT_GE(pictures.size(), 4u);
  TWindowRun run(pictures);
  TTempDirectory& dir = run.dir;
  TErrorBoxCapture& errors = *run.errors;
  ASSERT_EQ(Form1->Files->Items->Count(), int(pictures.size()));

  const TSetting settings[] = {
      {0, 0, false}, {-60, 40, true}, {120, -200, false}, {250, -250, true}, {-250, 250, false}};
  const struct {
    const char* method;
    TButton* TForm1::*mlt;
    TButton* TForm1::*raw;
    TButton* TForm1::*bmp;
  } methods[] = {{"mean-split", &TForm1::Button1, &TForm1::Button4, &TForm1::Save1},
                 {"dominant", &TForm1::Button2, &TForm1::Button5, &TForm1::Save2}};
  int compared = 0;
  for (const TSetting& s : settings) {
    Form1->Bright->SetPosition(s.brightness + 250);
    Form1->Contrast->SetPosition(s.contrast + 250);
    if (Form1->BrightCheck->Checked() != s.brightBit) {
      QTest::mouseClick(Form1->BrightCheck->Handle(), Qt::LeftButton);
    }
    ASSERT_EQ(Form1->BrightCheck->Checked(), s.brightBit);
    ASSERT_EQ(Form1->BrightValue->Caption(), std::to_string(s.brightness));
    for (const auto& m : methods) {
      const std::string name = std::to_string(s.brightness) + "_" + std::to_string(s.contrast) + "_" +
                               (s.brightBit ? "bright_" : "") + m.method;
      const std::string fromWindow = dir / ("from-window-" + name);
      std::filesystem::create_directories(fromWindow);
      for (int i = 0; i < Form1->Files->Items->Count(); ++i) {
        Form1->Files->SetItemIndex(i);
        Form1->FilesClick(nullptr);
        for (TButton* TForm1::*button : {m.mlt, m.raw, m.bmp}) {
          QTest::mouseClick((Form1->*button)->Handle(), Qt::LeftButton);
        }
      }
      run.MoveWindowFiles(fromWindow);
      std::vector<std::string> arguments = {VELMORA_CLI,
                                            "--brightness",
                                            std::to_string(s.brightness),
                                            "--contrast",
                                            std::to_string(s.contrast),
                                            "--method",
                                            m.method,
                                            "-o",
                                            dir / ("from-cli-" + name),
                                            dir / "pictures"};
      if (s.brightBit) arguments.push_back("--bright");
      const TRunResult run = RunProgram(arguments);
      ASSERT_EQ(run.status, 0) << run.err;
      const std::map<std::string, std::string> window = Files(fromWindow);
      EXPECT_EQ(window.size(), 3 * pictures.size());
      EXPECT_TRUE(window == Files(dir / ("from-cli-" + name))) << name;
      compared += int(window.size());
    }
  }
  EXPECT_EQ(compared, int(3 * pictures.size() * std::size(settings) * 2));
  EXPECT_TRUE(errors.Texts().empty());
}

}  // namespace

namespace {
// The window's saves and export with the Picture and Conversion menus set, against
// the command line with the same options for each box.
struct TMode {
  const char* name;
  TMenuItem* TForm1::*fit;
  bool padBlack;
  int cellIndex;  // 0..3: 8 x 1 .. 8 x 8
  bool spectrum;
  TMenuItem* TForm1::*dither;
  bool bestLeft, bestRight;
  std::vector<std::string> left, right;  // the command line's options for each box
  bool raw;                              // gray: the RAW files too
};

void Choose(TMenuItem* item) {
  if (!item->Checked()) item->Click();
}

TEST(CliMatchesWindow, EachBoxsFilesInTheMenusModes) {
  TWindowRun run({"landscape.bmp", "portrait.bmp"});
  TTempDirectory& dir = run.dir;
  TErrorBoxCapture& errors = *run.errors;
  ASSERT_EQ(Form1->Files->Items->Count(), 2);
  Form1->Bright->SetPosition(250 - 30);
  Form1->Contrast->SetPosition(250 + 60);

  const TMode modes[] = {
      {"gray-contain-black-8x2-ordered",
       &TForm1::FitContain,
       true,
       1,
       false,
       &TForm1::DitherOrdered,
       false,
       true,
       {"--method", "mean-split"},
       {"--method", "best-pair"},
       true},
      {"gray-cover-8x4-diffusion",
       &TForm1::FitCover,
       false,
       2,
       false,
       &TForm1::DitherDiffusion,
       true,
       false,
       {"--method", "best-pair"},
       {"--method", "dominant"},
       true},
      {"spectrum-cover-8x8-diffusion",
       &TForm1::FitCover,
       false,
       3,
       true,
       &TForm1::DitherDiffusion,
       false,
       false,
       {"--method", "best-pair", "--palette", "spectrum", "--dither", "none"},
       {"--method", "best-pair", "--palette", "spectrum"},
       false},
      {"spectrum-cover-8x1-ordered",
       &TForm1::FitCover,
       false,
       0,
       true,
       &TForm1::DitherOrdered,
       false,
       false,
       {"--method", "best-pair", "--palette", "spectrum", "--dither", "none"},
       {"--method", "best-pair", "--palette", "spectrum"},
       false},
  };
  // The display routine's files of the right-hand box for each machine, as
  // --machine writes them: of the picture in the routine's layout.
  const struct {
    TMachineModel model;
    const char* name;
    std::vector<TFormatId> exports;
    const char* formats;
  } machines[] = {
      {TMachineModel::Spectrum48, "48k", {TFormatId::Z80, TFormatId::Sna, TFormatId::Tap}, "z80,sna,tap"},
      {TMachineModel::Spectrum128, "128k", {TFormatId::Z80, TFormatId::Tap}, "z80,tap"},
      {TMachineModel::Plus2A, "plus2a", {TFormatId::Z80, TFormatId::Tap}, "z80,tap"}};
  for (const TMode& mode : modes) {
    Choose(Form1->*mode.fit);
    Choose(mode.padBlack ? Form1->PadBlack : Form1->PadWhite);
    Choose(Form1->Cells[mode.cellIndex]);
    Choose(mode.spectrum ? Form1->SpectrumColours : Form1->GrayLevels);
    Choose(Form1->*mode.dither);
    if (Form1->BestPairLeft->Checked() != mode.bestLeft) Form1->BestPairLeft->Click();
    if (Form1->BestPairRight->Checked() != mode.bestRight) Form1->BestPairRight->Click();
    const char* fit = mode.fit == &TForm1::FitContain ? "contain" : "cover";
    const char* cells[] = {"8x1", "8x2", "8x4", "8x8"};
    const char* dither = mode.dither == &TForm1::DitherOrdered ? "ordered" : "diffusion";
    for (const bool right : {false, true}) {
      const std::string name = std::string(mode.name) + (right ? "-right" : "-left");
      const std::string fromWindow = dir / ("from-window-" + name);
      std::filesystem::create_directories(fromWindow);
      for (int i = 0; i < Form1->Files->Items->Count(); ++i) {
        Form1->Files->SetItemIndex(i);
        Form1->FilesClick(nullptr);
        std::vector<TButton*> buttons = right ? std::vector<TButton*>{Form1->Button2, Form1->Save2}
                                              : std::vector<TButton*>{Form1->Button1, Form1->Save1};
        if (mode.raw) buttons.push_back(right ? Form1->Button5 : Form1->Button4);
        for (TButton* button : buttons) QTest::mouseClick(button->Handle(), Qt::LeftButton);
        if (right) {
          std::vector<TFormatId> exports = {TFormatId::ZxMlt, TFormatId::TimexScr, TFormatId::Tap};
          if (mode.cellIndex == 3) exports.push_back(TFormatId::Scr);
          std::vector<std::string> written;
          ExportSpectrumFiles(exports, fromWindow, written);
          EXPECT_EQ(written.size(), exports.size());
          for (const auto& machine : machines) {
            if (mode.cellIndex == 3) break;
            const std::string to = fromWindow + "-" + machine.name;
            std::filesystem::create_directories(to);
            written.clear();
            ExportSpectrumFiles(machine.exports, to, written, machine.model);
            EXPECT_EQ(written.size(), machine.exports.size());
          }
        }
      }
      run.MoveWindowFiles(fromWindow);
      std::string formats = mode.raw ? "mlt,bmp,raw" : "mlt,bmp";
      if (right) formats += mode.cellIndex == 3 ? ",zx-mlt,timex-scr,tap,scr" : ",zx-mlt,timex-scr,tap";
      const auto commandLine = [&](const std::string& list, const std::string& to,
                                   const char* machine) -> std::vector<std::string> {
        std::vector<std::string> arguments = {VELMORA_CLI,
                                              "--brightness",
                                              "-30",
                                              "--contrast",
                                              "60",
                                              "--fit",
                                              fit,
                                              "--pad",
                                              mode.padBlack ? "black" : "white",
                                              "--cell",
                                              cells[mode.cellIndex],
                                              "--dither",
                                              dither};
        if (mode.fit != &TForm1::FitContain)
          arguments.erase(arguments.begin() + 7, arguments.begin() + 9);  // --pad
        for (const std::string& option : right ? mode.right : mode.left) arguments.push_back(option);
        if (machine != nullptr) arguments.insert(arguments.end(), {"--machine", machine});
        for (const std::string& option :
             {std::string("--format"), list, std::string("-o"), to, std::string(dir / "pictures")})
          arguments.push_back(option);
        return arguments;
      };
      const auto compare = [&](const std::string& list, const std::string& from, const char* machine) {
        const std::string to = dir / ("from-cli-" + from);
        const TRunResult run = RunProgram(commandLine(list, to, machine));
        ASSERT_EQ(run.status, 0) << from << ": " << run.err;
        const std::map<std::string, std::string> window = Files(dir / ("from-window-" + from));
        EXPECT_EQ(window.size(), 2 * (std::count(list.begin(), list.end(), ',') + 1u)) << from;
        EXPECT_TRUE(window == Files(to)) << from;
      };
      compare(formats, name, nullptr);
      for (const auto& machine : machines) {
        if (right && mode.cellIndex != 3) compare(machine.formats, name + "-" + machine.name, machine.name);
      }
    }
  }
  EXPECT_TRUE(errors.Texts().empty());
}
}  // namespace

namespace {
// The picture panel's values, set through its controls, and a settings file
// the window saved: the window's files of a box against the command line's
// with the same options given on the line, and with --preset of that file.
TEST(CliMatchesWindow, ThePanelsControlsAndTheWindowsSettingsFileGiveTheCommandLinesBytes) {
  TWindowRun run({"landscape.bmp", "portrait.bmp"});
  TTempDirectory& dir = run.dir;
  TErrorBoxCapture& errors = *run.errors;
  ASSERT_EQ(Form1->Files->Items->Count(), 2);
  Form1->Bright->SetPosition(250 + 20);
  Form1->AdjustPicture->Click();
  ASSERT_NE(Form4, nullptr);
  const int positions[] = {40, 150, -60, 70};  // saturation, gamma, hue, sharpen
  for (int i = 0; i < 4; ++i) Form4->Sliders[i]->SetPosition(positions[i]);
  QTest::mouseClick(Form4->ColourBoxes[0][3]->Handle(), Qt::LeftButton);  // magenta, both halves
  QTest::mouseClick(Form4->ColourBoxes[1][6]->Handle(), Qt::LeftButton);  // bright yellow
  const std::vector<std::string> panel = {"--brightness", "20",  "--saturation", "40",
                                          "--gamma",      "1.5", "--hue",        "-60",
                                          "--sharpen",    "70",  "--exclude",    "magenta,bright-yellow"};
  const struct {
    const char* name;
    bool spectrum;
    bool right;
    std::vector<std::string> options;  // beside the panel's
  } modes[] = {
      {"gray-mean-split", false, false, {"--method", "mean-split"}},
      {"spectrum-sierra-cover-8x8",
       true,
       true,
       {"--palette", "spectrum", "--dither", "sierra", "--fit", "cover", "--cell", "8x8"}},
  };
  for (const auto& mode : modes) {
    if (mode.spectrum) {
      Choose(Form1->SpectrumColours);
      Choose(Form1->MoreDithers[4]);
      Choose(Form1->FitCover);
      Choose(Form1->Cells[3]);
    }
    ASSERT_EQ(BoxSettings(mode.right).adjust.gamma, 150);
    const std::string fromWindow = dir / (std::string("from-window-") + mode.name);
    std::filesystem::create_directories(fromWindow);
    for (int i = 0; i < Form1->Files->Items->Count(); ++i) {
      Form1->Files->SetItemIndex(i);
      Form1->FilesClick(nullptr);
      for (TButton* button : mode.right ? std::vector<TButton*>{Form1->Button2, Form1->Save2}
                                        : std::vector<TButton*>{Form1->Button1, Form1->Save1}) {
        QTest::mouseClick(button->Handle(), Qt::LeftButton);
      }
    }
    run.MoveWindowFiles(fromWindow);
    const std::map<std::string, std::string> window = Files(fromWindow);
    ASSERT_EQ(window.size(), 4u) << mode.name;
    std::vector<std::string> ways[2];
    ways[0] = panel;
    ways[0].insert(ways[0].end(), mode.options.begin(), mode.options.end());
    if (mode.right) {
      // The file the window saves holds the right-hand box's options.
      const std::string preset = dir / "look.json";
      SaveWindowSettings(preset);
      ways[1] = {"--preset", preset};
    }
    for (const auto& way : ways) {
      if (way.empty()) continue;
      const std::string out =
          dir / (std::string("from-cli-") + mode.name + (way[0] == "--preset" ? "-preset" : ""));
      std::vector<std::string> arguments = {VELMORA_CLI};
      arguments.insert(arguments.end(), way.begin(), way.end());
      for (const std::string& option : {std::string("--format"), std::string("mlt,bmp"), std::string("-o"),
                                        out, std::string(dir / "pictures")})
        arguments.push_back(option);
      const TRunResult run = RunProgram(arguments);
      ASSERT_EQ(run.status, 0) << mode.name << ": " << run.err;
      EXPECT_TRUE(window == Files(out)) << mode.name << " " << way[0];
    }
  }
  EXPECT_TRUE(errors.Texts().empty());
}
}  // namespace
