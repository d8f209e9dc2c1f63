// A build without libjpeg: JPEG files are recognised, and refused with a reason.
#include "picture/JpegRead.h"
#include "platform/Exception.h"

TBitmap ReadJpeg(TPictureInput&) { throw Exception("JPEG pictures are not supported by this build"); }
