#include "app/View.h"

#include "app/Pipeline.h"
#include "app/main.h"
#include "screen/Palette.h"

#include <algorithm>
#include <array>

namespace {
int zoom = 1;
TPoint origin;
TPoint dragStart;
TPoint dragOrigin;

// Floor division: a drag of one pixel left at zoom 4 is a quarter pixel.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

// The converted boxes' picture: the fitted one under a fit, else the loaded
// one. The region is kept on it, so that no box pans into empty space.
TPoint ShownPictureSize() {
  const TBitmap& shown = *Form1->ZX->Picture->Bitmap;
  return {shown.Width(), shown.Height()};
}

TPoint ClampViewOrigin(TPoint wanted, int viewZoom, int pictureWidth, int pictureHeight) {
  // Bitmap pixels a box shows, the last perhaps in part.
  const int columns = (kBoxWidth + viewZoom - 1) / viewZoom;
  const int rows = (kBoxHeight + viewZoom - 1) / viewZoom;
  return {std::clamp(wanted.X, 0, std::max(pictureWidth - columns, 0)),
          std::clamp(wanted.Y, 0, std::max(pictureHeight - rows, 0))};
}

void ResetView() {
  zoom = 1;
  origin = {};
}

void ResetViewOrigin() { origin = {}; }

int ViewZoom() { return zoom; }
TPoint ViewOrigin() { return origin; }

// Rows the boxes did not show may still be converting.
void SetViewZoom(int newZoom) {
  FinishConversion();
  const TPoint centre = {origin.X + kBoxWidth / (2 * zoom), origin.Y + kBoxHeight / (2 * zoom)};
  zoom = newZoom;
  origin = {centre.X - kBoxWidth / (2 * zoom), centre.Y - kBoxHeight / (2 * zoom)};
  ApplyView();
}

void SetViewOrigin(TPoint newOrigin) {
  FinishConversion();
  origin = newOrigin;
  ApplyView();
}

void ApplyView() {
  const TPoint size = ShownPictureSize();
  origin = ClampViewOrigin(origin, zoom, size.X, size.Y);
  // Gray levels only: with the Spectrum's colours the boxes show them already.
  const uint32_t* colours = Form1->SpectrumLevels->Checked() && !Form1->SpectrumColours->Checked()
                                ? LevelColours(Form1->BrightCheck->Checked())
                                : nullptr;
  for (TImage* image : {Form1->Original, Form1->Gray, Form1->ZX, Form1->ZX2}) {
    image->SetZoom(zoom);
    image->SetViewOrigin(origin);
    if (image != Form1->Original) image->SetGrayColours(colours);
  }
  Form1->Update();
}

void StartDrag(int x, int y) {
  dragStart = {x, y};
  dragOrigin = origin;
}

void DragTo(int x, int y) {
  const TPoint size = ShownPictureSize();
  const TPoint next = ClampViewOrigin(
      {dragOrigin.X - FloorDiv(x - dragStart.X, zoom), dragOrigin.Y - FloorDiv(y - dragStart.Y, zoom)}, zoom,
      size.X, size.Y);
  if (!(next == origin)) SetViewOrigin(next);
}

const uint32_t* LevelColours(bool bright) {
  static const auto tables = [] {
    std::array<std::array<uint32_t, 256>, 2> made{};
    for (int half = 0; half < 2; ++half) {
      for (int v = 0; v < 256; ++v) {
        const TRgb c = SpectrumRgb(v >> 5, half == 1);
        made[size_t(half)][size_t(v)] = 0xFF000000u | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
      }
    }
    return made;
  }();
  return tables[bright ? 1 : 0].data();
}
