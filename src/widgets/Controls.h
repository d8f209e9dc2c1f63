// Controls: everything placed on a form. A TGraphicControl has no window of
// its own and is painted by its form, in creation order, inside the form's one
// composed paint (images, frames, labels). A TWinControl wraps a Qt widget,
// which paints itself and may take the keyboard focus.
//
// A control lives on the form that owns it; positions are pixels in that
// form's client area.
#pragma once

#include "widgets/Classes.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

class QPainter;
class TForm;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);

  void SetBounds(int left, int top, int width, int height);
  int Left() const { return bounds_.x(); }
  int Top() const { return bounds_.y(); }
  int Width() const { return bounds_.width(); }
  int Height() const { return bounds_.height(); }
  QRect BoundsRect() const { return bounds_; }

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
  QRect bounds_;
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
  // Draws the control; the painter is in client coordinates and clipped to
  // the control's bounds.
  virtual void Paint(QPainter& painter) = 0;

 protected:
  void Changed() override;

 private:
  QRect paintedBounds_;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  // The Qt widget behind the control (for tests and for the control's own code).
  QWidget* Handle() const { return handle_; }

  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool tabStop);
  void SetFocus();
  bool Focused() const;

 protected:
  // Adopts widget as the control's window, placed on the form's client area.
  void SetHandle(QWidget* widget);
  void Changed() override;
  virtual void ApplyFocusPolicy();

 private:
  QPointer<QWidget> handle_;
  bool tabStop_ = true;
};
