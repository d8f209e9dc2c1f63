// A cell's choice into the screen: its attribute and its pixels. Every screen
// maker stores its cells through these.
#pragma once

#include "screen/PairSearch.h"
#include "screen/Screen.h"

#include <cstdint>

// Entries to what the screen holds: a cell whose pixels all take one member
// shows that member alone.
TEntryPair UsedPair(TEntryPair pair, const uint8_t* entries, int pixels);

// The gray palette's cell of rows x 8 pixels at column cx, from row y0 on:
// entries are levels, one per pixel.
void StoreGrayCell(TScreen& screen, int cx, int y0, int rows, TEntryPair pair, const uint8_t* entries);

// A Spectrum palette entry's colour number (0 black, 1..7 normal, 8..14 bright).
inline uint8_t EntryColour(uint8_t entry) { return entry >= 8 ? uint8_t(entry - 7) : entry; }

// The Spectrum palette's cell: entries 0..14; BRIGHT from the chosen pair's
// half, or always with brightOnly.
void StoreSpectrumCell(TScreen& screen, int cx, int y0, int rows, const TEntryPair& chosen, bool brightOnly,
                       const uint8_t* entries);
