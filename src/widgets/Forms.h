// Forms and the application object.
//
// TForm is a top-level window. Its own painting (the form's background and
// every TGraphicControl on it) is one composed paint, shown in one step (Qt's
// backing store; on Win32 a memory bitmap); windowed controls paint themselves. Keys the focused control does
// not take reach the form: Enter clicks the focused button, else the Default button; Esc clicks the Cancel
// button.
//
// TApplication creates the forms (TApplication::CreateForm sets the caller's
// pointer before the form is constructed, then runs its OnCreate), runs the
// event loop until the main form (the first created) is closed, and owns every
// form.
//
// A form may carry a menu bar (SetMenu), above its client area: the client
// area keeps its size and the window grows by the bar. Files or folders
// dropped on the window reach OnDropFiles, through the dispatch wrapper. The
// left mouse button pressed on a graphic control with an OnMouseDown handler
// (the topmost such under the pointer) captures the mouse for it: the moves
// and the release until then go to that control, in its own coordinates,
// even outside it.
//
// The behaviour is written once, in Forms.cpp. A back end supplies the native
// part: TForm's constructor, Handle, the caption, client size, border style,
// colour and icon setters, ClientWidth, ClientHeight, Show, Hide, Visible,
// Close, Update, InvalidateArea; TApplication's constructor, destructor and
// SetIcon; and the members listed under "supplied by the back end".
#pragma once

#include "widgets/Classes.h"

#include "widgets/Graphics.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

class TButton;
class TGraphicControl;
class TMainMenu;
class TFormWindow;  // the back end's window of a form
class TModalLoop;   // the back end's event loop of ShowModal
class TNativeApplication;

enum TBorderStyle { bsSizeable, bsSingle, bsDialog, bsNone };
enum TPosition { poDesigned, poScreenCenter };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

class TForm : public TComponent {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  THandle Handle() const;

  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& caption);

  int ClientWidth() const;
  int ClientHeight() const;
  void SetClientWidth(int width);
  void SetClientHeight(int height);

  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons icons);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }

  TColor Color() const { return color_; }
  void SetColor(TColor color);
  const TFont& Font() const { return font_; }
  // The font of the form and of every control created on it afterwards.
  void SetFont(const TFont& font) { font_ = font; }
  void SetIcon(const TIcon& icon);

  // Every paint of a form is composed off screen and shown in one step,
  // whatever this says; kept so the program can state it.
  bool DoubleBuffered() const { return doubleBuffered_; }
  void SetDoubleBuffered(bool doubleBuffered) { doubleBuffered_ = doubleBuffered; }

  TNotifyEvent OnCreate;
  // Paths as bytes, in the order the system gives them.
  std::function<void(TObject* sender, const std::vector<std::string>& paths)> OnDropFiles;

  // The menu bar (null: none); the menu stays the caller's (its owner's).
  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* menu);

  void Show();
  void Hide();
  bool Visible() const;
  void Close();
  // Shows the form modally and returns its ModalResult once that is set
  // (a button with a ModalResult, or the close box: mrCancel).
  int ShowModal();
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result);

  // Paints the whole client area now, before returning.
  void Repaint();
  // Paints the whole client area at the next paint.
  void Invalidate();
  // Paints now, before returning, what graphic controls asked for since the
  // last paint (PictureChanged, a new caption); nothing when none did.
  void Update();
  // How many whole-area repaints were asked for: images make their display
  // pixels again at each, as bitmaps written in place may have changed.
  uint64_t WholeRepaints() const { return wholeRepaints_; }

  // Run once by TApplication::CreateForm when the form and all its controls
  // exist: raises OnCreate through the dispatch wrapper.
  void AfterConstruction();

 private:
  friend class TGraphicControl;
  friend class TFormWindow;
  friend class TApplication;
  friend class TMainMenu;
  // What the back end's window asks of the form: paint area (the background,
  // then each graphic control clipped to itself), a key, the close box.
  void PaintClient(TCanvas& canvas, const TRect& area);
  void InvalidateArea(const TRect& area);  // a graphic control's
  // Enter clicks the focused enabled button, else the Default one; Esc the
  // Cancel one. False when no button took the key.
  bool DialogKey(bool enter, THandle focus);
  bool CloseRequested();  // false: the close is refused (a modal form hides itself)
  // The left button at a client point: pressed, moved while held, released.
  enum class TMouseAction { Down, Move, Up };
  void MouseInput(TMouseAction action, TPoint at);
  void FilesDropped(const std::vector<std::string>& paths);
  TButton* FindButton(bool (*test)(const TButton&)) const;

  // Supplied by the back end:
  void DestroyNativeWindow();  // the controls are gone already
  // The window's frame and title bar as borderStyle_, borderIcons_ and
  // dialogWindow_ say.
  void UpdateWindowFlags();
  // The window stays above owner's (a later form, a dialog of the main one).
  void SetNativeOwner(TForm& owner);
  // ShowModal's parts: the other windows stop taking input; the modal loop
  // handles events (modalLoop_ set meanwhile) until modalResult_ is set, and
  // QuitModalLoop wakes it to see that; EndModal hides the form and gives
  // input back.
  void BeginModal();
  void RunModalLoop();
  void QuitModalLoop();
  void EndModal();
  // The whole client area painted now, or at the next paint.
  void RepaintWindow();
  void InvalidateWindow();
  // The menu's bar shown on the window (null: none), the client area kept.
  void SetNativeMenu(TMainMenu* menu);

  TFormWindow* window_ = nullptr;  // cleared when the system destroys the window
  std::vector<TGraphicControl*> graphics_;
  TGraphicControl* mouseCapture_ = nullptr;
  TMainMenu* menu_ = nullptr;
  std::string caption_;
  TBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  TPosition position_ = poDesigned;
  TColor color_ = clBtnFace;
  TFont font_;
  bool doubleBuffered_ = false;
  bool shownBefore_ = false;
  bool dialogWindow_ = false;
  int modalResult_ = mrNone;
  TModalLoop* modalLoop_ = nullptr;
  uint64_t wholeRepaints_ = 0;
};

class TApplication : public TComponent {
 public:
  // Creates the back end's application object unless one exists (Qt's
  // QApplication). Sets Application and the error box's title.
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  void Initialize();

  // reference is set to the form's storage before the form is constructed, so
  // that its construction and OnCreate handler may reach the form through it.
  // When construction fails, reference is set back to null and the error goes
  // on. The first form created is the main form.
  template <class T>
  void CreateForm(T*& reference) {
    void* storage = ::operator new(sizeof(T));
    reference = static_cast<T*>(storage);
    T* form = nullptr;
    try {
      form = ::new (storage) T(this);
    } catch (...) {
      reference = nullptr;
      ::operator delete(storage);
      throw;
    }
    FormCreated(form);
  }

  // Shows the main form and runs the event loop until it is closed.
  void Run();
  void Terminate();

  TForm* MainForm() const { return mainForm_; }
  std::string Title() const;
  void SetTitle(const std::string& title);
  // The icon of every form that has none of its own.
  void SetIcon(const TIcon& icon);
  // Shows e's message in the error box.
  void ShowException(const std::exception& e);

 private:
  friend class TForm;
  void FormCreated(TForm* form);

  // Supplied by the back end: the event loop runs until QuitEventLoop.
  void RunEventLoop();
  void QuitEventLoop();

  std::unique_ptr<TNativeApplication> native_;
  TForm* mainForm_ = nullptr;
  bool running_ = false;
};

extern TApplication* Application;
