#include "export/RoutineTape.h"

#include "export/Encoders.h"
#include "export/TapeBlocks.h"

using namespace tape;

void EncodeRoutineTap(const TDisplayRoutine& routine, const std::string& pictureName, TByteSink& sink) {
  TBytes text;
  text.push_back(kClear);
  PutNumber(text, kRoutineOrigin - 1);
  PutText(text, ":");
  text.push_back(kLoad);
  PutText(text, "\"\"");
  text.push_back(kCode);
  PutText(text, ":");
  text.push_back(kRandomize);
  text.push_back(kUsr);
  PutNumber(text, routine.basicEntry);
  text.push_back(kEndOfLine);
  const TBytes program = ProgramLine(text);
  const std::string name = TapeName(pictureName);
  PutFile(sink, kProgram, name, program.data(), program.size(), kStartLine, unsigned(program.size()));
  PutFile(sink, kBytes, name, routine.block.data(), routine.block.size(), kRoutineOrigin, 32768);
}
