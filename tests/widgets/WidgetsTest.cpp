// The window components through the back end's driver (Qt offscreen, Win32
// under Wine): the error box and the dispatch wrapper, forms (creation, modal
// showing, Enter and Esc), the trackbar's events, the list box, and the image
// display.
#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "widgets/Driver.h"
#include "widgets/Widgets.h"

#include <new>
#include <stdexcept>

namespace {
class TWidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override { app = std::make_unique<TApplication>(argc, argv); }
  void TearDown() override { app.reset(); }

  static inline int argc = 1;
  static inline char name[] = "test";
  static inline char* argv[2] = {name, nullptr};
  TErrorBoxCapture errors;
  std::unique_ptr<TApplication> app;
};

// A dialog with OK (Default) and Cancel (Cancel) and a list, as a chooser has.
class TDialog : public TForm {
 public:
  explicit TDialog(TComponent* owner) : TForm(owner) {
    SetBorderStyle(bsDialog);
    SetClientWidth(200);
    SetClientHeight(120);
    List = new TListBox(this);
    List->SetBounds(8, 8, 184, 60);
    Ok = new TBitBtn(this);
    Ok->SetBounds(8, 80, 80, 30);
    Ok->SetDefault(true);
    Ok->SetModalResult(mrOk);
    Cancel = new TBitBtn(this);
    Cancel->SetBounds(100, 80, 80, 30);
    Cancel->SetCancel(true);
    Cancel->SetModalResult(mrCancel);
  }
  TListBox* List;
  TBitBtn* Ok;
  TBitBtn* Cancel;
};

// Forms that look at the pointer CreateForm fills while they are constructed.
class TReaderForm;
TReaderForm* readerForm = nullptr;
class TReaderForm : public TForm {
 public:
  explicit TReaderForm(TComponent* owner) : TForm(owner), seen(readerForm) {
    OnCreate = [](TObject*) { throw Exception("Cannot open file x.bmp"); };
  }
  TReaderForm* seen;
};

class TFailingForm;
TFailingForm* failingForm = nullptr;
TFailingForm* failingSeen = nullptr;
class TFailingForm : public TForm {
 public:
  explicit TFailingForm(TComponent* owner) : TForm(owner) {
    failingSeen = failingForm;
    throw Exception("no window");
  }
};

// Runs action once the modal loop is running.
void WhenModal(std::function<void()> action) { Later(std::move(action)); }
}  // namespace

TEST(ErrorBoxTest, TextGetsAFullStopAfterCharactersSortingAfterTheDot) {
  const struct {
    const char* message;
    const char* text;
  } cases[] = {
      {"Bitmap image is not valid", "Bitmap image is not valid."},
      {"I/O error 5", "I/O error 5."},
      {"Done.", "Done."},
      {"Stop!", "Stop!"},
      {"ends in a dash -", "ends in a dash -"},  // '-' sorts before '.'
      {"ends in a slash/", "ends in a slash/."},
      {"", ""},
      {"caf\xc3\xa9", "caf\xc3\xa9."},  // bytes above 127 sort after '.'
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.text) << c.message;
}

TEST(ErrorBoxTest, TitleIsTheExecutableNameCutAtItsFirstDot) {
  EXPECT_EQ(ApplicationTitleFor("/usr/bin/dapplework"), "dapplework");
  EXPECT_EQ(ApplicationTitleFor("C:\\Tools\\DAPPLEWORK.EXE"), "Dapplework");
  EXPECT_EQ(ApplicationTitleFor("./my.tool.v2"), "my");
  EXPECT_EQ(ApplicationTitleFor("gui_App2"), "gui_app2");
  EXPECT_EQ(ApplicationTitleFor("/opt/Velmora/Dapple.Work"), "Dapple");
}

