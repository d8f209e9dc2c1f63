// A build without libspng: PNG files are recognised, and refused with a reason.
#include "picture/PngRead.h"
#include "platform/Exception.h"

TBitmap ReadPng(TPictureInput&) { throw Exception("PNG pictures are not supported by this build"); }
