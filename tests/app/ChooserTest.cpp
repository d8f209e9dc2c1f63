// The directory chooser, opened through the real "Select directory" button and
// driven with the mouse and the keyboard on its real controls, through the
// widget back end's driver.
#include "app/ChooserFixture.h"

#include <cstdlib>
#include <filesystem>

namespace {
struct TPictures {
  TBitmap original, gray, zx, zx2;
  std::string currentFile;
  bool operator==(const TPictures&) const = default;
};

TPictures Pictures() {
  return {*Form1->Original->Picture->Bitmap, *Form1->Gray->Picture->Bitmap, *Form1->ZX->Picture->Bitmap,
          *Form1->ZX2->Picture->Bitmap, CurrentFile};
}

std::vector<TDirectoryItem> Entries() {
  std::vector<TDirectoryItem> items;
  for (int i = 0; i < Form2->DirectoryListBox1->Count(); ++i)
    items.push_back(Form2->DirectoryListBox1->Items(i));
  return items;
}

TBitmap FromFile(const std::string& path) {
  TBitmap bitmap;
  bitmap.LoadFromFile(path);
  return bitmap;
}
}  // namespace

TEST_F(TChooserTest, DialogIsLaidOutAsDesignedAndOpensOnTheWorkingDirectory) {
  MakeDirectory("sub");
  Start();
  EXPECT_FALSE(Form2->Visible());
  EXPECT_EQ(Form2->Caption(), "Change directory");
  EXPECT_EQ(Form2->ClientWidth(), 312);
  EXPECT_EQ(Form2->ClientHeight(), 349);
  EXPECT_EQ(Form2->BorderStyle(), bsDialog);
  const TFrame frame = FrameOf(Form2);
  EXPECT_FALSE(frame.closeBox || frame.minimizeBox || frame.maximizeBox);
  EXPECT_TRUE(frame.caption);
  EXPECT_TRUE(frame.fixedSize);

  struct TLayout {
    TWinControl* control;
    TRect bounds;
    std::string font;
    int height;
    bool bold;
  };
  const std::vector<TLayout> layout{
      {Form2->DirectoryListBox1, Bounds(8, 40, 297, 233), "Arial", 15, false},
      {Form2->DriveComboBox1, Bounds(8, 8, 297, 24), "Arial", 15, true},
      {Form2->BitBtn1, Bounds(24, 296, 121, 33), "MS Sans Serif", 11, false},
      {Form2->BitBtn2, Bounds(164, 296, 121, 33), "MS Sans Serif", 11, false},
  };
  for (const auto& c : layout) {
    EXPECT_EQ(WindowBounds(c.control), c.bounds) << c.font << " " << c.height;
    EXPECT_EQ(c.control->Font().Name, c.font);
    const TFont shown = ShownFont(c.control);
    EXPECT_EQ(shown.Name, c.font);
    EXPECT_EQ(shown.Height, c.height);
    EXPECT_EQ(shown.Bold, c.bold);
  }
  EXPECT_EQ(Form2->DirectoryListBox1->ItemHeight(), 17);
  EXPECT_EQ(Form2->DriveComboBox1->DirList(), Form2->DirectoryListBox1);
  EXPECT_EQ(Form2->BitBtn1->Caption(), "OK");
  EXPECT_TRUE(Form2->BitBtn1->Default());
  EXPECT_EQ(Form2->BitBtn1->ModalResult(), 1);
  EXPECT_EQ(Form2->BitBtn2->Caption(), "Cancel");
  EXPECT_TRUE(Form2->BitBtn2->Cancel());
  EXPECT_EQ(Form2->BitBtn2->ModalResult(), 2);
  // Created with the working directory, read only when first shown.
  EXPECT_EQ(Form2->DirectoryListBox1->Directory(), home);
  EXPECT_EQ(Form2->DirectoryListBox1->Count(), 0);
  EXPECT_TRUE(Form2->DriveComboBox1->Drives().empty());

  Choose([&] {
    // The first opening centres the dialog and reads both lists.
    const TPoint window = FrameBounds(Form2).CenterPoint(), screen = WorkArea().CenterPoint();
    EXPECT_LE(std::abs(window.X - screen.X) + std::abs(window.Y - screen.Y), 4);  // halves of odd sizes
    EXPECT_EQ(Entries(), ReadDirectoryItems(home));
    EXPECT_EQ(Form2->DirectoryListBox1->ItemIndex(), int(DirectoryLevels(home).size()) - 1);
    const auto& drives = Form2->DriveComboBox1->Drives();
    ASSERT_FALSE(drives.empty());
#ifndef _WIN32
    EXPECT_EQ(drives[0].root, "/");
#endif
    EXPECT_EQ(Form2->DriveComboBox1->ItemIndex(), DriveIndexOf(drives, home));
    const std::vector<std::string> shown = ShownDrives(Form2->DriveComboBox1);
    ASSERT_EQ(shown.size(), drives.size());
    EXPECT_EQ(shown[0], TDriveComboBox::DriveText(drives[0]));
    EXPECT_TRUE(DrivePictureShown(Form2->DriveComboBox1, 0));
    // Keyboard order: the list has the focus, then the drive box, OK, Cancel.
    for (TWinControl* control : std::vector<TWinControl*>{Form2->DirectoryListBox1, Form2->DriveComboBox1,
                                                          Form2->BitBtn1, Form2->BitBtn2}) {
      EXPECT_EQ(FocusedHandle(Form2), control->Handle()) << ShownFont(control).Name;
      EXPECT_TRUE(control->Focused());
      KeyClickFocused(Form2, TKey::Tab);
    }
    ClickCancel();
  });
  EXPECT_TRUE(errors.Texts().empty());
}