TEST_F(TWidgetsTest, DispatchShowsEveryErrorAndLetsNothingOut) {
  Dispatch([] { throw Exception("Cannot open file a.bmp"); });
  Dispatch([] { throw std::bad_alloc(); });
  Dispatch([] { throw std::runtime_error("Stream read error"); });
  Dispatch([] { throw 42; });
  Dispatch([] {});
  EXPECT_EQ(errors.Texts(), (std::vector<std::string>{"Cannot open file a.bmp.", "Out of memory.",
                                                      "Stream read error.", "Unknown error."}));
  EXPECT_EQ(errors.Boxes()[0].title, "gui_widgets");
  // The title follows the application's, and returns to the executable's
  // name when it is set empty.
  app->SetTitle("Converter");
  Dispatch([] { throw Exception("again"); });
  EXPECT_EQ(errors.Boxes().back().title, "Converter");
  app->SetTitle("");
  EXPECT_EQ(app->Title(), "gui_widgets");

  // What the program's own last catch shows words them the same way.
  errors.Clear();
  app->ShowException(std::bad_alloc());
  app->ShowException(Exception("Cannot open file b.bmp"));
  EXPECT_EQ(errors.Texts(), (std::vector<std::string>{"Out of memory.", "Cannot open file b.bmp."}));
}

TEST_F(TWidgetsTest, CreateFormSetsTheReferenceBeforeConstructionAndShowsCreationErrors) {
  app->CreateForm(readerForm);
  ASSERT_NE(readerForm, nullptr);
  EXPECT_EQ(readerForm->seen, readerForm);
  EXPECT_EQ(app->MainForm(), readerForm);
  // An error of the creation handler is shown; the form stays.
  EXPECT_EQ(errors.Texts(), std::vector<std::string>{"Cannot open file x.bmp."});

  // A failed construction sets the reference back to null and goes on.
  EXPECT_THROW(app->CreateForm(failingForm), Exception);
  EXPECT_NE(failingSeen, nullptr);
  EXPECT_EQ(failingForm, nullptr);
  EXPECT_EQ(app->ComponentCount(), 1);
}

TEST_F(TWidgetsTest, ModalFormReturnsTheResultOfItsButtonsAndKeys) {
  TDialog* dialog = nullptr;
  app->CreateForm(dialog);
  WhenModal([&] {
    dialog->Ok->SetFocus();
    MouseClick(dialog->Ok);
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_FALSE(dialog->Visible());

  WhenModal([&] { KeyClick(dialog->List, TKey::Escape); });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);

  // Enter in the list goes to the Default button.
  dialog->List->Items->AddStrings({"one", "two"});
  WhenModal([&] { KeyClick(dialog->List, TKey::Return); });
  EXPECT_EQ(dialog->ShowModal(), mrOk);

  // Enter on a focused button clicks that button.
  WhenModal([&] {
    dialog->Cancel->SetFocus();
    KeyClick(dialog->Cancel, TKey::Return);
  });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);

  // The close box cancels.
  WhenModal([&] { CloseBox(dialog); });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);

  // An error in a handler inside the modal loop is shown; the dialog stays open.
  dialog->Ok->OnClick = [](TObject*) { throw Exception("I/O error 5"); };
  dialog->Ok->SetModalResult(mrNone);
  WhenModal([&] {
    MouseClick(dialog->Ok);
    EXPECT_TRUE(dialog->Visible());
    MouseClick(dialog->Cancel);
  });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_EQ(errors.Texts(), std::vector<std::string>{"I/O error 5."});
  EXPECT_TRUE(errors.Boxes().size() == 1);
}

