// The program's windows started as the entry point starts them, in a fresh
// working directory with the error box captured, and the chooser driven as a
// user drives it: Choose() clicks "Select directory", and the given steps run
// inside the dialog's modal loop, ending with a click on OK or Cancel.
#pragma once

#include <gtest/gtest.h>

#include "app/Chandir.h"
#include "app/MainWindowFixture.h"
#include "app/main.h"
#include "picture/TBitmap.h"
#include "platform/DirectorySearch.h"
#include "platform/DirectoryTree.h"
#include "support/TempDirectory.h"
#include "widgets/Driver.h"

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
    Later([&] {
      ran = true;
      EXPECT_TRUE(Form2->Visible());
      steps();
    });
    const TWatchdog watchdog(20000, [] {
      ADD_FAILURE() << "the dialog stayed open";
      Form2->SetModalResult(mrCancel);
    });
    MouseClick(Form1->Directory);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(Form2->Visible());
  }

  // The row of the directory list's entry called name; -1 when there is none.
  static int Row(const std::string& name) {
    for (int i = 0; i < Form2->DirectoryListBox1->Count(); ++i) {
      if (Form2->DirectoryListBox1->Items(i).name == name) return i;
    }
    return -1;
  }
  static TPoint RowPoint(int row) { return ItemRect(Form2->DirectoryListBox1, row).CenterPoint(); }
  static void DoubleClick(const std::string& name) {
    const int row = Row(name);
    ASSERT_GE(row, 0) << name << " is not listed";
    MouseDoubleClick(Form2->DirectoryListBox1, RowPoint(row));
  }
  static void Click(const std::string& name) {
    const int row = Row(name);
    ASSERT_GE(row, 0) << name << " is not listed";
    MouseClick(Form2->DirectoryListBox1, RowPoint(row));
  }
  static void ClickOk() { MouseClick(Form2->BitBtn1); }
  static void ClickCancel() { MouseClick(Form2->BitBtn2); }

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
  void MakeDirectory(const std::string& path) { ASSERT_TRUE(::MakeDirectory(dir / path)) << path; }
  // home's sub-directory, as the list names it.
  std::string Home(const std::string& path) const { return NormalDirectory(path, home); }

  std::string home;  // dir, as the system reports it as the working directory
};
