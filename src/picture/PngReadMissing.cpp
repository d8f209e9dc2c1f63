// A build without libspng: PNG files are recognised, and refused with a reason.
#include "picture/PngRead.h"
#include "platform/Exception.h"

bool PngSupported() { return false; }

TBitmap ReadPngFile(const std::string&) { throw Exception("PNG pictures are not supported by this build"); }

TBitmap ReadPngBytes(const uint8_t*, size_t) {
  throw Exception("PNG pictures are not supported by this build");
}
