// The program's windows started as the entry point starts them, in a fresh
// working directory with the error box captured, and the chooser driven as a
// user drives it: Choose() clicks "Select directory", and the given steps run
// inside the dialog's modal loop, ending with a click on OK or Cancel.
#pragma once

#include <gtest/gtest.h>

#include "app/Chandir.h"
#include "app/MainWindowFixture.h"
#include "app/main.h"
#include "platform/DirectorySearch.h"
#include "platform/TBitmap.h"
#include "platform/TempDirectory.h"

#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TChooserTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    home = WorkingDirectory();
  }

  // Start-up up to the event loop, and the main window shown.
  void Start() {
    TMainWindowTest::Start();
    Show();
  }

  // Clicks "Select directory" and runs steps inside the open dialog. Returns
  // once the dialog has closed; a dialog that the steps leave open is closed
  // with Cancel after a while, and the test fails.
  void Choose(const std::function<void()>& steps) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
      ran = true;
      EXPECT_TRUE(Form2->Visible());
      steps();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
      ADD_FAILURE() << "the dialog stayed open";
      Form2->SetModalResult(mrCancel);
    });
    watchdog.start(20000);
    QTest::mouseClick(Form1->Directory->Handle(), Qt::LeftButton);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(Form2->Visible());
  }

  static QListView* ListView() { return qobject_cast<QListView*>(Form2->DirectoryListBox1->Handle()); }
  static QComboBox* DriveView() { return qobject_cast<QComboBox*>(Form2->DriveComboBox1->Handle()); }

  // The row of the directory list's entry called name; -1 when there is none.
  static int Row(const std::string& name) {
    for (int i = 0; i < Form2->DirectoryListBox1->Count(); ++i) {
      if (Form2->DirectoryListBox1->Items(i).name == name) return i;
    }
    return -1;
  }
  static QPoint RowPoint(int row) {
    return ListView()->visualRect(ListView()->model()->index(row, 0)).center();
  }
  static void DoubleClick(const std::string& name) {
    const int row = Row(name);
    ASSERT_GE(row, 0) << name << " is not listed";
    QTest::mouseDClick(ListView()->viewport(), Qt::LeftButton, {}, RowPoint(row));
  }
  static void Click(const std::string& name) {
    const int row = Row(name);
    ASSERT_GE(row, 0) << name << " is not listed";
    QTest::mouseClick(ListView()->viewport(), Qt::LeftButton, {}, RowPoint(row));
  }
  static void ClickOk() { QTest::mouseClick(Form2->BitBtn1->Handle(), Qt::LeftButton); }
  static void ClickCancel() { QTest::mouseClick(Form2->BitBtn2->Handle(), Qt::LeftButton); }

  static std::vector<std::string> ListedFiles() {
    std::vector<std::string> names;
    for (int i = 0; i < Form1->Files->Items->Count(); ++i) names.push_back(Form1->Files->Items->Strings(i));
    return names;
  }

  // A small picture whose pixels depend on seed.
  static TBitmap Picture(int seed) {
    TBitmap bitmap(16, 8);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16 * 3; ++x) bitmap.ScanLine(y)[x] = uint8_t(seed * 40 + x * 5 + y * 11);
    }
    return bitmap;
  }
  void WritePicture(const std::string& path, int seed) { Picture(seed).SaveToFile(dir / path); }
  void MakeDirectory(const std::string& path) { ASSERT_EQ(::mkdir((dir / path).c_str(), 0755), 0); }

  std::string home;  // dir, as the system reports it as the working directory
};