// Main window > dialog > dialog: closing the inner one gives the input back to
// the outer one, which the main window stays below, disabled, until it closes.
TEST_F(TWidgetsTest, ModalDialogOpenedFromAModalDialogHandsTheInputBackToIt) {
  TForm* main = nullptr;
  TDialog* outer = nullptr;
  TDialog* inner = nullptr;
  app->CreateForm(main);
  app->CreateForm(outer);
  app->CreateForm(inner);
  main->Show();
  ProcessEvents();
  bool outerTookInput = false, mainBlocked = false;
  WhenModal([&] {
    WhenModal([&] {
      ProcessEvents();
      EXPECT_TRUE(TakesInputSoon(inner));
      EXPECT_FALSE(TakesInput(outer));
      MouseClick(inner->Ok);
    });
    EXPECT_EQ(inner->ShowModal(), mrOk);
    ProcessEvents();
    outerTookInput = TakesInputSoon(outer);
    mainBlocked = !TakesInput(main);
    MouseClick(outer->Cancel);
  });
  EXPECT_EQ(outer->ShowModal(), mrCancel);
  EXPECT_TRUE(outerTookInput);
  EXPECT_TRUE(mainBlocked);
  ProcessEvents();
  EXPECT_TRUE(TakesInputSoon(main));
  // Opened from the main window again, the inner one is the main window's.
  WhenModal([&] {
    ProcessEvents();
    EXPECT_TRUE(TakesInputSoon(inner));
    KeyClick(inner->List, TKey::Escape);
  });
  EXPECT_EQ(inner->ShowModal(), mrCancel);
  ProcessEvents();
  EXPECT_TRUE(TakesInputSoon(main));
}

TEST_F(TWidgetsTest, DialogFrameIsFixedWithOnlyTheIconsAsked) {
  TDialog* dialog = nullptr;
  app->CreateForm(dialog);
  dialog->SetBorderIcons(0);
  EXPECT_EQ(dialog->ClientWidth(), 200);
  EXPECT_EQ(dialog->ClientHeight(), 120);
  EXPECT_TRUE(FrameOf(dialog).fixedSize);
  EXPECT_FALSE(FrameOf(dialog).closeBox);
  dialog->SetBorderIcons(biSystemMenu | biMaximize);
  EXPECT_TRUE(FrameOf(dialog).closeBox);
  EXPECT_FALSE(FrameOf(dialog).maximizeBox);
  // A new frame keeps the client area.
  EXPECT_EQ(dialog->ClientWidth(), 200);
  EXPECT_EQ(dialog->ClientHeight(), 120);
}

namespace {
class TSliderForm : public TForm {
 public:
  explicit TSliderForm(TComponent* owner) : TForm(owner) {
    SetClientWidth(400);
    SetClientHeight(60);
    Slider = new TTrackBar(this);
    Slider->SetBounds(10, 10, 380, 33);
    Slider->SetMax(500);
    Slider->SetPosition(250);
    Slider->SetPageSize(10);
    Slider->SetFrequency(25);
    Slider->SetTabStop(false);
    Slider->OnChange = [this](TObject*) { reports.push_back(Slider->Position()); };
  }
  TTrackBar* Slider;
  std::vector<int> reports;

  TRect Thumb() { return ThumbRect(Slider); }
};
}  // namespace

TEST_F(TWidgetsTest, TrackBarReportsEveryChangeAndTheReleaseButNotASameValueSet) {
  TSliderForm* form = nullptr;
  app->CreateForm(form);
  form->Show();
  TTrackBar* slider = form->Slider;
  auto& reports = form->reports;

  form->Slider->SetPosition(250);
  EXPECT_TRUE(reports.empty());
  form->Slider->SetPosition(300);
  EXPECT_EQ(reports, std::vector<int>{300});  // at once
  form->Slider->SetPosition(250);
  reports.clear();

  // A click in the track beside the thumb: 10 toward the click, then the release.
  const TRect thumb = form->Thumb();
  MouseClick(slider, {thumb.Right + 40, thumb.CenterPoint().Y});
  EXPECT_EQ(reports, (std::vector<int>{260, 260}));
  reports.clear();
  MouseClick(slider, {form->Thumb().Left - 40, thumb.CenterPoint().Y});
  EXPECT_EQ(reports, (std::vector<int>{250, 250}));
  reports.clear();

  // Arrow keys move by 1; each release repeats the position.
  for (TKey key : {TKey::Right, TKey::Right, TKey::Left, TKey::Down, TKey::Up}) KeyClick(slider, key);
  EXPECT_EQ(reports, (std::vector<int>{251, 251, 252, 252, 251, 251, 252, 252, 251, 251}));
  reports.clear();

  // A drag reports each position it passes, then the final one again.
  const TPoint start = form->Thumb().CenterPoint();
  MousePress(slider, start);
  for (int dx = 5; dx <= 30; dx += 5) MouseMove(slider, {start.X + dx, start.Y});
  MouseRelease(slider, {start.X + 30, start.Y});
  ASSERT_GE(reports.size(), 3u);
  for (size_t i = 1; i + 1 < reports.size(); ++i) EXPECT_GT(reports[i], reports[i - 1]);
  EXPECT_EQ(reports.back(), reports[reports.size() - 2]);
  EXPECT_EQ(reports.back(), form->Slider->Position());
  EXPECT_GT(form->Slider->Position(), 251);
}

