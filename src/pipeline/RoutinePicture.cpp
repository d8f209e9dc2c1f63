/*
 * Converts the picture twice, at the asked cell height and at 8, and merges both into one screen
 * for the machine's display routine. The preview is redrawn afterwards so that it matches the
 * merged cells.
 */
#include "pipeline/RoutinePicture.h"

bool RoutineShowsPalette(TPaletteKind palette) {
  return palette == TPaletteKind::Gray || palette == TPaletteKind::Spectrum;
}

TConvertResult ConvertRoutinePicture(const TBitmap& source, const TConvertSettings& settings,
                                     TWorkerPool* pool) {
  TConvertResult routine = ConvertPicture(source, settings, pool);
  // At cell height 1 a result may come without a screen; composing needs one, so it is rebuilt
  // from the preview.
  if (!routine.hasScreen && settings.cellHeight == 1) {
    routine.screen = ScreenOfPreview(routine.preview);
    routine.hasScreen = true;
  }
  TConvertSettings plainSettings = settings;
  plainSettings.cellHeight = 8;
  const TConvertResult plain = ConvertPicture(source, plainSettings, pool);
  // Cells of 8 x 8 (or no screen): nothing to compose.
  if (!routine.hasScreen || !plain.hasScreen ||
      !ComposeRoutineScreen(routine.screen, plain.screen,
                            RoutineColumns(settings.machine, settings.cellHeight))) {
    return routine;
  }
  const bool spectrum = settings.palette == TPaletteKind::Spectrum;
  for (int y = 0; y < routine.screen.height; ++y) {
    // Spectrum rows are drawn with 3 bytes a pixel, gray rows with 1.
    DrawScreenRow(routine.screen, spectrum, y, spectrum ? 3 : 1, routine.preview.ScanLine(y));
  }
  return routine;
}
