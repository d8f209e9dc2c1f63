#include "app/Pipeline.h"

#include "app/Save.h"
#include "app/Settings.h"
#include "app/View.h"
#include "app/main.h"
#include "convert/Kernels.h"
#include "picture/PictureRead.h"
#include "pipeline/ConvertPicture.h"
#include "pipeline/Palettes.h"
#include "pipeline/RoutinePicture.h"
#include "platform/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>

namespace {
TBitmap& Image(TImage* image) { return *image->Picture->Bitmap; }

// The program's worker threads, one per core (at most 16). VELMORA_THREADS
// sets another count, for measuring.
TWorkerPool& Workers() {
  static TWorkerPool pool([] {
    const char* threads = std::getenv("VELMORA_THREADS");
    return threads != nullptr ? std::atoi(threads) : 0;
  }());
  return pool;
}

// What the images last shown were made from. A Recompute with the same
// picture, the same images and the same settings would write the bytes they
// hold, so it converts nothing (the start recomputes after its load). Only
// LoadSource and Recompute write these images; a load forgets both records,
// since a new image may reuse an old one's memory.
struct TConverted {
  const uint8_t* pixels[4] = {};
  int width = 0;
  int height = 0;
  int brightness = 0;
  int contrast = 0;
  bool operator==(const TConverted&) const = default;
};
bool converted = false;
TConverted lastConversion;

// The boxes' conversions with the menus' options (held while those are not
// at their defaults).
bool haveResults = false;
TConvertResult leftResult;
TConvertResult rightResult;
// The picture fitted to the screen, made once for a picture and its fit and
// pad: a slider step then converts 256 x 192 pixels, not the whole photo
// twice. The one entry gives the same bytes from it with no fit.
struct TFitted {
  const uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  TFit fit = TFit::None;
  TPad pad = TPad::White;
  bool operator==(const TFitted&) const = default;
};
TFitted fittedFrom;
TBitmap fitted;
// The picture adjustments on the picture the boxes convert (fitted or not),
// made once for it and the adjustments: the parts then read it as their
// source with none.
struct TAdjusted {
  const TBitmap* from = nullptr;
  TAdjustments adjust;
  bool operator==(const TAdjusted&) const = default;
};
TAdjusted adjustedFrom;
TBitmap adjusted;

// The weighted sums of Original, made at the second conversion of a picture:
// from then on a slider step need not read the picture twice, and a picture
// only looked at is never counted.
bool counted = false;
TWeightedHistogram histogram;

// The same for the boxes' conversions with the menus' options, of the picture
// they convert (the fitted one under a fit): the gray stage's sums and the
// colour adjustment's channel values, each counted once, when a setting first
// needs it. Forgotten with that picture.
struct TBoxCounts {
  const TBitmap* picture = nullptr;
  bool weighted = false, channels = false;
  TWeightedHistogram weightedCounts;
  TChannelHistogram channelCounts;
} boxCounts;
// The rows of the boxes' images made with the settings shown: the left box's
// stage (the gray box, which the right box's conversion shares) and preview,
// the right box's preview.
TPartsDone leftDone, rightDone;

TConverted Current() {
  TConverted now;
  int i = 0;
  for (TImage* image : {Form1->Original, Form1->Gray, Form1->ZX, Form1->ZX2}) {
    const TBitmap& bitmap = Image(image);
    now.pixels[i++] = bitmap.Empty() ? nullptr : bitmap.ScanLine(0);
  }
  now.width = Image(Form1->Original).Width();
  now.height = Image(Form1->Original).Height();
  now.brightness = Form1->Bright->Position();
  now.contrast = Form1->Contrast->Position();
  return now;
}

// The stages may only run over a 24-bit Original and derived images of its
// size (one byte or 24 bits a pixel). LoadSource replaces all four together,
// so this holds; should it not, nothing is converted rather than reading past
// a smaller image.
bool ImagesAgree() {
  const TBitmap& original = Image(Form1->Original);
  if (original.PixelFormat() != TPixelFormat::pf24bit) {
    return false;
  }
  for (TImage* image : {Form1->Gray, Form1->ZX, Form1->ZX2}) {
    const TBitmap& bitmap = Image(image);
    if (bitmap.PixelFormat() == TPixelFormat::pfDevice || bitmap.Width() != original.Width() ||
        bitmap.Height() != original.Height()) {
      return false;
    }
  }
  return true;
}

std::string OffsetText(const TTrackBar* slider) {
  char text[16];
  std::snprintf(text, sizeof text, "%i", slider->Position() - slider->Max() / 2);
  return text;
}
}  // namespace

