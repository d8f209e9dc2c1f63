// TTrackBar: a slider from Min to Max.
//
// Events: OnChange is raised for every change of Position: each step of a
// drag, a click in the track beside the thumb (PageSize toward the click), an
// arrow key (LineSize), Page Up/Down, Home/End; and once more, repeating the
// final position, when the mouse button or the key is released. SetPosition
// raises OnChange at once, synchronously, only when the position really
// changes; setting the position it has raises nothing.
//
// The behaviour is written once, in ComCtrls.cpp. A back end supplies the
// native part: the constructor and destructor, Position, Min, Max, PageSize,
// SetPageSize, LineSize, SetLineSize, ApplyFocusPolicy, and the members listed
// under "supplied by the back end".
#pragma once

#include "widgets/Controls.h"

class TTrackBarWidget;

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };
enum TTickStyle { tsNone, tsAuto, tsManual };

class TTrackBar : public TWinControl {
 public:
  explicit TTrackBar(TComponent* owner);
  ~TTrackBar() override;

  int Position() const;
  void SetPosition(int position);
  int Min() const;
  void SetMin(int min);
  int Max() const;
  void SetMax(int max);
  int PageSize() const;
  void SetPageSize(int size);
  int LineSize() const;
  void SetLineSize(int size);
  // Every how many positions a tick is drawn (tsAuto).
  int Frequency() const { return frequency_; }
  void SetFrequency(int frequency);

  TTrackBarOrientation Orientation() const { return orientation_; }
  void SetOrientation(TTrackBarOrientation orientation);
  TTickMark TickMarks() const { return tickMarks_; }
  void SetTickMarks(TTickMark marks);
  TTickStyle TickStyle() const { return tickStyle_; }
  void SetTickStyle(TTickStyle style);
  // The thumb's size across the track, in pixels.
  int ThumbLength() const { return thumbLength_; }
  void SetThumbLength(int length);
  int SelStart() const { return selStart_; }
  int SelEnd() const { return selEnd_; }
  void SetSelection(int start, int end) { selStart_ = start, selEnd_ = end; }

  TNotifyEvent OnChange;

 protected:
  void ApplyFocusPolicy() override;

 private:
  friend class TTrackBarWidget;
  // What the back end's slider reports: the user may have moved the thumb
  // (raises OnChange when the position is not the one last reported or set),
  // and the user let go of the mouse button or the key (raises OnChange again).
  void UserMoved();
  void UserReleased();

  // Supplied by the back end: the native slider shows the position, raising
  // no report, and the settings recorded here.
  void SetNativePosition(int position);
  void SetNativeMin(int min);
  void SetNativeMax(int max);
  void ApplyOrientation();
  void ApplyTicks();
  void ApplyThumbLength();

  TTrackBarWidget* slider_;
  int reported_ = 0;  // the position last reported or set
  TTrackBarOrientation orientation_ = trHorizontal;
  TTickMark tickMarks_ = tmBottomRight;
  TTickStyle tickStyle_ = tsAuto;
  int frequency_ = 1;
  int thumbLength_ = 20;
  int selStart_ = 0;
  int selEnd_ = 0;
};
