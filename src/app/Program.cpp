// The entry point: the application object, the main window (its creation
// handler lists the working directory), the hidden directory chooser, then the
// event loop until the main window closes. The command line is not read.
#include "app/Chandir.h"
#include "app/main.h"
#include "platform/Interrupt.h"

#include <exception>

#include "data/program-icon.xpm"

int main(int argc, char** argv) {
  // An interrupted window (Ctrl+C or SIGTERM, the console's events) leaves no
  // temporary of a running save behind, as the command line does.
  RemoveTemporariesWhenInterrupted();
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
