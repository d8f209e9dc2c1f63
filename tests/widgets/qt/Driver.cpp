/*
 * Plays the user against real Qt widgets and reads back what they show, so tests can drive a form
 * without a person. Input is synthesised on the widget behind a control's or form's Handle(), and
 * results come from widgets, models and menu actions rather than from the program's own fields.
 * StartBackEnd must run before anything that touches a widget, and StopBackEnd after the last of
 * them. Deferred work, such as Later, watchdogs and the retry in AnswerFileDialog, runs only while
 * an event loop or ProcessEvents is turning.
 */
#include "widgets/Driver.h"

#include "widgets/qt/QtNative.h"

#include <cctype>

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {
// There is no default case, so a compiler can warn when TKey gains a value; a value outside the
// list becomes Key_unknown.
Qt::Key QtKey(TKey key) {
  switch (key) {
    case TKey::Left:
      return Qt::Key_Left;
    case TKey::Right:
      return Qt::Key_Right;
    case TKey::Up:
      return Qt::Key_Up;
    case TKey::Down:
      return Qt::Key_Down;
    case TKey::PageUp:
      return Qt::Key_PageUp;
    case TKey::PageDown:
      return Qt::Key_PageDown;
    case TKey::Home:
      return Qt::Key_Home;
    case TKey::End:
      return Qt::Key_End;
    case TKey::Return:
      return Qt::Key_Return;
    case TKey::Escape:
      return Qt::Key_Escape;
    case TKey::Tab:
      return Qt::Key_Tab;
    case TKey::F7:
      return Qt::Key_F7;
  }
  return Qt::Key_unknown;
}

// Where the mouse goes: a list's entries area is its viewport.
QWidget* Target(TWinControl* control) {
  // The cast yields null for a plain widget, which then takes the mouse itself. Keys do not go
  // through here: they are sent to the handle.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(control->Handle())) return area->viewport();
  return control->Handle();
}

QPoint At(TPoint p) { return QPoint(p.X, p.Y); }

// Set only when StartBackEnd made the application. One that existed before stays with its owner,
// and StopBackEnd leaves it alone.
std::unique_ptr<QApplication> application;
}  // namespace

void StartBackEnd(int& argc, char** argv) {
  // Qt picks its platform while the QApplication is constructed, so this has to come first. A
  // value already in the environment wins, which lets a run be watched on a real screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication keeps the reference to argc, so the caller's variable must outlive it.
  if (QCoreApplication::instance() == nullptr) application = std::make_unique<QApplication>(argc, argv);
}

void StopBackEnd() { application.reset(); }

void ProcessEvents() { QApplication::processEvents(); }

// The action never runs inside this call, even with a delay of zero: it waits for the next turn of
// the event loop.
void Later(std::function<void()> action) { QTimer::singleShot(0, std::move(action)); }

struct TWatchdog::TState {
  QTimer timer;
};

// Fires at most once. The timer belongs to state_, so destroying the watchdog first stops it and
// drops the connection with the action.
TWatchdog::TWatchdog(int milliseconds, std::function<void()> action) : state_(std::make_unique<TState>()) {
  state_->timer.setSingleShot(true);
  QObject::connect(&state_->timer, &QTimer::timeout, std::move(action));
  state_->timer.start(milliseconds);
}

// Defined here, where TState is complete, because unique_ptr needs the full type to delete it.
TWatchdog::~TWatchdog() = default;

void MouseClick(TWinControl* control, TPoint at) {
  QTest::mouseClick(Target(control), Qt::LeftButton, {}, At(at));
}
// Without a position QTest clicks the middle of the widget.
void MouseClick(TWinControl* control) { QTest::mouseClick(Target(control), Qt::LeftButton); }
void MouseDoubleClick(TWinControl* control, TPoint at) {
  QTest::mouseDClick(Target(control), Qt::LeftButton, {}, At(at));
}
void MousePress(TWinControl* control, TPoint at) {
  QTest::mousePress(Target(control), Qt::LeftButton, {}, At(at));
}
void MouseMove(TWinControl* control, TPoint at) { QTest::mouseMove(Target(control), At(at)); }
void MouseRelease(TWinControl* control, TPoint at) {
  QTest::mouseRelease(Target(control), Qt::LeftButton, {}, At(at));
}

