// Starts the program's windows as the entry point does, in a fresh working
// directory, with the error box captured: Start() creates the application
// object, Form1 (its creation handler lists ".") and the hidden Form2. Each
// test is a new run: the globals start empty and the working directory is
// restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include "app/Chandir.h"
#include "app/main.h"
#include "platform/TBitmap.h"
#include "platform/TempDirectory.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPaintEvent>

#include <unistd.h>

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

// Counts the paints of a widget, or of part of it.
class TPaintCounter : public QObject {
 public:
  // Counts the paints of widget that reach area (every paint where area is
  // empty).
  explicit TPaintCounter(QWidget* widget, QRect area = {}) : area_(area) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint &&
        (area_.isEmpty() || static_cast<QPaintEvent*>(event)->region().intersects(area_))) {
      ++count;
    }
    return false;
  }

 private:
  QRect area_;
};

class TMainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char buffer[4096];
    ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
    startDirectory_ = buffer;
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    CurrentFile.clear();
    CurrentDir.clear();
  }

  void TearDown() override {
    app.reset();
    Form1 = nullptr;
    Form2 = nullptr;
    CurrentFile.clear();
    CurrentDir.clear();
    ASSERT_EQ(::chdir(startDirectory_.c_str()), 0);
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
    QApplication::processEvents();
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