TEST_F(TWidgetsTest, TrackBarRangeMovesThePositionQuietlyAndTheUsersMoveFromThereIsReported) {
  // The range cuts the position off (no report) and is widened again; the
  // user's key then moves the thumb back to where the program had set it,
  // which is a real change and reported.
  struct TCase {
    void (*narrow)(TTrackBar*);
    void (*widen)(TTrackBar*);
    int cut;
    TKey key;
  };
  const TCase cases[] = {
      {[](TTrackBar* s) { s->SetMax(249); }, [](TTrackBar* s) { s->SetMax(500); }, 249, TKey::Right},
      {[](TTrackBar* s) { s->SetMin(251); }, [](TTrackBar* s) { s->SetMin(0); }, 251, TKey::Left},
  };
  for (const TCase& c : cases) {
    TSliderForm* form = nullptr;
    app->CreateForm(form);
    form->Show();
    c.narrow(form->Slider);
    EXPECT_EQ(form->Slider->Position(), c.cut);
    c.widen(form->Slider);
    EXPECT_EQ(form->Slider->Position(), c.cut);
    EXPECT_TRUE(form->reports.empty());
    KeyClick(form->Slider, c.key);
    EXPECT_EQ(form->reports, (std::vector<int>{250, 250}));
    delete form;
  }
}

TEST_F(TWidgetsTest, TrackBarErrorsOfSetPositionReachItsCaller) {
  TSliderForm* form = nullptr;
  app->CreateForm(form);
  form->Slider->OnChange = [](TObject*) { throw Exception("from the handler"); };
  EXPECT_THROW(form->Slider->SetPosition(10), Exception);
  EXPECT_TRUE(errors.Boxes().empty());
  // Through the user's key, the same error goes to the box.
  KeyPress(form->Slider, TKey::Right);
  EXPECT_EQ(errors.Texts(), std::vector<std::string>{"from the handler."});
}

