// Placeholder: being written.
#include "export/Save.h"

void SaveMlt(TBitmap&) {}
void SaveRaw(TBitmap&) {}
void SavePreviewBmp(TBitmap&) {}
