// TImage with its TPicture, and TBevel: graphic controls painted by their form.
#pragma once

#include "widgets/Controls.h"

#include "platform/TBitmap.h"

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

// Draws its bitmap unscaled, the bitmap's top-left pixel at the control's
// top-left corner, clipped to the control; the rest of the control shows the
// form's background. Writing through ScanLine does not repaint: the program
// repaints its form when it is done.
class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* owner);

  TPicture* const Picture;

  void Paint(TCanvas& canvas) override;

 private:
  std::unique_ptr<TPicture> picture_;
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