TEST_F(TWidgetsTest, ListBoxSortsByNameOrderAndReportsTheUsersSelectionActions) {
  TDialog* form = nullptr;
  app->CreateForm(form);
  form->Show();
  TListBox* list = form->List;
  list->SetSorted(true);
  list->SetMultiSelect(true);
  int clicks = 0;
  list->OnClick = [&](TObject*) { ++clicks; };

  // Add answers the place the entry took.
  EXPECT_EQ(list->Items->Add("pic10.bmp"), 0);
  EXPECT_EQ(list->Items->Add("Pic2.bmp"), 0);
  list->Items->AddStrings({"b.bmp", "A.bmp", "pic1.bmp"});
  EXPECT_EQ(list->Items->Add("pic3.bmp"), 4);
  const std::vector<std::string> sorted = {"A.bmp", "b.bmp", "pic1.bmp", "Pic2.bmp", "pic3.bmp", "pic10.bmp"};
  ASSERT_EQ(list->Items->Count(), 6);
  ASSERT_EQ(ShownCount(list), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(list->Items->Strings(i), sorted[size_t(i)]);
    EXPECT_EQ(ShownText(list, i), sorted[size_t(i)]);
  }
  for (int outside : {-1, 6}) {
    try {
      list->Items->Strings(outside);
      ADD_FAILURE() << outside;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(outside) + ")");
    }
  }

  list->SetItemIndex(0);
  EXPECT_EQ(list->ItemIndex(), 0);
  EXPECT_FALSE(list->Selected(0));
  EXPECT_EQ(clicks, 0);

  KeyClick(list, TKey::Down);
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(clicks, 1);
  KeyClick(list, TKey::Down, true);  // Shift extends the highlight
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_TRUE(list->Selected(1) && list->Selected(2));
  EXPECT_EQ(clicks, 2);
  MouseClick(list, ItemRect(list, 5).CenterPoint());
  EXPECT_EQ(list->ItemIndex(), 5);
  EXPECT_EQ(clicks, 3);
  // A selection action counts even when it leaves the selection as it was.
  KeyClick(list, TKey::Down);  // already at the end
  EXPECT_EQ(list->ItemIndex(), 5);
  EXPECT_EQ(clicks, 4);
  MouseClick(list, ItemRect(list, 5).CenterPoint());
  EXPECT_EQ(clicks, 5);
  KeyClick(list, TKey::F7);  // not a selection key, and nothing changes
  EXPECT_EQ(clicks, 5);

  // The program's highlight leaves the current entry, and raises nothing.
  list->SetSelected(1, true);
  list->SetSelected(5, false);
  list->SetSelected(6, true);  // out of range: nothing
  EXPECT_EQ(list->ItemIndex(), 5);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(list->Selected(i), i == 1) << i;
  EXPECT_EQ(clicks, 5);

  list->Items->Clear();
  EXPECT_EQ(list->Items->Count(), 0);
  EXPECT_EQ(ShownCount(list), 0);
  EXPECT_EQ(list->ItemIndex(), -1);
  EXPECT_EQ(clicks, 5);
}

TEST_F(TWidgetsTest, ListBoxBulkAddMergesWithEntriesAlreadyListed) {
  TDialog* form = nullptr;
  app->CreateForm(form);
  TListBox* list = form->List;
  list->SetSorted(true);
  std::vector<std::string> names;
  for (int i = 999; i >= 0; --i) names.push_back("f" + std::to_string(i) + ".bmp");
  list->Items->Add("f500a.bmp");
  list->Items->AddStrings(names);
  ASSERT_EQ(list->Items->Count(), 1001);
  EXPECT_EQ(list->Items->Strings(0), "f0.bmp");
  EXPECT_EQ(list->Items->Strings(501), "f500a.bmp");
  EXPECT_EQ(list->Items->Strings(1000), "f999.bmp");
}

namespace {
class TImageForm : public TForm {
 public:
  explicit TImageForm(TComponent* owner) : TForm(owner) {
    SetClientWidth(100);
    SetClientHeight(80);
    Image = new TImage(this);
    Image->SetBounds(10, 20, 40, 30);
  }
  TImage* Image;
};
}  // namespace

TEST_F(TWidgetsTest, ImageDrawsItsBitmapUnscaledAtItsCornerClippedToItself) {
  TImageForm* form = nullptr;
  app->CreateForm(form);
  const unsigned background = ColorToRGB(clBtnFace);
  const auto colourAt = [&](int x, int y) { return PixelOf(Grab(form), x, y); };
  EXPECT_EQ(colourAt(20, 30), background);  // empty bitmap: background only

  TBitmap& bitmap = *form->Image->Picture->Bitmap;
  bitmap = TBitmap(5, 3);                                                              // white
  bitmap.ScanLine(0)[0] = 10, bitmap.ScanLine(0)[1] = 20, bitmap.ScanLine(0)[2] = 30;  // blue, green, red
  form->Repaint();
  EXPECT_EQ(colourAt(10, 20), Rgb(30, 20, 10));
  EXPECT_EQ(colourAt(14, 22), Rgb(255, 255, 255));
  EXPECT_EQ(colourAt(15, 20), background);
  EXPECT_EQ(colourAt(10, 23), background);

  bitmap = TBitmap(70, 70);
  for (int y = 0; y < 70; ++y) bitmap.ScanLine(y)[3 * 45] = 0;  // column 45: not inside the control
  EXPECT_EQ(colourAt(49, 49), Rgb(255, 255, 255));
  EXPECT_EQ(colourAt(50, 20), background);
  EXPECT_EQ(colourAt(10, 50), background);
}

