// TCanvas: what a graphic control paints with, in its form's client
// coordinates and clipped to the control. Each back end supplies all of it
// over its own painter (a QPainter, a Win32 device context), and TextExtent.
#pragma once

#include "widgets/Classes.h"

#include <string>

class TBitmap;
class TDisplayPixels;

#ifdef _WIN32
struct HDC__;
using TCanvasHandle = HDC__*;
#else
class QPainter;
using TCanvasHandle = QPainter*;
#endif

class TCanvas {
 public:
  explicit TCanvas(TCanvasHandle handle) : handle_(handle) {}
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TCanvasHandle Handle() const { return handle_; }

  void FillRect(const TRect& rect, TColor color);
  // One pixel wide, both ends drawn.
  void Line(int x1, int y1, int x2, int y2, TColor color);
  // One line of text at the top of rect, aligned in it, cut at its edges.
  void TextRect(const TRect& rect, const std::string& text, const TFont& font, TColor color,
                TAlignment alignment);
  // The top-left width x height pixels of bitmap (24-bit rows) with its
  // top-left pixel at left, top. Drawn from the bitmap's own rows, no copy.
  void Draw(int left, int top, const TBitmap& bitmap, int width, int height);
  // Display pixels (32 bits each) with their top-left pixel at left, top.
  void DrawPixels(int left, int top, const TDisplayPixels& pixels);
  // Drawing keeps inside rect until the matching PopClip, which brings back
  // the clip and drawing state as they were at the PushClip.
  void PushClip(const TRect& rect);
  void PopClip();

 private:
  TCanvasHandle handle_;
};

// The size of text in font on the screen: X the advance, Y the line height.
TPoint TextExtent(const TFont& font, const std::string& text);
