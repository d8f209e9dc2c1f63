#include "app/FileList.h"

#include "app/Pipeline.h"
#include "app/main.h"
#include "browse/BmpSearch.h"
#include "platform/DirectorySearch.h"
#include "platform/Exception.h"
#include "platform/Path.h"
#include "widgets/ErrorBox.h"

#include <unordered_set>

namespace {
// One bulk add: sorting 10,000 names once, not inserting them one by one.
void List(const std::string& directory) {
  Form1->Files->Items->Clear();
  CurrentDir = directory;
  const bool all = Form1->ListAllPictures->Checked();
  std::vector<std::string> names = FindBmpFiles(directory);
  if (all) {
    for (auto* find : {&FindPngFiles, &FindJpegFiles}) {
      std::vector<std::string> more = find(directory);
      names.insert(names.end(), more.begin(), more.end());
    }
  }
  Form1->Files->Items->AddStrings(names);
  // Names the system cannot give exactly are not listed under a substitute.
  std::string lost;
  for (const std::string& name : TakeUnrepresentableNames()) {
    if (all ? IsPictureName(name) : IsBmpName(name)) {
      lost += "\n" + name;
    }
  }
  if (!lost.empty())
    ShowErrorBox("The system cannot give these file names exactly, so they are not listed:" + lost);
}

int IndexOf(std::string_view name) {
  for (int i = 0; i < Form1->Files->Items->Count(); ++i) {
    if (Form1->Files->Items->Strings(i) == name) return i;
  }
  return -1;
}

// Whether path is a directory that can be listed; the names this look
// leaves out are the listing's to report.
bool IsDirectory(const std::string& path) {
  const bool directory = !IsRegularFile(path) && SearchDirectory(path, [](const TDirectoryEntry&) {});
  TakeUnrepresentableNames();
  return directory;
}
}  // namespace

void ListBmpFiles(const std::string& directory) {
  List(directory);
  Form1->Files->SetItemIndex(0);
  Form1->FilesClick(nullptr);
}

void OpenPath(const std::string& path) {
  if (IsDirectory(path)) {
    ListBmpFiles(path);
    return;
  }
  if (!IsRegularFile(path)) throw Exception("Cannot open file " + path);
  const std::string_view name = FileNameOf(path);
  std::string directory(path.substr(0, path.size() - name.size()));
  // "dir/a.bmp" lists "dir" (a root keeps its separator); "a.bmp" lists ".".
  if (directory.empty()) {
    directory = ".";
  } else if (directory.size() > RootOf(directory).size() && IsAnySeparator(directory.back())) {
    directory.pop_back();
  }
  List(directory);
  const int index = IndexOf(name);
  Form1->Files->SetItemIndex(index);
  if (index >= 0) {
    Form1->FilesClick(nullptr);
  } else {
    LoadSource(path);
  }
}

bool OpenStartPath(const std::string& path) {
  if (!IsDirectory(path) && !IsRegularFile(path)) {
    Application->ShowException(Exception("Cannot open file " + path));
    return false;
  }
  OpenPath(path);
  return true;
}

// The entries the user highlighted stay highlighted, and the picture shown
// stays the current entry, scrolled into view.
void ListAgain() {
  TListBox* files = Form1->Files;
  std::unordered_set<std::string> highlighted;
  for (int i = 0; i < files->Items->Count(); ++i) {
    if (files->Selected(i)) highlighted.insert(files->Items->Strings(i));
  }
  const std::string shown = CurrentFile;
  List(CurrentDir);
  for (int i = 0; i < files->Items->Count() && !highlighted.empty(); ++i) {
    if (highlighted.contains(files->Items->Strings(i))) files->SetSelected(i, true);
  }
  const std::string_view name = FileNameOf(shown);
  files->SetItemIndex(!shown.empty() && IndexOf(name) >= 0 ? IndexOf(name) : 0);
}

void TForm1::FilesClick(TObject*) {
  if (Files->Items->Count() == 0) {
    return;
  }
  const int index = Files->ItemIndex();
  if (index < 0) {
    return;
  }
  // Joined as plain text, not by JoinPath: after a root's own separator the
  // path has two in a row, as the listing's search pattern has.
  LoadSource(CurrentDir + kPathSeparator + Files->Items->Strings(index));
}
