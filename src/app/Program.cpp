// The entry point: the application object, the main window (its creation
// handler lists the working directory, or opens the path the program was
// started with: dapplework PATH), the hidden directory chooser, then the
// event loop until the main window closes.
#include "app/Chandir.h"
#include "app/main.h"
#include "platform/Interrupt.h"

#include <exception>

#include "data/program-icon.xpm"

int main(int argc, char** argv) {
  // An interrupted window (Ctrl+C or SIGTERM, the console's events) leaves no
  // temporary of a running save behind, as the command line does.
  RemoveTemporariesWhenInterrupted();
  TApplication application(argc, argv);  // Qt takes its own options out of argv
  if (argc > 1 && argv[1] != nullptr) StartPath = argv[1];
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
