// The trackbar's settings that both back ends keep alike: each setter records
// the value, and the back end shows it (ApplyTicks).
#include "widgets/ComCtrls.h"

void TTrackBar::SetTickMarks(TTickMark marks) {
  tickMarks_ = marks;
  ApplyTicks();
}

void TTrackBar::SetTickStyle(TTickStyle style) {
  tickStyle_ = style;
  ApplyTicks();
}
