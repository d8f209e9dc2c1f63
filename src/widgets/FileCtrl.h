// The directory list and the drive box of the directory chooser.
//
// TDirectoryListBox shows its current directory from the root down, one entry
// per level with an open folder, then the directory's sub-directories in
// file-name order with closed folders, each indented by its level. A
// double-click opens an entry: its directory becomes current and the list is
// read again, the new current directory's entry highlighted. A single click or
// the arrow keys only highlight. Enter and Esc are left to the form, so Enter
// confirms a dialog through its Default button. The list never changes the
// process's working directory.
//
// TDriveComboBox lists the drives once, when it is first shown, each with a
// picture of its kind, its name and its label in square brackets. Choosing one
// moves the linked directory list (DirList) to that drive's current directory:
// the last directory visited on it in this run, else its root. When that
// cannot be read, the error goes to the error box, the list keeps its
// directory and entries, and the box still shows the chosen drive. Otherwise
// the box shows the drive of the list's current directory.
//
// Events: user actions enter through Dispatch; the program's setters
// (SetDirectory, ChooseDrive) raise OnChange directly on a change and let
// their errors travel out to the caller.
//
// The behaviour is written once, in FileCtrl.cpp. A back end supplies the
// native part: both controls' constructors and destructors, their ItemIndex,
// TDirectoryListBox's SetItemIndex, SetItemHeight and ShowItems, and
// TDriveComboBox's ShowDrives and ShowDrive. Its views call FirstShown when
// first shown, and OpenItem or ChooseDrive for the user's double-click or
// choice.
#pragma once

#include "platform/DirectoryTree.h"
#include "platform/Drives.h"
#include "widgets/Controls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDriveComboBox;
// The back end's halves of the two controls.
class TDirectoryListModel;
class TDirectoryListWidget;
class TDriveComboWidget;

class TDirectoryListBox : public TWinControl {
 public:
  // Takes the process's working directory as its current directory; the
  // entries are read when the list is first shown.
  explicit TDirectoryListBox(TComponent* owner);
  ~TDirectoryListBox() override;

  // Absolute, no trailing separator except a root ("/"); empty when the
  // process had no working directory.
  const std::string& Directory() const { return directory_; }
  // Makes directory current (a relative one is taken from the working
  // directory) and reads the list for it. Exception when it cannot be read:
  // then the directory and the entries stay as they were.
  void SetDirectory(const std::string& directory);

  // The entries as last read.
  int Count() const;
  const TDirectoryItem& Items(int index) const;  // Exception when index is out of range
  // The highlighted entry, -1 when none; setting it raises no event.
  int ItemIndex() const;
  void SetItemIndex(int index);
  // What a double-click on entry index does: SetDirectory of its directory.
  void OpenItem(int index);

  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int height);

  // Raised after the current directory was read (also when it was read again).
  TNotifyEvent OnChange;

 private:
  friend class TDirectoryListWidget;
  friend class TDriveComboBox;
  void FirstShown();
  void Read(const std::string& directory);
  void ShowItems();  // the back end shows items_ anew, nothing highlighted

  std::string directory_;
  std::vector<TDirectoryItem> items_;
  std::unique_ptr<TDirectoryListModel> model_;
  TDirectoryListWidget* view_;
  int itemHeight_ = 16;
  bool read_ = false;
  TDriveComboBox* driveBox_ = nullptr;
};

class TDriveComboBox : public TWinControl {
 public:
  explicit TDriveComboBox(TComponent* owner);
  ~TDriveComboBox() override;

  TDirectoryListBox* DirList() const { return dirList_; }
  void SetDirList(TDirectoryListBox* list);

  // Where the drives come from, asked once at the first showing: the
  // system's unless set before that (tests give their own).
  std::function<std::vector<TDrive>()> DriveSource = ListDrives;

  // The drives as listed; empty before the first showing.
  const std::vector<TDrive>& Drives() const { return drives_; }
  // The drive shown, -1 when none.
  int ItemIndex() const;
  // What the user's choice of drive index does (see above); Exception when
  // its directory cannot be read.
  void ChooseDrive(int index);
  // An entry's text: the name, then the label in square brackets if any.
  static std::string DriveText(const TDrive& drive);

  // Raised after a drive was chosen and the list moved to it.
  TNotifyEvent OnChange;

 private:
  friend class TDriveComboWidget;
  friend class TDirectoryListBox;
  void FirstShown();
  void ListChanged();  // the linked list read a directory
  void ShowDrives();   // the back end fills the box from drives_
  void ShowDrive(int index);

  TDriveComboWidget* combo_;
  TDirectoryListBox* dirList_ = nullptr;
  std::vector<TDrive> drives_;
  bool listed_ = false;
  TDriveDirectories memory_;
};
