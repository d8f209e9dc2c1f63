#include "convert/Convert.h"

#include "convert/Kernels.h"

void ConvertPicture(const TBitmap& source, TBitmap& preview, int brightness, int contrast,
                    TConversion conversion) {
  TBitmap gray = TBitmap::ForOverwrite(source.Width(), source.Height());
  ApplyGrayscale(source, gray, brightness, contrast);
  TBitmap converted(source.Width(), source.Height());
  if (conversion == TConversion::MeanSplit) {
    ApplyMeanSplit(gray, converted);
  } else {
    ApplyDominant(gray, converted);
  }
  preview = std::move(converted);
}
