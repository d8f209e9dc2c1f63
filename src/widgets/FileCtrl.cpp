#include "widgets/FileCtrl.h"

#include "platform/Exception.h"

// --- TDirectoryListBox

void TDirectoryListBox::SetDirectory(const std::string& directory) {
  Read(NormalDirectory(directory, WorkingDirectory()));
}

void TDirectoryListBox::Read(const std::string& directory) {
  std::vector<TDirectoryItem> items = ReadDirectoryItems(directory);  // may raise: nothing changed yet
  const int current = int(DirectoryLevels(directory).size()) - 1;
  items_ = std::move(items);
  ShowItems();
  directory_ = directory;
  read_ = true;
  SetItemIndex(current);
  if (driveBox_ != nullptr) driveBox_->ListChanged();
  if (OnChange) OnChange(this);
}

void TDirectoryListBox::FirstShown() {
  read_ = true;
  try {
    Read(directory_);
  } catch (...) {
    // The way down to it stays visible, so the user can go up from there.
    items_ = DirectoryLevels(directory_);
    ShowItems();
    SetItemIndex(Count() - 1);
    throw;
  }
}

int TDirectoryListBox::Count() const { return int(items_.size()); }

const TDirectoryItem& TDirectoryListBox::Items(int index) const {
  if (index < 0 || index >= Count())
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  return items_[size_t(index)];
}

void TDirectoryListBox::OpenItem(int index) {
  if (index < 0 || index >= Count()) return;
  const std::string path = items_[size_t(index)].path;  // Read replaces the items
  Read(path);
}

// --- TDriveComboBox

void TDriveComboBox::SetDirList(TDirectoryListBox* list) {
  if (dirList_ != nullptr) dirList_->driveBox_ = nullptr;
  dirList_ = list;
  if (dirList_ != nullptr) {
    if (dirList_->driveBox_ != nullptr) dirList_->driveBox_->dirList_ = nullptr;
    dirList_->driveBox_ = this;
    ListChanged();
  }
}

std::string TDriveComboBox::DriveText(const TDrive& drive) {
  return drive.label.empty() ? drive.name : drive.name + " [" + drive.label + "]";
}

void TDriveComboBox::FirstShown() {
  listed_ = true;
  drives_ = DriveSource ? DriveSource() : std::vector<TDrive>();
  ShowDrives();
  ListChanged();
}

void TDriveComboBox::ListChanged() {
  if (!listed_ || dirList_ == nullptr) return;
  memory_.Visited(drives_, dirList_->Directory());
  ShowDrive(DriveIndexOf(drives_, dirList_->Directory()));
}

void TDriveComboBox::ChooseDrive(int index) {
  if (index < 0 || size_t(index) >= drives_.size()) return;
  // The box shows the chosen drive even when the list cannot follow.
  ShowDrive(index);
  if (dirList_ != nullptr) dirList_->SetDirectory(memory_.CurrentDirectoryOf(drives_[size_t(index)]));
  if (OnChange) OnChange(this);
}