TEST_F(TChooserTest, CancelAfterMovingChangesNothingAndTheNextOpeningShowsWhereTheUserLeft) {
  WritePicture("a.bmp", 1);
  MakeDirectory("sub");
  MakeDirectory("sub/deeper");
  MakeDirectory("sub/other");
  WritePicture("sub/b.bmp", 2);
  Start();
  const TPictures before = Pictures();
  ASSERT_EQ(before.currentFile, std::string(".") + kPathSeparator + "a.bmp");
  TRect position;
  Choose([&] {
    DoubleClick("sub");
    EXPECT_EQ(Form2->DirectoryListBox1->Directory(), Home("sub"));
    EXPECT_EQ(Form2->DirectoryListBox1->ItemIndex(), Row("sub"));
    EXPECT_TRUE(Form2->DirectoryListBox1->Items(Row("sub")).open);
    Click("other");
    MoveForm(Form2, 13, 17);  // the user drags it
    position = FrameBounds(Form2);
    ClickCancel();
  });
  EXPECT_EQ(ListedFiles(), std::vector<std::string>{"a.bmp"});
  EXPECT_EQ(CurrentDir, ".");
  EXPECT_TRUE(Pictures() == before);
  EXPECT_EQ(WorkingDirectory(), home);

  // A picture of the start-up list is still saved where it was loaded from.
  MouseClick(Form1->Button1);
  EXPECT_TRUE(IsFile(dir / "a.mlt"));
  EXPECT_FALSE(IsFile(dir / "sub/a.mlt"));

  Choose([&] {
    EXPECT_EQ(Form2->DirectoryListBox1->Directory(), Home("sub"));
    EXPECT_EQ(Form2->DirectoryListBox1->ItemIndex(), Row("other"));
    EXPECT_EQ(FrameBounds(Form2), position);
    ClickCancel();
  });
  EXPECT_EQ(CurrentDir, ".");
  EXPECT_TRUE(errors.Texts().empty());
}

TEST_F(TChooserTest, OkWithoutMovingListsTheDirectoryAgainAndLoadsItsFirstFile) {
  WritePicture("a.bmp", 1);
  WritePicture("b.bmp", 2);
  Start();
  MouseClick(Form1->Files, ItemRect(Form1->Files, 1).CenterPoint());
  ASSERT_EQ(CurrentFile, std::string(".") + kPathSeparator + "b.bmp");

  Choose([&] { ClickOk(); });
  EXPECT_EQ(CurrentDir, home);
  EXPECT_EQ(ListedFiles(), (std::vector<std::string>{"a.bmp", "b.bmp"}));
  EXPECT_EQ(CurrentFile, home + kPathSeparator + "a.bmp");
  EXPECT_TRUE(*Form1->Original->Picture->Bitmap == FromFile(dir / "a.bmp"));
  EXPECT_TRUE(errors.Texts().empty());
}

