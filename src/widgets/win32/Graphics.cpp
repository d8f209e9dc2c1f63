#include "widgets/Graphics.h"

#include "picture/TBitmap.h"
#include "widgets/DisplayPixels.h"
#include "widgets/win32/Win32Native.h"

// The canvas takes designed coordinates (96 DPI) and draws them scaled for
// the screen (Win32Native.h).

namespace {
// Where width x height picture pixels with their top-left at the designed
// left, top land: at the whole picture zoom, centred on the part of the screen
// that those designed pixels cover.
RECT PictureArea(int left, int top, int width, int height) {
  const RECT box = Scaled(TRect{left, top, left + width, top + height});
  const int zoom = PictureZoom();
  const int x = int(box.left) + (int(box.right - box.left) - width * zoom) / 2;
  const int y = int(box.top) + (int(box.bottom - box.top) - height * zoom) / 2;
  return RECT{x, y, x + width * zoom, y + height * zoom};
}

// Top-down rows described by info, drawn to area: pixel for pixel at zoom 1,
// each pixel a zoom x zoom square otherwise.
void DrawRows(HDC dc, const RECT& area, int width, int height, const void* rows, const BITMAPINFO& info) {
  if (area.right - area.left == width) {
    SetDIBitsToDevice(dc, int(area.left), int(area.top), DWORD(width), DWORD(height), 0, 0, 0, UINT(height),
                      rows, &info, DIB_RGB_COLORS);
    return;
  }
  const int old = SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, int(area.left), int(area.top), int(area.right - area.left), int(area.bottom - area.top),
                0, 0, width, height, rows, &info, DIB_RGB_COLORS, SRCCOPY);
  SetStretchBltMode(dc, old);
}
}  // namespace

void TCanvas::FillRect(const TRect& rect, TColor color) {
  const RECT area = Scaled(rect);
  SetDCBrushColor(handle_, ToColorRef(color));
  ::FillRect(handle_, &area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void TCanvas::Line(int x1, int y1, int x2, int y2, TColor color) {
  const HGDIOBJ old = SelectObject(handle_, GetStockObject(DC_PEN));
  SetDCPenColor(handle_, ToColorRef(color));
  x1 = Scaled(x1), y1 = Scaled(y1), x2 = Scaled(x2), y2 = Scaled(y2);
  MoveToEx(handle_, x1, y1, nullptr);
  LineTo(handle_, x2, y2);
  // LineTo leaves out the last point; the line includes it.
  SetPixelV(handle_, x2, y2, ToColorRef(color));
  SelectObject(handle_, old);
}

void TCanvas::TextRect(const TRect& rect, const std::string& text, const TFont& font, TColor color,
                       TAlignment alignment) {
  RECT area = Scaled(rect);
  const HGDIOBJ old = SelectObject(handle_, FontHandle(font));
  SetBkMode(handle_, TRANSPARENT);
  SetTextColor(handle_, ToColorRef(color));
  const UINT align = alignment == taRightJustify ? DT_RIGHT : alignment == taCenter ? DT_CENTER : DT_LEFT;
  // No '&' prefix: the text is shown as it is, as on the other systems.
  DrawTextBytes(handle_, text, area, DT_TOP | DT_SINGLELINE | DT_NOPREFIX | align);
  SelectObject(handle_, old);
}

void TCanvas::Draw(int left, int top, const TBitmap& bitmap, int width, int height) {
  // The bitmap's rows are a top-down 24-bit DIB as they stand (blue, green,
  // red; rows on 4-byte boundaries): the header describes them, nothing is copied.
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = bitmap.Width();
  info.bmiHeader.biHeight = -height;  // only the rows drawn
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  DrawRows(handle_, PictureArea(left, top, width, height), width, height, bitmap.ScanLine(0), info);
}

void TCanvas::DrawPixels(int left, int top, const TDisplayPixels& pixels) {
  // 0xFFRRGGBB words are a top-down 32-bit DIB (the top byte unused).
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = pixels.Width();
  info.bmiHeader.biHeight = -pixels.Height();
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  DrawRows(handle_, PictureArea(left, top, pixels.Width(), pixels.Height()), pixels.Width(), pixels.Height(),
           pixels.Pixels(), info);
}

TPoint TextExtent(const TFont& font, const std::string& text) {
  const HDC screen = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(screen, FontHandle(font));
  const SIZE size = TextSizeOf(screen, text);
  TEXTMETRICA metrics = {};
  GetTextMetricsA(screen, &metrics);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  // Designed units that cover the text once scaled again.
  const TRect extent = UnscaledCovering(RECT{0, 0, size.cx, metrics.tmHeight});
  return {extent.Right, extent.Bottom};
}

void TCanvas::PushClip(const TRect& rect) {
  SaveDC(handle_);
  const RECT area = Scaled(rect);
  IntersectClipRect(handle_, int(area.left), int(area.top), int(area.right), int(area.bottom));
}

void TCanvas::PopClip() { RestoreDC(handle_, -1); }
