// The directory chooser, opened through the real "Select directory" button and
// driven with the mouse and the keyboard on its real controls, on Qt's
// offscreen platform.
#include "app/ChooserFixture.h"

#include <QScreen>

#include <sys/stat.h>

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
  const Qt::WindowFlags flags = Form2->Handle()->windowFlags();
  EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                        Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint));
  EXPECT_TRUE(flags & Qt::WindowTitleHint);

  struct TLayout {
    TWinControl* control;
    QRect bounds;
    std::string font;
    int height;
    bool bold;
  };
  const std::vector<TLayout> layout{
      {Form2->DirectoryListBox1, {8, 40, 297, 233}, "Arial", 15, false},
      {Form2->DriveComboBox1, {8, 8, 297, 24}, "Arial", 15, true},
      {Form2->BitBtn1, {24, 296, 121, 33}, "MS Sans Serif", 11, false},
      {Form2->BitBtn2, {164, 296, 121, 33}, "MS Sans Serif", 11, false},
  };
  for (const auto& c : layout) {
    EXPECT_EQ(c.control->Handle()->geometry(), c.bounds);
    EXPECT_EQ(c.control->Font().Name, c.font);
    EXPECT_EQ(c.control->Handle()->font().pixelSize(), c.height);
    EXPECT_EQ(c.control->Handle()->font().bold(), c.bold);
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
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((Form2->Handle()->geometry().center() - screen.center()).manhattanLength(),
              4);  // halves of odd sizes
    EXPECT_EQ(Entries(), ReadDirectoryItems(home));
    EXPECT_EQ(Form2->DirectoryListBox1->ItemIndex(), int(DirectoryLevels(home).size()) - 1);
    const auto& drives = Form2->DriveComboBox1->Drives();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives[0].root, "/");
    EXPECT_EQ(Form2->DriveComboBox1->ItemIndex(), DriveIndexOf(drives, home));
    EXPECT_EQ(DriveView()->count(), int(drives.size()));
    EXPECT_EQ(DriveView()->itemText(0).toStdString(), TDriveComboBox::DriveText(drives[0]));
    EXPECT_FALSE(DriveView()->itemIcon(0).isNull());
    // Keyboard order: the list has the focus, then the drive box, OK, Cancel.
    for (TWinControl* control : std::vector<TWinControl*>{Form2->DirectoryListBox1, Form2->DriveComboBox1,
                                                          Form2->BitBtn1, Form2->BitBtn2}) {
      EXPECT_TRUE(control->Focused()) << control->Handle()->metaObject()->className();
      QTest::keyClick(Form2->Handle()->focusWidget(), Qt::Key_Tab);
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
  QPoint position;
  Choose([&] {
    DoubleClick("sub");
    EXPECT_EQ(Form2->DirectoryListBox1->Directory(), home + "/sub");
    EXPECT_EQ(Form2->DirectoryListBox1->ItemIndex(), Row("sub"));
    EXPECT_TRUE(Form2->DirectoryListBox1->Items(Row("sub")).open);
    Click("other");
    Form2->Handle()->move(Form2->Handle()->pos() + QPoint(13, 17));  // the user drags it
    position = Form2->Handle()->pos();
    ClickCancel();
  });
  EXPECT_EQ(ListedFiles(), std::vector<std::string>{"a.bmp"});
  EXPECT_EQ(CurrentDir, ".");
  EXPECT_TRUE(Pictures() == before);
  EXPECT_EQ(WorkingDirectory(), home);

  // A picture of the start-up list is still saved where it was loaded from.
  QTest::mouseClick(Form1->Button1->Handle(), Qt::LeftButton);
  EXPECT_TRUE(IsFile(dir / "a.mlt"));
  EXPECT_FALSE(IsFile(dir / "sub/a.mlt"));

  Choose([&] {
    EXPECT_EQ(Form2->DirectoryListBox1->Directory(), home + "/sub");
    EXPECT_EQ(Form2->DirectoryListBox1->ItemIndex(), Row("other"));
    EXPECT_EQ(Form2->Handle()->pos(), position);
    ClickCancel();
  });
  EXPECT_EQ(CurrentDir, ".");
  EXPECT_TRUE(errors.Texts().empty());
}

TEST_F(TChooserTest, OkWithoutMovingListsTheDirectoryAgainAndLoadsItsFirstFile) {
  WritePicture("a.bmp", 1);
  WritePicture("b.bmp", 2);
  Start();
  auto* files = qobject_cast<QListView*>(Form1->Files->Handle());
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                    files->visualRect(files->model()->index(1, 0)).center());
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
         QTest::keyClick(ListView(), Qt::Key_Return);
       },
       "home"},
      {"arrow, Enter",
       [] {
         const int before = Form2->DirectoryListBox1->ItemIndex();
         QTest::keyClick(ListView(), Qt::Key_Down);
         EXPECT_EQ(Form2->DirectoryListBox1->ItemIndex(), before + 1);
         QTest::keyClick(ListView(), Qt::Key_Enter);
       },
       "home"},
      {"click, Esc",
       [] {
         Click("sub");
         QTest::keyClick(ListView(), Qt::Key_Escape);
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
  EXPECT_EQ(CurrentDir, home + "/empty");
  EXPECT_TRUE(Pictures() == before);
  EXPECT_TRUE(errors.Texts().empty());
}

TEST_F(TChooserTest, RootIsHandedOnWithItsSeparator) {
  Start();
  Choose([&] {
    DoubleClick("/");
    EXPECT_EQ(Form2->DirectoryListBox1->Directory(), "/");
    EXPECT_EQ(Form2->DirectoryListBox1->ItemIndex(), 0);
    EXPECT_EQ(Entries(), ReadDirectoryItems("/"));
    ClickOk();
  });
  EXPECT_EQ(CurrentDir, "/");
}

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
    QComboBox* box = DriveView();
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(1).toStdString(), home + "/card [CARD]");
    EXPECT_EQ(box->itemText(0).toStdString(), "/");
    EXPECT_EQ(Form2->DriveComboBox1->ItemIndex(), 0);

    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(Form2->DirectoryListBox1->Directory(), home + "/card");
    EXPECT_EQ(Form2->DriveComboBox1->ItemIndex(), 1);
    DoubleClick("dcim");
    EXPECT_EQ(Form2->DriveComboBox1->ItemIndex(), 1);
    QTest::keyClick(box, Qt::Key_Up);  // back to the root drive: where the list was on it
    EXPECT_EQ(Form2->DirectoryListBox1->Directory(), home);
    EXPECT_EQ(Form2->DriveComboBox1->ItemIndex(), 0);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(Form2->DirectoryListBox1->Directory(), home + "/card/dcim");
    EXPECT_TRUE(errors.Texts().empty());

    const auto entries = Entries();
    QTest::keyClick(box, Qt::Key_Down);  // the drive that is not there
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
    EXPECT_EQ(DriveView()->count(), 3);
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
