// Controls: everything placed on a form. A TGraphicControl has no window of
// its own and is painted by its form, in creation order, inside the form's one
// composed paint (images, frames, labels). A TWinControl wraps a window of the
// system (a Qt widget, a Win32 control), which paints itself and may take the
// keyboard focus.
//
// A control lives on the form that owns it; positions are pixels in that
// form's client area.
//
// A back end supplies TWinControl's native part: its constructor and
// destructor, Handle's window (SetHandle), Changed, ApplyFocusPolicy, SetFocus
// and Focused.
#pragma once

#include "widgets/Classes.h"
#include "widgets/Graphics.h"

class TForm;

// A mouse event of the left button: the point in the control's coordinates.
using TMouseEvent = std::function<void(TObject* sender, int x, int y)>;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);

  void SetBounds(int left, int top, int width, int height);
  int Left() const { return bounds_.Left; }
  int Top() const { return bounds_.Top; }
  int Width() const { return bounds_.Width(); }
  int Height() const { return bounds_.Height(); }
  TRect BoundsRect() const { return bounds_; }

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);

  // The form the control is placed on (its owner, when that is a form).
  TForm* ParentForm() const { return form_; }

 protected:
  virtual void Changed() = 0;  // bounds, visibility, enabled state or font changed

  TForm* form_;
  TRect bounds_;
  bool visible_ = true;
  bool enabled_ = true;
  TFont font_;
};

class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;

  // Asks the form to paint the control's area again (at the next paint).
  void Invalidate();
  // Draws the control; the canvas is in client coordinates and clipped to
  // the control's bounds.
  virtual void Paint(TCanvas& canvas) = 0;

  // The left button pressed on the control, moved while held after that
  // press, and released (TForm routes them; see Forms.h).
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseMove;
  TMouseEvent OnMouseUp;

 protected:
  void Changed() override;

 private:
  TRect paintedBounds_;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  // The system's window behind the control (for tests and for the control's own code).
  THandle Handle() const { return handle_; }

  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool tabStop);
  void SetFocus();
  bool Focused() const;

 protected:
  // Adopts window as the control's, placed on the form's client area.
  void SetHandle(THandle window);
  void Changed() override;
  virtual void ApplyFocusPolicy();

 private:
  THandle handle_ = nullptr;
  bool tabStop_ = true;
};
