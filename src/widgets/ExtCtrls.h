// TImage with its TPicture, and TBevel: graphic controls painted by their form.
#pragma once

#include "widgets/Controls.h"

#include "picture/TBitmap.h"
#include "widgets/DisplayPixels.h"

#include <memory>

class TPicture {
 public:
  TPicture();
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  TBitmap* const Bitmap;  // owned by the picture

 private:
  std::unique_ptr<TBitmap> owned_;
  explicit TPicture(std::unique_ptr<TBitmap> bitmap);
};

// Draws its bitmap enlarged Zoom times (1 by default: unscaled), the bitmap's
// pixel at ViewOrigin (0, 0 by default: its top-left pixel) at the control's
// top-left corner, clipped to the control; the rest of the control shows the
// form's background. It draws from display pixels (DisplayPixels.h) made from
// the visible corner of the bitmap when the bitmap is replaced or resized,
// when PictureChanged says it was written, and at a repaint of the whole form
// (TForm::Repaint, TForm::Invalidate); other paints (a label beside it
// changing, the window uncovered) reuse them. Writing through ScanLine does
// not repaint: the program repaints its form, or calls PictureChanged, when it
// is done.
class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* owner);

  TPicture* const Picture;

  // The bitmap's pixels were written in place: the image makes its display
  // pixels again and asks its form to paint it.
  void PictureChanged();

  void Paint(TCanvas& canvas) override;

  // Each bitmap pixel a zoom x zoom square (zoom >= 1). The setters repaint
  // on a real change only.
  int Zoom() const { return zoom_; }
  void SetZoom(int zoom);
  // The bitmap pixel shown at the control's top-left corner (not negative).
  TPoint ViewOrigin() const { return origin_; }
  void SetViewOrigin(TPoint origin);
  // Shows a gray bitmap's pixel of gray value v as colours[v] (0xFFRRGGBB),
  // for all 256 values; null (the default): as it is. The table is the
  // caller's and must outlive its use.
  void SetGrayColours(const uint32_t* colours);
  // Shows bitmap (the caller's, kept until set back) in place of
  // Picture->Bitmap; null (the default): Picture->Bitmap.
  void SetShownBitmap(const TBitmap* bitmap);
  // What the image shows: the shown bitmap, else Picture->Bitmap.
  const TBitmap& ShownBitmap() const { return shownBitmap_ != nullptr ? *shownBitmap_ : *Picture->Bitmap; }

 private:
  std::unique_ptr<TPicture> picture_;
  const TBitmap* shownBitmap_ = nullptr;
  int zoom_ = 1;
  TPoint origin_;
  const uint32_t* colours_ = nullptr;
  int shownZoom_ = 1;
  TPoint shownOrigin_;
  const uint32_t* shownColours_ = nullptr;
  TDisplayPixels display_;
  // What display_ was made from; false: make it at the next paint.
  bool shown_ = false;
  const uint8_t* shownRows_ = nullptr;
  int shownWidth_ = 0;
  int shownHeight_ = 0;
  uint64_t shownRepaint_ = 0;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TGraphicControl {
 public:
  explicit TBevel(TComponent* owner);

  TBevelShape Shape() const { return shape_; }
  void SetShape(TBevelShape shape);
  TBevelStyle Style() const { return style_; }
  void SetStyle(TBevelStyle style);

  void Paint(TCanvas& canvas) override;

 private:
  TBevelShape shape_ = bsBox;
  TBevelStyle style_ = bsLowered;
};
