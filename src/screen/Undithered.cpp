/*
 * Fills a screen through one cell search used in two ways, with one value per pixel for gray and
 * three for colour. Each function hands the search a palette, the allowed pairs, a reader of pixel
 * values and a writer that stores the cell's pair and entries.
 */
#include "screen/Undithered.h"

#include "screen/CellStore.h"
#include "screen/PairSearch.h"

void UnditheredGrayScreen(const TGrayPlane& gray, TScreen& screen, TExcluded excluded, TWorkerPool* pool) {
  ChooseEveryCell<1>(
      screen, pool, GrayValuePalette(), AllowedPairs(GrayPairs(), excluded, TPairList::Gray),
      [&gray](int x, int y, int32_t* v) { v[0] = gray.At(x, y); },
      [&screen](int cx, int y0, int rows, const TEntryPair& pair, const uint8_t* entries) {
        StoreGrayCell(screen, cx, y0, rows, pair, entries);
      });
}

void UnditheredSpectrumScreen(const TBitmap& colour, TScreen& screen, bool brightOnly, TExcluded excluded,
                              TWorkerPool* pool) {
  // brightOnly narrows the pairs and is passed on to the store, while the palette stays the same.
  ChooseEveryCell<3>(
      screen, pool, SpectrumPalette(false),
      AllowedPairs(SpectrumPairs(brightOnly), excluded, SpectrumList(brightOnly)),
      [&colour](int x, int y, int32_t* v) {
        // The bitmap holds blue, green, red; the search gets red first.
        const uint8_t* bgr = colour.ScanLine(y) + 3 * x;
        v[0] = bgr[2];
        v[1] = bgr[1];
        v[2] = bgr[0];
      },
      [&screen, brightOnly](int cx, int y0, int rows, const TEntryPair& pair, const uint8_t* entries) {
        StoreSpectrumCell(screen, cx, y0, rows, pair, brightOnly, entries);
      });
}
