// What the Qt back end's files share: the class library's small types as Qt's.
#pragma once

#include "widgets/Classes.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRect>

QColor ToQColor(TColor color);
// The named face where it is installed, else a sans-serif face at the same pixel height.
QFont ToQFont(const TFont& font);
QIcon ToQIcon(const TIcon& icon);
inline QRect ToQRect(const TRect& rect) { return QRect(rect.Left, rect.Top, rect.Width(), rect.Height()); }
inline TRect ToTRect(const QRect& rect) { return Bounds(rect.x(), rect.y(), rect.width(), rect.height()); }
