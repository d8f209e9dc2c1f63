/*
 * Puts the routine's block on the shared loader tape, loaded at kRoutineOrigin and started at
 * basicEntry.
 */
#include "export/RoutineTape.h"

#include "export/Encoders.h"
#include "export/TapeBlocks.h"

using namespace tape;

void EncodeRoutineTap(const TDisplayRoutine& routine, const std::string& pictureName, TByteSink& sink) {
  PutCodeTape(sink, pictureName, routine.block, kRoutineOrigin, routine.basicEntry);
}
