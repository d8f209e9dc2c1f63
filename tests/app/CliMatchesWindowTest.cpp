// The window and dapplework-cli write the same bytes: the sample pictures are
// converted with several settings and both methods through the real window's
// sliders, bright-bit box and save buttons, and through the command line, and
// every file is compared.
#include "app/main.h"
#include "platform/DirectorySearch.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"
#include "widgets/ErrorBox.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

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
  TTempDirectory dir;
  const std::string samples = std::string(VELMORA_SOURCE_DIR) + "/examples";
  std::vector<std::string> pictures;
  for (const auto& entry : std::filesystem::directory_iterator(samples)) {
    if (entry.path().extension() == ".bmp") pictures.push_back(entry.path().filename().string());
  }
  ASSERT_GE(pictures.size(), 4u);
  for (const char* sub : {"window", "pictures"}) {
    std::filesystem::create_directories(dir / sub);
    for (const std::string& name : pictures)
      std::filesystem::copy_file(samples + "/" + name, dir / (std::string(sub) + "/" + name));
  }

  char startDir[4096] = {};
  ASSERT_NE(::getcwd(startDir, sizeof startDir), nullptr);
  ASSERT_EQ(::chdir((dir / "window").c_str()), 0);
  TErrorBoxCapture errors;
  auto app = std::make_unique<TApplication>(qtArgc, qtArgv);
  Application->CreateForm(Form1);
  Form1->Show();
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
      // The window's files, moved out of the way of its list.
      for (const auto& [file, bytes] : Files(".")) {
        if (!IsFile(samples + "/" + file)) std::filesystem::rename(file, fromWindow + "/" + file);
      }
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
  app.reset();
  Form1 = nullptr;
  EXPECT_EQ(::chdir(startDir), 0);
}

}  // namespace
