// What the four boxes show of their pictures beyond the default: a zoom of
// 1, 2 or 4, a region panned by dragging in any box (the same region in all
// four, kept on the picture the converted boxes show, from its corner after
// a load), and the gray-level boxes (Gray, ZX, ZX2) drawn with level L as the
// Spectrum's colour L. None of it changes a picture or a
// saved byte; at zoom 1 and origin 0, 0 the boxes show what they always did.
#pragma once

#include "widgets/Classes.h"

inline constexpr int kBoxWidth = 256;
inline constexpr int kBoxHeight = 192;

// The origin nearest to origin at which a box of zoom shows only picture,
// where the picture is large enough (else 0 on that axis).
TPoint ClampViewOrigin(TPoint origin, int zoom, int pictureWidth, int pictureHeight);

// The size of the picture the boxes show (and the region is kept on): the
// converted one, fitted to the screen under a fit.
TPoint ShownPictureSize();

// Zoom 1 and origin 0, 0, as a new window starts; shows nothing yet.
void ResetView();
// Origin 0, 0 at the zoom there is, as a new picture shows from its corner;
// shows nothing yet.
void ResetViewOrigin();
// The zoom and origin now.
int ViewZoom();
TPoint ViewOrigin();

// A new zoom keeping the region's centre where it was.
void SetViewZoom(int zoom);
// The origin, clamped, in all four boxes.
void SetViewOrigin(TPoint origin);
// The view again from the menu's state and the current picture (after a
// load, a zoom or the levels' colours changed): clamped, shown at once.
void ApplyView();

// A drag in a box: the picture follows the pointer.
void StartDrag(int x, int y);
void DragTo(int x, int y);

// Display colours for the gray values: level v >> 5 as the Spectrum's colour
// of that number (normal or BRIGHT), 0xFFRRGGBB.
const uint32_t* LevelColours(bool bright);