TEST_F(TWidgetsTest, ImageShowsTheRegionFromItsOriginEnlargedByItsZoom) {
  TImageForm* form = nullptr;
  app->CreateForm(form);
  const unsigned background = ColorToRGB(clBtnFace);
  const auto colourAt = [&](int x, int y) { return PixelOf(Grab(form), x, y); };
  TBitmap& bitmap = *form->Image->Picture->Bitmap;
  bitmap = TBitmap(30, 20);  // white
  const auto paint = [&](int x, int y, uint8_t blue) { bitmap.ScanLine(y)[3 * x] = blue; };
  paint(5, 3, 0);
  paint(29, 19, 0);  // the last pixel

  form->Image->SetViewOrigin({4, 2});
  form->Image->SetZoom(2);
  form->Update();
  // Pixel (5, 3) is the second square of the second row of squares: control (2..3, 2..3).
  for (const TPoint p : {TPoint{2, 2}, TPoint{3, 3}}) {
    EXPECT_EQ(colourAt(10 + p.X, 20 + p.Y), Rgb(255, 255, 0)) << p.X << "," << p.Y;
  }
  EXPECT_EQ(colourAt(10 + 1, 20 + 2), Rgb(255, 255, 255));
  EXPECT_EQ(colourAt(10 + 4, 20 + 3), Rgb(255, 255, 255));

  // Near the end the bitmap's last pixel is a square in the corner, then the background.
  form->Image->SetZoom(4);
  form->Image->SetViewOrigin({22, 12});  // pixel (29, 19) at (28..31, 28..31); the control ends at 29
  form->Update();
  EXPECT_EQ(colourAt(10 + 28, 20 + 28), Rgb(255, 255, 0));
  EXPECT_EQ(colourAt(10 + 27, 20 + 28), Rgb(255, 255, 255));
  form->Image->SetViewOrigin({25, 12});  // columns 25..29 fill 20 px, then the background
  form->Update();
  EXPECT_EQ(colourAt(10 + 19, 20 + 29), Rgb(255, 255, 0));
  EXPECT_EQ(colourAt(10 + 20, 20 + 5), background);

  form->Image->SetViewOrigin({-5, -1});  // never before the first pixel
  EXPECT_EQ(form->Image->ViewOrigin(), (TPoint{0, 0}));
}

TEST_F(TWidgetsTest, MouseDragOnAGraphicControlIsCapturedUntilTheRelease) {
  TImageForm* form = nullptr;
  app->CreateForm(form);
  form->Show();
  std::vector<std::string> seen;
  const auto record = [&seen](const char* what) {
    return [&seen, what](TObject*, int x, int y) {
      seen.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y));
    };
  };
  FormMousePress(form, {5, 5});  // no control there
  FormMouseRelease(form, {5, 5});
  form->Image->OnMouseDown = record("down");
  form->Image->OnMouseMove = record("move");
  form->Image->OnMouseUp = record("up");
  FormMousePress(form, {12, 25});
  FormMouseMove(form, {20, 30});
  FormMouseMove(form, {90, 5});  // outside the image: still its drag
  FormMouseRelease(form, {91, 4});
  FormMouseMove(form, {20, 30});  // the button is up: nobody's
  const std::vector<std::string> expected = {"down 2,5", "move 10,10", "move 80,-15", "up 81,-16"};
  EXPECT_EQ(seen, expected);

  // An error in a handler reaches the error box, and the drag is over.
  seen.clear();
  form->Image->OnMouseDown = [](TObject*, int, int) { throw Exception("no drag"); };
  FormMousePress(form, {12, 25});
  FormMouseRelease(form, {12, 25});
  EXPECT_EQ(errors.Texts(), std::vector<std::string>{"no drag."});
  EXPECT_EQ(seen, std::vector<std::string>{"up 2,5"});
}

