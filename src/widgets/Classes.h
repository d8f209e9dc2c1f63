// The roots of the class library's window half: TObject, TComponent (ownership:
// an owner destroys the components it owns, newest first), events, points and
// rectangles, colours, fonts, icons and the native handles of the back end
// (Qt on Linux and macOS, Win32 on Windows).
#pragma once

#include <functional>
#include <string>
#include <vector>

// What the window system knows a window by: a Qt widget, or a Win32 window.
#ifdef _WIN32
struct HWND__;
using THandle = HWND__*;
#else
class QWidget;
using THandle = QWidget*;
#endif

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

class TComponent : public TObject {
 public:
  // The owner (may be null) takes ownership: it destroys this component with itself.
  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return int(components_.size()); }
  TComponent* Components(int index) const { return components_.at(size_t(index)); }

  std::string Name;

 protected:
  // Destroys the owned components now, newest first (a form does this before
  // it drops its window).
  void DestroyComponents();

 private:
  TComponent* owner_;
  std::vector<TComponent*> components_;
};

// An event handler: called with the control that raised it.
using TNotifyEvent = std::function<void(TObject* sender)>;

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

// Right and Bottom are the first column and row outside the rectangle.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  TPoint TopLeft() const { return {Left, Top}; }
  TPoint CenterPoint() const { return {(Left + Right) / 2, (Top + Bottom) / 2}; }
  bool Empty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  bool Intersects(const TRect& other) const { return !Intersected(other).Empty(); }
  TRect Intersected(const TRect& other) const;
  // The smallest rectangle holding both; an empty one adds nothing.
  TRect United(const TRect& other) const;
  bool operator==(const TRect&) const = default;
};

inline TRect Bounds(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}

enum TColor { clBtnFace, clWindow, clWindowText, clBtnShadow, clBtnHighlight, clWhite, clBlack };
// The colour as the system shows it now, as 0xRRGGBB (the back end's).
unsigned ColorToRGB(TColor color);

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Height is the character height in pixels (the platform's negative Height).
struct TFont {
  std::string Name = "MS Sans Serif";
  int Height = 11;
  bool Bold = false;
  TColor Color = clWindowText;
};

// A window's or the program's icon, drawn from an XPM picture compiled into
// the program (the pictures data/make-icons.py writes: one character a pixel,
// colours as #RRGGBB or None).
class TIcon {
 public:
  TIcon() = default;
  explicit TIcon(const char* const* xpm) : xpm_(xpm) {}
  const char* const* Xpm() const { return xpm_; }
  bool Empty() const { return xpm_ == nullptr; }

 private:
  const char* const* xpm_ = nullptr;
};
