// The trackbar's behaviour, alike on both back ends: the setters record the
// value and the back end shows it; the reports follow the rules atop
// ComCtrls.h.
#include "widgets/ComCtrls.h"

#include "widgets/Dispatch.h"

#include <algorithm>

void TTrackBar::SetPosition(int position) {
  position = std::clamp(position, Min(), Max());
  if (position == Position()) {
    return;
  }
  SetNativePosition(position);
  reported_ = position;
  if (OnChange) {
    OnChange(this);
  }
}

// A new range may move the position; that move is the program's, not reported.
void TTrackBar::SetMin(int min) {
  SetNativeMin(min);
  reported_ = Position();
}

void TTrackBar::SetMax(int max) {
  SetNativeMax(max);
  reported_ = Position();
}

void TTrackBar::SetFrequency(int frequency) {
  frequency_ = frequency;
  ApplyTicks();
}

void TTrackBar::SetOrientation(TTrackBarOrientation orientation) {
  orientation_ = orientation;
  ApplyOrientation();
}

void TTrackBar::SetTickMarks(TTickMark marks) {
  tickMarks_ = marks;
  ApplyTicks();
}

void TTrackBar::SetTickStyle(TTickStyle style) {
  tickStyle_ = style;
  ApplyTicks();
}

void TTrackBar::SetThumbLength(int length) {
  thumbLength_ = length;
  ApplyThumbLength();
}

void TTrackBar::UserMoved() {
  const int position = Position();
  if (position != reported_) {
    reported_ = position;
    DispatchEvent(OnChange, this);
  }
}

void TTrackBar::UserReleased() { DispatchEvent(OnChange, this); }