void KeyClick(TWinControl* control, TKey key, bool shift) {
  QTest::keyClick(control->Handle(), QtKey(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
}
void KeyPress(TWinControl* control, TKey key) { QTest::keyPress(control->Handle(), QtKey(key)); }
void KeyRelease(TWinControl* control, TKey key) { QTest::keyRelease(control->Handle(), QtKey(key)); }

void KeyClickFocused(TForm* form, TKey key) {
  // The widget focused within this form, which Qt remembers even while the window is not active.
  // It is null when nothing has taken the focus yet, and the key then goes to the form.
  QWidget* focus = form->Handle()->focusWidget();
  QTest::keyClick(focus != nullptr ? focus : form->Handle(), QtKey(key));
}

THandle FocusedHandle(TForm* form) { return form->Handle()->focusWidget(); }

void FormMousePress(TForm* form, TPoint at) { QTest::mousePress(form->Handle(), Qt::LeftButton, {}, At(at)); }
void FormMouseMove(TForm* form, TPoint at) { QTest::mouseMove(form->Handle(), At(at)); }
void FormMouseRelease(TForm* form, TPoint at) {
  QTest::mouseRelease(form->Handle(), Qt::LeftButton, {}, At(at));
}

namespace {
// Searched from the top-level window, since the bar may lie outside the form's own widget. Null
// when the window has none.
QMenuBar* BarOf(TForm* form) { return form->Handle()->window()->findChild<QMenuBar*>(); }

// The item's action, found by its place in the bar (separators count).
QAction* ActionOf(TMenuItem* item) {
  // Only the topmost item is owned by the menu itself, so the climb goes to the root. An item of
  // another kind of menu fails the cast and has no action here.
  TMainMenu* menu = nullptr;
  for (TMenuItem* root = item; root != nullptr; root = root->Parent()) {
    if (root->Parent() == nullptr) menu = dynamic_cast<TMainMenu*>(root->Owner());
  }
  if (menu == nullptr || menu->Form() == nullptr) return nullptr;
  QMenuBar* bar = BarOf(menu->Form());
  if (bar == nullptr) return nullptr;
  const auto indexIn = [](TMenuItem* parent, TMenuItem* child) {
    for (int i = 0; i < parent->Count(); ++i) {
      if (parent->Items(i) == child) return i;
    }
    return -1;
  };
  // Handles a menu on the bar and the items directly in it. For the third item of the first menu,
  // the indexes are 0 in the bar and 2 in the menu. For a deeper item, top is not on the bar,
  // indexIn gives -1, and value(-1) gives null instead of reading out of range.
  TMenuItem* top = item->Parent() == menu->Items ? item : item->Parent();
  QAction* menuAction = bar->actions().value(indexIn(menu->Items, top));
  if (menuAction == nullptr || top == item) return menuAction;
  return menuAction->menu()->actions().value(indexIn(top, item));
}

// Letters must come in upper case: 'O' is 79, the value of Key_O, but 'o' is 111 and matches no
// letter key.
Qt::Key QtKey(char key) {
  if (key == '+') return Qt::Key_Plus;
  if (key == '-') return Qt::Key_Minus;
  return Qt::Key(key);  // letters and digits are their upper-case characters
}
}  // namespace

void ChooseMenuItem(TMenuItem* item) {
  QAction* action = ActionOf(item);
  if (action == nullptr) return;
  // As a click on it: the menu opens, the command is chosen, the menu closes.
  QMenu* menu = qobject_cast<QMenu*>(action->parent());
  // Opening emits aboutToShow, where a program may update its items, so the enabled state is read
  // only afterwards.
  if (menu != nullptr) menu->popup(QPoint(0, 0));
  if (action->isEnabled()) {
    // Hidden before the trigger, because the command runs inside trigger() and may open a modal
    // dialog while the popup still holds the input.
    if (menu != nullptr) menu->hide();
    action->trigger();
  } else if (menu != nullptr) {
    menu->hide();
  }
  ProcessEvents();
}

void ShortCutKeyClick(TForm* form, char key, bool shift) {
  QWidget* top = form->Handle()->window();
  // Qt matches window shortcuts only in the active window, so the form is activated before the key
  // is sent.
  top->activateWindow();
  QApplication::setActiveWindow(top);
  QWidget* focus = top->focusWidget();
  QTest::keyClick(focus != nullptr ? focus : form->Handle(), QtKey(key),
                  shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
  ProcessEvents();
}

TShownMenuItem ShownMenuItem(TMenuItem* item) {
  QAction* action = ActionOf(item);
  if (action == nullptr) return {};
  // The text keeps the '&' that marks the mnemonic, as set on the action.
  return {action->text().toStdString(), action->shortcut().toString(QKeySequence::NativeText).toStdString(),
          action->isChecked(), action->isEnabled()};
}

// Accepts either case: 'f' becomes 'F', 5 after 'A', and so Key_A + 5, which is Key_F. The result
// is empty when no menu opened.
std::string AltKeyOpensMenu(TForm* form, char letter) {
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus != nullptr ? focus : form->Handle(),
                  Qt::Key(Qt::Key_A + (std::toupper(letter) - 'A')), Qt::AltModifier);
  ProcessEvents();
  QMenu* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (open == nullptr) return {};
  // Read while the menu is open; it is then closed so that the popup does not catch the input of
  // later steps.
  const std::string caption = open->menuAction()->text().toStdString();
  open->close();
  ProcessEvents();
  return caption;
}

std::vector<std::string> ShownMenus(TForm* form) {
  std::vector<std::string> captions;
  if (QMenuBar* bar = BarOf(form)) {
    for (QAction* action : bar->actions()) captions.push_back(action->text().toStdString());
  }
  return captions;
}

TRect MenuBarBounds(TForm* form) {
  QMenuBar* bar = BarOf(form);
  // A bar also counts as not visible while its window is hidden.
  if (bar == nullptr || !bar->isVisible()) return {};
  return ToTRect(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()));
}

// Call it before the step that opens the dialog, since a modal dialog blocks its caller. Until one
// is up, the call queues itself again on each turn of the loop. An empty path stands for Cancel.
void AnswerFileDialog(const std::string& path) {
  auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  if (dialog == nullptr) {
    Later([path] { AnswerFileDialog(path); });  // not open yet
    return;
  }
  if (path.empty()) {
    dialog->reject();
    return;
  }
  dialog->selectFile(QFile::decodeName(path.c_str()));
  // The dialog's own OK: it takes the file only when it exists.
  QMetaObject::invokeMethod(dialog, "accept");
}

void DropFiles(TForm* form, const std::vector<std::string>& paths) {
  // May live on the stack although the events hold only its address: sendEvent returns after the
  // handler has finished.
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& path : paths) urls.append(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
  data.setUrls(urls);
  const QPointF at(form->ClientWidth() / 2, form->ClientHeight() / 2);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(form->Handle(), &enter);
  // A form that refuses the drag gets no drop, as with a real one.
  if (!enter.isAccepted()) return;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(form->Handle(), &drop);
}

void CloseBox(TForm* form) { form->Handle()->window()->close(); }

TBitmap Grab(TForm* form) {
  // Fixes the layout at three bytes a pixel, red first, whatever format the pixmap had.
  const QImage shot = form->Handle()->grab().toImage().convertToFormat(QImage::Format_RGB888);
  TBitmap bitmap(shot.width(), shot.height());
  for (int y = 0; y < shot.height(); ++y) {
    // Rows are fetched one by one because each may end in padding.
    const uchar* from = shot.constScanLine(y);
    uint8_t* to = bitmap.ScanLine(y);
    for (int x = 0; x < shot.width(); ++x) {
      // Swaps red and blue, as TBitmap holds blue first: for x = 2, bytes 6, 7, 8 are taken from
      // 8, 7, 6.
      to[3 * x] = from[3 * x + 2], to[3 * x + 1] = from[3 * x + 1], to[3 * x + 2] = from[3 * x];
    }
  }
  return bitmap;
}

// Takes the whole window with its menu bar, whereas Grab takes only the form's own widget. False
// when the file cannot be written.
bool SaveScreenshot(TForm* form, const std::string& pathWithoutExtension) {
  return form->Handle()->window()->grab().save(QString::fromStdString(pathWithoutExtension + ".png"));
}

TRect ItemRect(TWinControl* list, int index) {
  auto* view = qobject_cast<QListView*>(list->Handle());
  // In viewport coordinates, the same ones the mouse functions use for a list. An index outside
  // the list gives an empty rectangle.
  return ToTRect(view->visualRect(view->model()->index(index, 0)));
}

TRect ThumbRect(TTrackBar* trackBar) {
  auto* slider = static_cast<QSlider*>(trackBar->Handle());
  // Filled by hand because the slider's own initStyleOption is protected. The style computes the
  // handle from these values alone, so a missing one can shift the result.
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  // Differs from value() during a drag with tracking off; the handle follows this one.
  option.sliderPosition = slider->sliderPosition();
  option.sliderValue = slider->value();
  option.tickPosition = slider->tickPosition();
  option.tickInterval = slider->tickInterval();
  option.pageStep = slider->pageStep();
  option.singleStep = slider->singleStep();
  option.subControls = QStyle::SC_All;
  return ToTRect(
      slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider));
}

