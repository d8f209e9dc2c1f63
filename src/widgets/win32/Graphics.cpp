#include "widgets/Graphics.h"

#include "picture/TBitmap.h"
#include "widgets/DisplayPixels.h"
#include "widgets/win32/Win32Native.h"

void TCanvas::FillRect(const TRect& rect, TColor color) {
  const RECT area = ToRECT(rect);
  SetDCBrushColor(handle_, ToColorRef(color));
  ::FillRect(handle_, &area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void TCanvas::Line(int x1, int y1, int x2, int y2, TColor color) {
  const HGDIOBJ old = SelectObject(handle_, GetStockObject(DC_PEN));
  SetDCPenColor(handle_, ToColorRef(color));
  MoveToEx(handle_, x1, y1, nullptr);
  LineTo(handle_, x2, y2);
  // LineTo leaves out the last point; the line includes it.
  SetPixelV(handle_, x2, y2, ToColorRef(color));
  SelectObject(handle_, old);
}

void TCanvas::TextRect(const TRect& rect, const std::string& text, const TFont& font, TColor color,
                       TAlignment alignment) {
  RECT area = ToRECT(rect);
  const HGDIOBJ old = SelectObject(handle_, FontHandle(font));
  SetBkMode(handle_, TRANSPARENT);
  SetTextColor(handle_, ToColorRef(color));
  const UINT align = alignment == taRightJustify ? DT_RIGHT : alignment == taCenter ? DT_CENTER : DT_LEFT;
  // No '&' prefix: the text is shown as it is, as on the other systems.
  DrawTextA(handle_, text.data(), int(text.size()), &area, DT_TOP | DT_SINGLELINE | DT_NOPREFIX | align);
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
  SetDIBitsToDevice(handle_, left, top, DWORD(width), DWORD(height), 0, 0, 0, UINT(height),
                    bitmap.ScanLine(0), &info, DIB_RGB_COLORS);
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
  SetDIBitsToDevice(handle_, left, top, DWORD(pixels.Width()), DWORD(pixels.Height()), 0, 0, 0,
                    UINT(pixels.Height()), pixels.Pixels(), &info, DIB_RGB_COLORS);
}

TPoint TextExtent(const TFont& font, const std::string& text) {
  const HDC screen = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(screen, FontHandle(font));
  SIZE size = {};
  GetTextExtentPoint32A(screen, text.data(), int(text.size()), &size);
  TEXTMETRICA metrics = {};
  GetTextMetricsA(screen, &metrics);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return {int(size.cx), int(metrics.tmHeight)};
}

void TCanvas::PushClip(const TRect& rect) {
  SaveDC(handle_);
  IntersectClipRect(handle_, rect.Left, rect.Top, rect.Right, rect.Bottom);
}

void TCanvas::PopClip() { RestoreDC(handle_, -1); }
