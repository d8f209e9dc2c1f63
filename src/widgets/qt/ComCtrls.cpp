#include "widgets/ComCtrls.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

// Qt's slider, with the trackbar's own mouse and keyboard rules: a click in
// the track beside the thumb moves one page toward the click, Left/Up and
// Right/Down move one line down and up the range, and letting go of the mouse
// button or a key reports the final position again.
class TTrackBarWidget : public QSlider {
 public:
  explicit TTrackBarWidget(TTrackBar& owner) : QSlider(Qt::Horizontal), owner_(owner) {
    setTracking(true);
    connect(this, &QSlider::valueChanged, [this] {
      if (!programmatic_) {
        owner_.UserMoved();
      }
    });
  }

  // Changes made by the program's setters are not the user's: no report.
  template <class Change>
  void Quietly(Change change) {
    programmatic_ = true;
    change();
    programmatic_ = false;
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) {
      event->ignore();
      return;
    }
    mouseDown_ = true;
    if (focusPolicy() & Qt::ClickFocus) {
      setFocus(Qt::MouseFocusReason);
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect thumb = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const QPoint at = event->position().toPoint();
    if (thumb.contains(at)) {
      QSlider::mousePressEvent(event);  // starts the drag
      return;
    }
    const bool towardMax =
        orientation() == Qt::Horizontal ? at.x() > thumb.center().x() : at.y() > thumb.center().y();
    triggerAction(towardMax != invertedAppearance() ? SliderPageStepAdd : SliderPageStepSub);
    event->accept();
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    QSlider::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && mouseDown_) {
      mouseDown_ = false;
      owner_.UserReleased();
    }
  }

  void keyPressEvent(QKeyEvent* event) override {
    SliderAction action = SliderNoAction;
    switch (event->key()) {
      case Qt::Key_Left:
      case Qt::Key_Up:
        action = SliderSingleStepSub;
        break;
      case Qt::Key_Right:
      case Qt::Key_Down:
        action = SliderSingleStepAdd;
        break;
      case Qt::Key_PageUp:
        action = SliderPageStepSub;
        break;
      case Qt::Key_PageDown:
        action = SliderPageStepAdd;
        break;
      case Qt::Key_Home:
        action = SliderToMinimum;
        break;
      case Qt::Key_End:
        action = SliderToMaximum;
        break;
      default:
        QSlider::keyPressEvent(event);
        return;
    }
    keyDown_ = true;
    triggerAction(action);
    event->accept();
  }

  void keyReleaseEvent(QKeyEvent* event) override {
    if (keyDown_ && !event->isAutoRepeat()) {
      keyDown_ = false;
      owner_.UserReleased();
      event->accept();
      return;
    }
    QSlider::keyReleaseEvent(event);
  }

 private:
  TTrackBar& owner_;
  bool programmatic_ = false;
  bool mouseDown_ = false;
  bool keyDown_ = false;
};

namespace {
// The thumb at the trackbar's ThumbLength across the track.
class TThumbStyle : public QProxyStyle {
 public:
  explicit TThumbStyle(const int& thumbLength) : thumbLength_(thumbLength) {}
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_SliderThickness) return thumbLength_;
    if (metric == PM_SliderLength) return 11;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

 private:
  const int& thumbLength_;
};
}  // namespace

TTrackBar::TTrackBar(TComponent* owner) : TWinControl(owner), slider_(new TTrackBarWidget(*this)) {
  auto* style = new TThumbStyle(thumbLength_);
  style->setParent(slider_);
  slider_->setStyle(style);
  slider_->setRange(0, 10);
  slider_->setPageStep(2);
  slider_->setSingleStep(1);
  SetHandle(slider_);
  ApplyTicks();
}

TTrackBar::~TTrackBar() = default;  // the slider goes with the handle

int TTrackBar::Position() const { return slider_->value(); }

void TTrackBar::SetNativePosition(int position) {
  slider_->Quietly([&] { slider_->setValue(position); });
}

int TTrackBar::Min() const { return slider_->minimum(); }
void TTrackBar::SetNativeMin(int min) {
  slider_->Quietly([&] { slider_->setMinimum(min); });
}
int TTrackBar::Max() const { return slider_->maximum(); }
void TTrackBar::SetNativeMax(int max) {
  slider_->Quietly([&] { slider_->setMaximum(max); });
}
int TTrackBar::PageSize() const { return slider_->pageStep(); }
void TTrackBar::SetPageSize(int size) { slider_->setPageStep(size); }
int TTrackBar::LineSize() const { return slider_->singleStep(); }
void TTrackBar::SetLineSize(int size) { slider_->setSingleStep(size); }

void TTrackBar::ApplyOrientation() {
  slider_->setOrientation(orientation_ == trHorizontal ? Qt::Horizontal : Qt::Vertical);
}

void TTrackBar::ApplyTicks() {
  if (tickStyle_ == tsNone) {
    slider_->setTickPosition(QSlider::NoTicks);
    return;
  }
  slider_->setTickPosition(tickMarks_ == tmBoth      ? QSlider::TicksBothSides
                           : tickMarks_ == tmTopLeft ? QSlider::TicksAbove
                                                     : QSlider::TicksBelow);
  slider_->setTickInterval(frequency_);
}

void TTrackBar::ApplyFocusPolicy() {
  // Without a tab stop the slider still takes the focus when clicked, so its
  // arrow keys work; Tab passes over it.
  if (Handle() != nullptr) {
    Handle()->setFocusPolicy(TabStop() ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

void TTrackBar::ApplyThumbLength() {
  slider_->updateGeometry();
  slider_->update();
}