// Relative to the parent widget, not to the screen.
TRect WindowBounds(TWinControl* control) { return ToTRect(control->Handle()->geometry()); }

std::string ShownText(TListBox* list, int index) {
  auto* view = qobject_cast<QListView*>(list->Handle());
  // An index past the end yields an invalid entry, whose text is empty.
  return view->model()->index(index, 0).data().toString().toStdString();
}

std::string ShownCaption(TForm* form) { return form->Handle()->window()->windowTitle().toStdString(); }

int ShownCount(TListBox* list) { return qobject_cast<QListView*>(list->Handle())->model()->rowCount(); }

TFrame FrameOf(TForm* form) {
  QWidget* window = form->Handle()->window();
  const Qt::WindowFlags flags = window->windowFlags();
  // Equal minimum and maximum sizes are how a window that cannot be resized is recognised.
  return {bool(flags & Qt::WindowTitleHint),          window->minimumSize() == window->maximumSize(),
          bool(flags & Qt::WindowCloseButtonHint),    bool(flags & Qt::WindowMinimizeButtonHint),
          bool(flags & Qt::WindowMaximizeButtonHint), !window->windowIcon().isNull()};
}

// Also false when a parent is disabled, since Qt passes that state down.
bool ShownEnabled(TWinControl* control) { return control->Handle()->isEnabled(); }

