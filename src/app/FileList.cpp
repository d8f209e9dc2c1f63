#include "app/FileList.h"

#include "app/Pipeline.h"
#include "app/main.h"
#include "browse/BmpSearch.h"
#include "platform/DirectorySearch.h"
#include "platform/Path.h"
#include "widgets/ErrorBox.h"

void ListBmpFiles(const std::string& directory) {
  Form1->Files->Items->Clear();
  CurrentDir = directory;
  // One bulk add: sorting 10,000 names once, not inserting them one by one.
  Form1->Files->Items->AddStrings(FindBmpFiles(directory));
  // Names the system cannot give exactly are not listed under a substitute.
  std::string lost;
  for (const std::string& name : TakeUnrepresentableNames()) {
    if (IsBmpName(name)) {
      lost += "\n" + name;
    }
  }
  if (!lost.empty())
    ShowErrorBox("The system cannot give these file names exactly, so they are not listed:" + lost);
  Form1->Files->SetItemIndex(0);
  Form1->FilesClick(nullptr);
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