namespace {
class TMenuForm : public TForm {
 public:
  explicit TMenuForm(TComponent* owner) : TForm(owner) {
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetClientWidth(300);
    SetClientHeight(200);
    Button = new TButton(this);
    Button->SetBounds(10, 10, 80, 25);
    Menu = new TMainMenu(this);
    File = Item(Menu->Items, "File");
    Open = Item(File, "Open...", 'O');
    Item(File, "-");
    Also = Item(File, "Also PNG");
    Also->SetAutoCheck(true);
    View = Item(Menu->Items, "View");
    for (const char* caption : {"1x", "2x", "4x"}) {
      TMenuItem* zoom = Item(View, caption);
      zoom->SetRadioItem(true);
      zoom->SetAutoCheck(true);
      zoom->SetGroupIndex(1);
      Zoom.push_back(zoom);
    }
    Zoom[0]->SetChecked(true);
    In = Item(View, "Zoom in", '+');
    Out = Item(View, "Zoom out", '-');
    Never = Item(View, "Never", 'N');
    Never->SetEnabled(false);
  }
  TMenuItem* Item(TMenuItem* parent, const char* caption, char key = 0) {
    auto* item = new TMenuItem(Menu);
    item->SetCaption(caption);
    item->SetShortCut({key});
    item->OnClick = [this](TObject* sender) { clicks.push_back(static_cast<TMenuItem*>(sender)->Caption()); };
    parent->Add(item);
    return item;
  }
  TButton* Button;
  TMainMenu* Menu;
  TMenuItem *File, *Open, *Also, *View, *In, *Out, *Never;
  std::vector<TMenuItem*> Zoom;
  std::vector<std::string> clicks;
};
}  // namespace

TEST_F(TWidgetsTest, MenuBarSitsAboveTheClientAreaWhichKeepsItsSizeAndControls) {
  TMenuForm* form = nullptr;
  app->CreateForm(form);
  form->Show();
  ProcessEvents();
  const TRect frameWithout = FrameBounds(form);
  const TRect button = WindowBounds(form->Button);
  EXPECT_TRUE(MenuBarBounds(form).Empty());

  form->SetMenu(form->Menu);
  ProcessEvents();
  EXPECT_EQ(form->ClientWidth(), 300);
  EXPECT_EQ(form->ClientHeight(), 200);
  EXPECT_EQ(WindowBounds(form->Button), button);
  EXPECT_EQ(ShownMenus(form), (std::vector<std::string>{"File", "View"}));
  const TRect bar = MenuBarBounds(form);
  const TRect client = ScreenBounds(form);
  ASSERT_GT(bar.Height(), 0);
  EXPECT_LE(bar.Bottom, client.Top);
  EXPECT_EQ(bar.Left, client.Left);
  EXPECT_EQ(bar.Width(), client.Width());
  // The window grew by the bar, its frame stays a fixed dialog frame.
  EXPECT_GE(FrameBounds(form).Height(), frameWithout.Height() + bar.Height());
  EXPECT_EQ(FrameBounds(form).Width(), frameWithout.Width());
  EXPECT_TRUE(FrameOf(form).fixedSize);
  EXPECT_TRUE(FrameOf(form).closeBox);

  form->SetMenu(nullptr);
  ProcessEvents();
  EXPECT_TRUE(MenuBarBounds(form).Empty());
  EXPECT_EQ(form->ClientHeight(), 200);
  EXPECT_EQ(WindowBounds(form->Button), button);
}