// Qt blocks every window below the innermost modal one.
bool TakesInput(TForm* form) {
  QWidget* top = form->Handle()->window();
  QWidget* modal = QApplication::activeModalWidget();
  return top->isVisible() && top->isEnabled() && (modal == nullptr || modal == top) &&
         QApplication::activeWindow() == top;
}

TRect ScreenBounds(TForm* form) {
  // The client area only; FrameBounds adds the title bar and borders.
  QWidget* client = form->Handle();
  return ToTRect(QRect(client->mapToGlobal(QPoint(0, 0)), client->size()));
}

TRect FrameBounds(TForm* form) { return ToTRect(form->Handle()->window()->frameGeometry()); }

std::vector<std::string> ShownDrives(TDriveComboBox* box) {
  auto* combo = qobject_cast<QComboBox*>(box->Handle());
  std::vector<std::string> texts;
  for (int i = 0; i < combo->count(); ++i) texts.push_back(combo->itemText(i).toStdString());
  return texts;
}

bool DrivePictureShown(TDriveComboBox* box, int index) {
  return !qobject_cast<QComboBox*>(box->Handle())->itemIcon(index).isNull();
}

TFont ShownFont(TWinControl* control) {
  const QFont font = control->Handle()->font();
  // The size is -1 when the font was set in points. The colour is a constant, not read from the
  // widget.
  return {font.families().value(0).toStdString(), font.pixelSize(), font.bold(), clWindowText};
}

TRect WorkArea() { return ToTRect(QGuiApplication::primaryScreen()->availableGeometry()); }

void MoveForm(TForm* form, int dx, int dy) {
  QWidget* window = form->Handle()->window();
  // Both pos() and move() include the frame, so the offset is exact; geometry() would leave the
  // frame out and make the window drift.
  window->move(window->pos() + QPoint(dx, dy));
}

struct TPaintCounter::TState : QObject {
  int count = 0;
  QRect area;
  bool eventFilter(QObject*, QEvent* event) override {
    // An empty area counts every paint. Otherwise the exact region decides, not its bounding box:
    // strips at 0 to 10 and 90 to 100 do not touch an area at 40 to 60.
    if (event->type() == QEvent::Paint &&
        (area.isEmpty() || static_cast<QPaintEvent*>(event)->region().intersects(area))) {
      ++count;
    }
    // False passes the event on, so the form still paints.
    return false;
  }
};

TPaintCounter::TPaintCounter(TForm* form, TRect area) : state_(std::make_unique<TState>()) {
  state_->area = ToQRect(area);
  // The form does not own the filter. Qt removes it when the state is destroyed, so the default
  // destructor is enough. Paints of child widgets do not pass through it.
  form->Handle()->installEventFilter(state_.get());
}
TPaintCounter::~TPaintCounter() = default;
int TPaintCounter::Count() const { return state_->count; }