TEST_F(TChooserTest, OkEnterAndEscActOnTheCurrentDirectoryNeverTheHighlightedEntry) {
  WritePicture("a.bmp", 1);
  MakeDirectory("sub");
  WritePicture("sub/b.bmp", 2);
  struct TCase {
    const char* name;
    std::function<void()> close;
    std::string listed;  // CurrentDir afterwards; "." when nothing was listed
  };
  const std::vector<TCase> cases{
      {"click, OK",
       [] {
         Click("sub");
         ClickOk();
       },
       "home"},
      {"click, Enter",
       [] {
         Click("sub");
         KeyClick(Form2->DirectoryListBox1, TKey::Return);
       },
       "home"},
      {"arrow, Enter",
       [] {
         const int before = Form2->DirectoryListBox1->ItemIndex();
         KeyClick(Form2->DirectoryListBox1, TKey::Down);
         EXPECT_EQ(Form2->DirectoryListBox1->ItemIndex(), before + 1);
         KeyClick(Form2->DirectoryListBox1, TKey::Return);
       },
       "home"},
      {"click, Esc",
       [] {
         Click("sub");
         KeyClick(Form2->DirectoryListBox1, TKey::Escape);
       },
       "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.reset();
    CurrentFile.clear();
    CurrentDir.clear();
    Start();
    Choose([&] {
      c.close();
      EXPECT_EQ(Form2->DirectoryListBox1->ItemIndex(), Row("sub"));
    });
    EXPECT_EQ(Form2->DirectoryListBox1->Directory(), home);
    EXPECT_EQ(CurrentDir, c.listed == "home" ? home : c.listed);
    EXPECT_EQ(ListedFiles(), std::vector<std::string>{"a.bmp"});
  }
  EXPECT_TRUE(errors.Texts().empty());
}

TEST_F(TChooserTest, DirectoryWithoutBmpFilesEmptiesTheListButKeepsThePictures) {
  WritePicture("a.bmp", 1);
  MakeDirectory("empty");
  WriteBytes(dir / "empty/notes.txt", "no pictures here");
  Start();
  const TPictures before = Pictures();
  Choose([&] {
    DoubleClick("empty");
    ClickOk();
  });
  EXPECT_TRUE(ListedFiles().empty());
  EXPECT_EQ(CurrentDir, Home("empty"));
  EXPECT_TRUE(Pictures() == before);
  EXPECT_TRUE(errors.Texts().empty());
}

TEST_F(TChooserTest, RootIsHandedOnWithItsSeparator) {
  Start();
  const std::string root = RootOf(home);  // "/", or "C:\" on Windows
  Choose([&] {
    DoubleClick(root);
    EXPECT_EQ(Form2->DirectoryListBox1->Directory(), root);
    EXPECT_EQ(Form2->DirectoryListBox1->ItemIndex(), 0);
    EXPECT_EQ(Entries(), ReadDirectoryItems(root));
    ClickOk();
  });
  EXPECT_EQ(CurrentDir, root);
}

TEST_F(TChooserTest, DirectoryGoneSinceItWasListedShowsTheErrorAndKeepsTheDialogOpen) {
  MakeDirectory("open");
  MakeDirectory("gone");
  Start();
  Choose([&] {
    const auto entries = Entries();
    std::filesystem::remove(dir / "gone");
    DoubleClick("gone");
    EXPECT_EQ(errors.Texts(), std::vector<std::string>{"File not found."});
    EXPECT_TRUE(Form2->Visible());
    EXPECT_EQ(Form2->DirectoryListBox1->Directory(), home);
    EXPECT_EQ(Entries(), entries);
    ClickOk();
  });
  EXPECT_EQ(CurrentDir, home);
}

#ifndef _WIN32
// Directory modes, and drives that are directories anywhere in the tree, are
// POSIX things.
TEST_F(TChooserTest, UnreadableDirectoryShowsTheErrorAndKeepsTheDialogOpen) {
  MakeDirectory("open");
  ASSERT_EQ(::mkdir((dir / "locked").c_str(), 0000), 0);
  Start();
  Choose([&] {
    const auto entries = Entries();
    {
      TAsOrdinaryUser user;  // root would read it anyway
      DoubleClick("locked");
    }
    EXPECT_EQ(errors.Texts(), std::vector<std::string>{"File access denied."});
    EXPECT_TRUE(Form2->Visible());
    EXPECT_EQ(Form2->DirectoryListBox1->Directory(), home);
    EXPECT_EQ(Entries(), entries);
    ClickOk();
  });
  EXPECT_EQ(CurrentDir, home);  // OK confirms the directory the list still holds
}

TEST_F(TChooserTest, DriveBoxMovesTheListAndEachDriveKeepsItsDirectory) {
  MakeDirectory("card");
  MakeDirectory("card/dcim");
  WritePicture("card/dcim/p.bmp", 3);
  Start();
  // Three drives: the root, a memory card mounted in the test's directory,
  // and a network drive that is not there.
  const std::vector<TDrive> drives{{"/", "/", "", TDriveKind::Fixed},
                                   {home + "/card", home + "/card", "CARD", TDriveKind::Removable},
                                   {home + "/gone", home + "/gone", "nas:/gone", TDriveKind::Network}};
  int asked = 0;
  Form2->DriveComboBox1->DriveSource = [&] {
    ++asked;
    return drives;
  };
  Choose([&] {
    TDriveComboBox* box = Form2->DriveComboBox1;
    const std::vector<std::string> shown = ShownDrives(box);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1], home + "/card [CARD]");
    EXPECT_EQ(shown[0], "/");
    EXPECT_EQ(Form2->DriveComboBox1->ItemIndex(), 0);

    KeyClick(box, TKey::Down);
    EXPECT_EQ(Form2->DirectoryListBox1->Directory(), home + "/card");
    EXPECT_EQ(Form2->DriveComboBox1->ItemIndex(), 1);
    DoubleClick("dcim");
    EXPECT_EQ(Form2->DriveComboBox1->ItemIndex(), 1);
    KeyClick(box, TKey::Up);  // back to the root drive: where the list was on it
    EXPECT_EQ(Form2->DirectoryListBox1->Directory(), home);
    EXPECT_EQ(Form2->DriveComboBox1->ItemIndex(), 0);
    KeyClick(box, TKey::Down);
    EXPECT_EQ(Form2->DirectoryListBox1->Directory(), home + "/card/dcim");
    EXPECT_TRUE(errors.Texts().empty());

    const auto entries = Entries();
    KeyClick(box, TKey::Down);  // the drive that is not there
    EXPECT_EQ(errors.Texts(), std::vector<std::string>{"File not found."});
    EXPECT_TRUE(Form2->Visible());
    EXPECT_EQ(Form2->DriveComboBox1->ItemIndex(), 2);
    EXPECT_EQ(Form2->DirectoryListBox1->Directory(), home + "/card/dcim");
    EXPECT_EQ(Entries(), entries);
    ClickOk();
  });
  EXPECT_EQ(CurrentDir, home + "/card/dcim");
  EXPECT_EQ(ListedFiles(), std::vector<std::string>{"p.bmp"});
  EXPECT_EQ(WorkingDirectory(), home);

  // The drives are listed once: the next opening shows the same list, and the
  // drive chosen last although its change failed.
  Choose([&] {
    EXPECT_EQ(ShownDrives(Form2->DriveComboBox1).size(), 3u);
    EXPECT_EQ(Form2->DriveComboBox1->ItemIndex(), 2);
    ClickCancel();
  });
  EXPECT_EQ(asked, 1);
}

TEST_F(TChooserTest, StartDirectoryThatCannotBeReadAtTheFirstOpeningStillShowsTheWayDown) {
  MakeDirectory("sub");
  Start();
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0000), 0);
  {
    TAsOrdinaryUser user;  // root would read it anyway
    Choose([&] {
      EXPECT_EQ(errors.Texts(), std::vector<std::string>{"File access denied."});
      EXPECT_EQ(Entries(), DirectoryLevels(home));  // no sub-directories, but the way up
      EXPECT_EQ(Form2->DirectoryListBox1->ItemIndex(), Form2->DirectoryListBox1->Count() - 1);
      ClickCancel();
    });
  }
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  Choose([&] {
    DoubleClick(
        Form2->DirectoryListBox1->Items(Form2->DirectoryListBox1->Count() - 1).name);  // read it again
    EXPECT_EQ(Entries(), ReadDirectoryItems(home));
    ClickCancel();
  });
  EXPECT_EQ(errors.Texts().size(), 1u);
}
#endif