TEST_F(TWidgetsTest, MenuCommandsRunFromTheMenuAndByShortcutWithTheirMarksShown) {
  TMenuForm* form = nullptr;
  app->CreateForm(form);
  form->SetMenu(form->Menu);
  form->Show();
  ProcessEvents();

  const TShownMenuItem open = ShownMenuItem(form->Open);
  EXPECT_EQ(open.caption, "Open...");
  EXPECT_EQ(open.shortCut, "Ctrl+O");
  EXPECT_TRUE(open.enabled);
  EXPECT_TRUE(ShownMenuItem(form->Zoom[0]).checked);
  EXPECT_FALSE(ShownMenuItem(form->Also).checked);
  EXPECT_FALSE(ShownMenuItem(form->Never).enabled);

  ChooseMenuItem(form->Open);
  ShortCutKeyClick(form, 'O');
  form->Button->SetFocus();
  ShortCutKeyClick(form, '+');  // whichever control has the focus
  ShortCutKeyClick(form, '-');
  ShortCutKeyClick(form, 'N');  // disabled: neither way
  ChooseMenuItem(form->Never);
  ShortCutKeyClick(form, 'Q');  // no such shortcut
  EXPECT_EQ(form->clicks, (std::vector<std::string>{"Open...", "Open...", "Zoom in", "Zoom out"}));

  // A check item toggles; a radio item takes the mark from the others of its group.
  ChooseMenuItem(form->Also);
  EXPECT_TRUE(form->Also->Checked());
  EXPECT_TRUE(ShownMenuItem(form->Also).checked);
  ChooseMenuItem(form->Zoom[2]);
  ChooseMenuItem(form->Zoom[2]);  // stays checked
  EXPECT_EQ(std::vector<bool>({form->Zoom[0]->Checked(), form->Zoom[1]->Checked(), form->Zoom[2]->Checked()}),
            std::vector<bool>({false, false, true}));
  EXPECT_FALSE(ShownMenuItem(form->Zoom[0]).checked);
  EXPECT_TRUE(ShownMenuItem(form->Zoom[2]).checked);
  ChooseMenuItem(form->Also);
  EXPECT_FALSE(ShownMenuItem(form->Also).checked);

  // Setters show at once and fire nothing.
  form->clicks.clear();
  form->Zoom[1]->SetChecked(true);
  form->Open->SetEnabled(false);
  form->Open->SetCaption("Open picture...");
  EXPECT_TRUE(ShownMenuItem(form->Zoom[1]).checked);
  EXPECT_FALSE(ShownMenuItem(form->Zoom[2]).checked);
  EXPECT_FALSE(ShownMenuItem(form->Open).enabled);
  EXPECT_EQ(ShownMenuItem(form->Open).caption, "Open picture...");
  ShortCutKeyClick(form, 'O');
  EXPECT_TRUE(form->clicks.empty());

  // A command's error reaches the error box.
  form->In->OnClick = [](TObject*) { throw Exception("Cannot zoom"); };
  ShortCutKeyClick(form, '+');
  EXPECT_EQ(errors.Texts(), std::vector<std::string>{"Cannot zoom."});
}

TEST_F(TWidgetsTest, DroppedFilesReachOnDropFilesAsTheirPaths) {
  TImageForm* form = nullptr;
  app->CreateForm(form);
  form->Show();
  DropFiles(form, {"nobody listens.bmp"});  // no handler: nothing
  std::vector<std::vector<std::string>> drops;
  form->OnDropFiles = [&](TObject* sender, const std::vector<std::string>& paths) {
    EXPECT_EQ(sender, form);
    drops.push_back(paths);
  };
#ifdef _WIN32
  const std::vector<std::string> paths = {"C:\\pictures\\a b.bmp", "C:\\pictures\\more"};
#else
  const std::vector<std::string> paths = {"/pictures/a b.bmp", "/pictures/more"};
#endif
  DropFiles(form, paths);
  EXPECT_EQ(drops, std::vector<std::vector<std::string>>{paths});
  form->OnDropFiles = [](TObject*, const std::vector<std::string>&) { throw Exception("Cannot open"); };
  DropFiles(form, paths);
  EXPECT_EQ(errors.Texts(), std::vector<std::string>{"Cannot open."});
}
