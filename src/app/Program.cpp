// The entry point: the application object, the main window (its creation
// handler lists the working directory), the hidden directory chooser, then the
// event loop until the main window closes. The command line is not read.
#include "app/Chandir.h"
#include "app/main.h"

#include <exception>

#include "data/program-icon.xpm"

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  try {
    Application->Initialize();
    Application->SetIcon(TIcon(program_icon_xpm));
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Application->Run();
  } catch (const std::exception& e) {
    Application->ShowException(e);
  }
  return 0;
}