namespace {
// Gray, ZX and ZX2 for a picture of a size, as a load gives them. Gray is
// rewritten whole by the Recompute after the load, so it needs no filling;
// the conversions rewrite every whole cell, so fresh previews white right of
// the last cell give what resizing the old ones would, except that those
// W mod 8 columns are white after every load instead of keeping an earlier
// picture's pixels.
struct TDerived {
  TBitmap gray, zx, zx2;
};

TDerived MakeDerived(int width, int height) {
  TDerived derived;
  derived.gray = TBitmap::ForOverwrite(width, height, TPixelFormat::pf8bit);
  derived.zx = FreshPreview(width, height);
  derived.zx2 = FreshPreview(width, height);
  return derived;
}

// A step on a big picture shows before it is done: the rows the boxes show
// are converted first, the window paints them, and a thread of its own
// converts the rest on the pool meanwhile (the same bytes as one pass: the
// mean is the whole picture's; the screens' parts are made with the whole
// screen's bytes). The next step stops it rather than waiting; whatever reads
// or writes the images beyond those rows (a save, an export, a pan or a zoom,
// another load, the window's end) first waits for it: FinishConversion.
constexpr int64_t kShowFirstPixels = int64_t(1) << 22;
// Rows the one pass's rest converts between looks at the stop flag.
constexpr int kRestRows = 256;
struct TRestOfConversion {
  std::thread thread;
  std::atomic<bool> stop{false};
  // With the menus' options the rest makes the boxes' rows out of view in
  // their images; FinishConversion shows them.
  bool results = false;
  // Why the rest failed (no memory for the screen, say): the images are
  // unfinished, so whatever waits for them hears it until the next
  // conversion.
  std::exception_ptr failure;
  // Joined at the latest when the program ends.
  ~TRestOfConversion() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
} rest;

void StartRest(std::function<void()> work) {
  rest.stop = false;
  try {
    rest.thread = std::thread([work] {
      try {
        work();
      } catch (...) {
        rest.failure = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    work();  // no thread to spare: all of it now
  }
}

// The next conversion rewrites every image, so what the rest had not done
// yet is dropped.
void StopRest() {
  rest.stop = true;
  if (rest.thread.joinable()) rest.thread.join();
  rest.stop = false;
  rest.results = false;
  rest.failure = nullptr;
}

// The view's zoom and origin on a picture of this size, clamped as the view
// will clamp them.
TScreenPart ShownPart(int width, int height) {
  const int zoom = ViewZoom();
  const TPoint origin = ClampViewOrigin(ViewOrigin(), zoom, width, height);
  TScreenPart part;
  part.left = origin.X;
  part.right = std::min(width, origin.X + (kBoxWidth + zoom - 1) / zoom);
  part.top = origin.Y;
  part.bottom = std::min(height, origin.Y + (kBoxHeight + zoom - 1) / zoom);
  return part;
}

void ConvertShownFirst(const TBitmap& original, const TConvertSettings& settings) {
  TBitmap& gray = Image(Form1->Gray);
  TBitmap& zx = Image(Form1->ZX);
  TBitmap& zx2 = Image(Form1->ZX2);
  // Away from the middle contrast every part needs the mean: counted once.
  if (settings.contrast != 0 && !counted) {
    histogram = WeightedHistogram(original, Workers());
    counted = true;
  }
  const TWeightedHistogram* counts = counted ? &histogram : nullptr;
  const TScreenPart part = ShownPart(original.Width(), original.Height());
  const TRowRange shown = {part.top, part.bottom};
  ConvertPicture(original, gray, zx, zx2, settings, Workers(), counts, shown);
  StartRest([&original, &gray, &zx, &zx2, settings, counts, shown] {
    const auto rows = [&](int first, int end) {
      for (int y = first; y < end && !rest.stop; y += kRestRows) {
        ConvertPicture(original, gray, zx, zx2, settings, Workers(), counts,
                       {y, std::min(end, y + kRestRows)});
      }
    };
    rows(0, shown.first);
    rows(shown.end, original.Height());
  });
}

void ShowResults();
}  // namespace

void FinishConversion() {
  if (rest.thread.joinable()) rest.thread.join();
  if (rest.failure) {
    rest.results = false;
    std::rethrow_exception(rest.failure);
  }
  if (rest.results) {
    rest.results = false;
    ShowResults();
  }
}

void LoadSource(const std::string& path) {
  // A new picture rewrites every image: what the rest had not done is dropped.
  StopRest();
  // By its bytes, as the command line loads it; a big picture read on all cores.
  TBitmap original = LoadPicture(path, [] { return &Workers(); });
  original.SetPixelFormat(TPixelFormat::pf24bit);
  // The derived images are made in full before anything is replaced, so a
  // failure (a picture too large to hold four times) leaves every image and
  // CurrentFile as they were.
  TDerived derived = MakeDerived(original.Width(), original.Height());
  Image(Form1->Original) = std::move(original);
  Image(Form1->Gray) = std::move(derived.gray);
  Image(Form1->ZX) = std::move(derived.zx);
  Image(Form1->ZX2) = std::move(derived.zx2);
  converted = counted = false;
  fittedFrom = {};
  adjustedFrom = {};
  boxCounts = {};
  // Set only with the pictures: a failed load leaves CurrentFile naming the
  // picture still shown, so a later save never writes one picture's data
  // under another's name.
  CurrentFile = path;
  Form1->Original->PictureChanged();
  // A new picture shows from its top-left corner, at the zoom chosen.
  ResetViewOrigin();
  ApplyView();
  Recompute();
}

namespace {
// Whether the boxes' conversion has a fast pass and a refinement.
bool Refines(const TConvertSettings& settings) {
  return settings.palette == TPaletteKind::Spectrum && settings.dither == TDither::Diffusion;
}

// The captions above the boxes name what each shows, short enough that the
// right-hand one ends inside the window.
void ShowCaptions(bool preview = false) {
  const auto method = [preview](const TConvertSettings& settings, const char* plain) {
    std::string text = settings.conversion == TConversion::BestPair ? "Best pair" : plain;
    if (settings.palette == TPaletteKind::Spectrum) text += ", colours";
    if (settings.palette == TPaletteKind::Gigascreen) text += ", gigascreen";
    if (settings.palette == TPaletteKind::UlaPlus) text += ", ULAplus";
    if (settings.dither == TDither::Ordered) text += ", ordered";
    if (settings.dither == TDither::Diffusion) text += ", diffused";
    if (settings.dither > TDither::Diffusion) text += std::string(", ") + DitherRowOf(settings.dither).name;
    // The dithering shown before its refinement is done.
    if (preview && Refines(settings)) text += " (preview)";
    return text;
  };
  // Set on a change only: a slider step repaints no caption.
  const auto show = [](TLabel* label, const std::string& text) {
    if (label->Caption() != text) label->SetCaption(text);
  };
  show(Form1->Label1, method(BoxSettings(false), "Mean-split cells"));
  show(Form1->Label2, method(BoxSettings(true), "Dominant-level cells"));
  show(Form1->Label5, Form1->GrayLevels->Checked() ? "Grayscale" : "Colours");
}

// The boxes' images, written in place by the conversion, shown again.
void ShowResults() {
  for (TImage* image : {Form1->Gray, Form1->ZX, Form1->ZX2}) {
    image->PictureChanged();
  }
}

// The value labels, the view on the images as they are, and a paint now.
void Paint() {
  Form1->BrightValue->SetCaption(OffsetText(Form1->Bright));
  Form1->ContrastValue->SetCaption(OffsetText(Form1->Contrast));
  ApplyView();  // a fitted picture's region, the colours' table
  Form1->Update();
}

// The counts the boxes' stages need for these settings, of picture.
TPictureCounts BoxCounts(const TBitmap& picture, const TConvertSettings& settings) {
  if (boxCounts.picture != &picture) {
    boxCounts = {};
    boxCounts.picture = &picture;
  }
  // At the middle contrast the stretch is the identity: no mean is needed.
  if (settings.contrast == 0) return {};
  if (PaletteRowOf(settings.palette).colour) {
    if (!boxCounts.channels) boxCounts.channelCounts = ChannelHistogram(picture, &Workers());
    boxCounts.channels = true;
    return {nullptr, &boxCounts.channelCounts};
  }
  if (!boxCounts.weighted) boxCounts.weightedCounts = WeightedHistogram(picture, Workers());
  boxCounts.weighted = true;
  return {&boxCounts.weightedCounts, nullptr};
}

// Both boxes through the one entry with the menus' options, written into the
// boxes' images (the gray box shows what their stages read; both share it).
// The part in view first (with a refinement: the dithering alone, painted as
// a preview, then refined), then the rest beside the paint, into the rows not
// yet made: the boxes may be painting those.
void ConvertWithOptions() {
  StopRest();
  const TBitmap& original = Image(Form1->Original);
  TConvertSettings left = BoxSettings(false), right = BoxSettings(true);
  const TBitmap* source = &original;
  if (left.fit != TFit::None) {
    const TFitted now = {original.ScanLine(0), original.Width(), original.Height(), left.fit, left.pad};
    if (!(now == fittedFrom)) {
      fittedFrom = {};
      adjustedFrom = {};
      boxCounts = {};
      ApplyFit(original, fitted, left.fit, left.pad, &Workers());
      fittedFrom = now;
    }
    source = &fitted;
    left.fit = right.fit = TFit::None;
  }
  Form1->Original->SetShownBitmap(source == &fitted ? &fitted : nullptr);
  if (!left.adjust.Neutral()) {
    const TAdjusted now = {source, left.adjust};
    if (!(now == adjustedFrom)) {
      adjustedFrom = {};
      boxCounts = {};
      ApplyAdjustments(*source, adjusted, left.adjust, &Workers());
      adjustedFrom = now;
    }
    source = &adjusted;
    left.adjust = right.adjust = {};
  }
  haveResults = true;
  converted = false;  // the one pass's images are gone
  leftResult.hasScreen = !OnePassSettings(left);
  rightResult.hasScreen = !OnePassSettings(right);
  const TPictureCounts counts = BoxCounts(*source, left);
  leftDone = rightDone = {};
  const TScreenPart shown = ShownPart(source->Width(), source->Height());
  const bool all =
      shown.left == 0 && shown.top == 0 && shown.right == source->Width() && shown.bottom == source->Height();
  const auto convert = [source, counts](TConvertSettings left, TConvertSettings right,
                                        const TScreenPart& part) {
    const std::atomic<bool>* stop = part.stop;
    left.part = right.part = part;
    ConvertPart(*source, left, Workers(), counts, Image(Form1->Gray), leftResult.screen, Image(Form1->ZX),
                leftDone);
    if (stop != nullptr && stop->load()) return;
    rightDone.stage = leftDone.stage;
    ConvertPart(*source, right, Workers(), counts, Image(Form1->Gray), rightResult.screen, Image(Form1->ZX2),
                rightDone);
    leftDone.stage = rightDone.stage;
  };
  if (Refines(left) || Refines(right)) {
    TScreenPart fast = shown;
    fast.unrefined = true;
    convert(left, right, fast);
    ShowResults();
    ShowCaptions(true);
    Paint();
    ShowCaptions();
    // The rows painted are the dithering's: drawn again once refined.
    leftDone.preview = rightDone.preview = {};
  }
  convert(left, right, all ? TScreenPart{} : shown);
  ShowResults();
  if (all) return;
  Paint();
  rest.results = true;
  StartRest([convert, left, right] {
    TScreenPart whole;
    whole.stop = &rest.stop;
    convert(left, right, whole);
    if (rest.stop) rest.results = false;
  });
}
}  // namespace

void Recompute() {
  ForgetWritten();
  ShowCaptions();
  const bool original = !Image(Form1->Original).Empty();
  // A recompute that changes nothing (the start's after its load) does not
  // wait for the rows out of view.
  if (!MenusAtDefaults() && original) {
    ConvertWithOptions();
  } else if (haveResults) {
    StopRest();
    Form1->Original->SetShownBitmap(nullptr);
    // Back to the defaults: the one pass's images of the picture's size again.
    haveResults = false;
    leftResult = rightResult = {};
    if (original) {
      const TBitmap& source = Image(Form1->Original);
      Image(Form1->Gray) = TBitmap::ForOverwrite(source.Width(), source.Height(), TPixelFormat::pf8bit);
      Image(Form1->ZX) = FreshPreview(source.Width(), source.Height());
      Image(Form1->ZX2) = FreshPreview(source.Width(), source.Height());
    }
  }
  // The gray stage and both conversions in one pass on all cores.
  if (!haveResults && ImagesAgree()) {
    const TConverted now = Current();
    if (!converted || now != lastConversion) {
      StopRest();
      const TBitmap& original = Image(Form1->Original);
      if (converted && !counted) {
        histogram = WeightedHistogram(original, Workers());
        counted = true;
      }
      if (int64_t(original.Width()) * original.Height() >= kShowFirstPixels) {
        ConvertShownFirst(original, WindowSettings());
      } else {
        ConvertPicture(original, Image(Form1->Gray), Image(Form1->ZX), Image(Form1->ZX2), WindowSettings(),
                       Workers(), counted ? &histogram : nullptr);
      }
      lastConversion = now;
      converted = true;
    }
  }
  // Only what a recompute changes is painted again, at once: the derived
  // images and the value labels (Original too after a load).
  for (TImage* image : {Form1->Gray, Form1->ZX, Form1->ZX2}) {
    image->PictureChanged();
  }
  Paint();
}

TConvertSettings WindowSettings() {
  TConvertSettings settings;
  settings.brightness = Form1->Bright->Position() - kOffsetRange;
  settings.contrast = Form1->Contrast->Position() - kOffsetRange;
  settings.brightBit = Form1->BrightCheck->Checked();
  settings.adjust = Form1->Adjust;
  settings.excluded = Form1->Excluded;
  return settings;
}

TConvertSettings BoxSettings(bool right) {
  TConvertSettings settings = WindowSettings();
  settings.fit = Form1->FitContain->Checked() ? TFit::Contain
                 : Form1->FitCover->Checked() ? TFit::Cover
                                              : TFit::None;
  settings.pad = Form1->PadBlack->Checked() ? TPad::Black : TPad::White;
  settings.cellHeight = Form1->Cells[3]->Checked()   ? 8
                        : Form1->Cells[2]->Checked() ? 4
                        : Form1->Cells[1]->Checked() ? 2
                                                     : 1;
  settings.dither = MenuDither();
  const bool best = right ? Form1->BestPairRight->Checked() : Form1->BestPairLeft->Checked();
  settings.conversion = best ? TConversion::BestPair : right ? TConversion::Dominant : TConversion::MeanSplit;
  if (!Form1->GrayLevels->Checked()) {
    settings.palette = Form1->GigascreenColours->Checked() ? TPaletteKind::Gigascreen
                       : Form1->UlaPlusColours->Checked()  ? TPaletteKind::UlaPlus
                                                           : TPaletteKind::Spectrum;
    settings.conversion = TConversion::BestPair;
    if (!right) settings.dither = TDither::None;
    if (const int cells = PaletteRowOf(settings.palette).cellHeight; cells != 0) settings.cellHeight = cells;
  }
  return settings;
}

bool MenusAtDefaults() {
  const TConvertSettings left = BoxSettings(false), right = BoxSettings(true);
  return left.fit == TFit::None && left.palette == TPaletteKind::Gray && left.dither == TDither::None &&
         left.cellHeight == 1 && left.conversion == TConversion::MeanSplit &&
         right.conversion == TConversion::Dominant && left.adjust.Neutral() && left.excluded == 0;
}

const TConvertResult* BoxResult(bool right) {
  if (!haveResults) return nullptr;
  // The images are the results' stage and previews, made in place: copied
  // in for the one who asks (a save, an export).
  FinishConversion();
  TConvertResult& result = right ? rightResult : leftResult;
  result.stage = Image(Form1->Gray);
  result.preview = Image(right ? Form1->ZX2 : Form1->ZX);
  return &result;
}

TConvertResult ConvertForRoutine(const TConvertSettings& settings) {
  return ConvertRoutinePicture(Image(Form1->Original), settings, &Workers());
}
