// Starts the program's windows as the entry point does, in a fresh working
// directory, with the error box captured: Start() creates the application
// object, Form1 (its creation handler lists ".") and the hidden Form2. Each
// test is a new run: the globals start empty and the working directory is
// restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include "app/Adjust.h"
#include "app/Chandir.h"
#include "app/Export.h"
#include "app/View.h"
#include "app/main.h"
#include "picture/TBitmap.h"
#include "support/TempDirectory.h"
#include "widgets/Driver.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// A picture whose pixel x, y is colour(x, y) as {blue, green, red}.
inline TBitmap MakePicture(int width, int height,
                           const std::function<std::array<uint8_t, 3>(int, int)>& colour) {
  TBitmap bitmap(width, height);
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto c = colour(x, y);
      std::copy(c.begin(), c.end(), bitmap.ScanLine(y) + 3 * x);
    }
  }
  return bitmap;
}

// A colourful picture whose pixels differ from their neighbours.
inline TBitmap Pattern(int width, int height, int seed = 0) {
  return MakePicture(width, height, [seed](int x, int y) {
    return std::array<uint8_t, 3>{uint8_t(x * 7 + seed), uint8_t(y * 5 + 3 * seed),
                                  uint8_t((x ^ y) * 3 + 50)};
  });
}

class TMainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startDirectory_ = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.Path());
    CurrentFile.clear();
    CurrentDir.clear();
  }

  void TearDown() override {
    app.reset();
    Form1 = nullptr;
    Form2 = nullptr;
    Form3 = nullptr;
    Form4 = nullptr;
    CurrentFile.clear();
    CurrentDir.clear();
    StartPath.clear();
    std::filesystem::current_path(startDirectory_);
  }

  // Steps 2 to 4 of start-up; the window is not shown (Show() does step 5's showing).
  void Start() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<TApplication>(argc, argv);
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
  }

  void Show() {
    Form1->Show();
    ProcessEvents();
  }

  void Write(const std::string& name, const TBitmap& picture) { picture.SaveToFile(dir / name); }

  static const TBitmap& Bitmap(TImage* image) { return *image->Picture->Bitmap; }
  // The directory the test started in (the build tree): a place for artefacts.
  const std::string& StartDirectory() const { return startDirectory_; }

  TTempDirectory dir;
  TErrorBoxCapture errors;
  std::unique_ptr<TApplication> app;

 private:
  std::string startDirectory_;
};
