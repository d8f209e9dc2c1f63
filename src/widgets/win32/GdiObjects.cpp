// The class library's colours, fonts and icons as the system's GDI objects.
#include "widgets/Classes.h"

#include "widgets/win32/Win32Native.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

// The system colours are asked for at each call, not kept, so a change of the user's colour scheme
// shows at the next drawing. A colour that has no case here comes out black.
COLORREF ToColorRef(TColor color) {
  switch (color) {
    case clBtnFace:
      return GetSysColor(COLOR_BTNFACE);
    case clWindow:
      return GetSysColor(COLOR_WINDOW);
    case clWindowText:
      return GetSysColor(COLOR_WINDOWTEXT);
    case clBtnShadow:
      return GetSysColor(COLOR_BTNSHADOW);
    case clBtnHighlight:
      return GetSysColor(COLOR_BTNHIGHLIGHT);
    case clWhite:
      return RGB(255, 255, 255);
    case clBlack:
      return RGB(0, 0, 0);
  }
  return RGB(0, 0, 0);
}

// A COLORREF holds red in its low byte, the result holds it in the third. The components are taken
// out and put back one by one: RGB(0x12, 0x34, 0x56) is 0x563412 as a COLORREF and comes back as
// 0x123456.
unsigned ColorToRGB(TColor color) {
  const COLORREF c = ToColorRef(color);
  return unsigned(GetRValue(c)) << 16 | unsigned(GetGValue(c)) << 8 | GetBValue(c);
}

HFONT FontHandle(const TFont& font) {
  // The fonts stay for the life of the process and are shared by all who ask for the same name,
  // height and weight, so a caller selects the handle but must not delete it. The key holds the
  // designed height, not the scaled one.
  static std::map<std::tuple<std::string, int, bool>, HFONT> fonts;
  const auto key = std::make_tuple(font.Name, font.Height, font.Bold);
  const auto found = fonts.find(key);
  if (found != fonts.end()) return found->second;
  // A negative height asks for the character height, as the form gives it
  // (at 96 DPI: scaled for the screen's).
  const HFONT handle = CreateFontA(-Scaled(font.Height), 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, FALSE,
                                   FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                   DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, font.Name.c_str());
  fonts.emplace(key, handle);
  return handle;
}

namespace {
// "#RRGGBB" or "None" (transparent): false when it is neither.
bool XpmColour(const std::string& text, COLORREF& colour, bool& transparent) {
  // When the text is transparent, colour is left as the caller set it. "#FF8000" reads as
  // 0xFF8000, which gives red 255, green 128 and blue 0.
  transparent = text == "None" || text == "none";
  if (transparent) return true;
  if (text.size() != 7 || text[0] != '#') return false;
  const unsigned long value = std::strtoul(text.c_str() + 1, nullptr, 16);
  colour = RGB((value >> 16) & 255, (value >> 8) & 255, value & 255);
  return true;
}
}  // namespace

// Icons are kept by the address of their XPM array, not by its content, so the array must stay in
// place and unchanged. Like the fonts, the handle is shared and must not be destroyed by the
// caller. An empty icon or one that cannot be read gives null.
HICON IconHandle(const TIcon& icon) {
  static std::map<const char* const*, HICON> icons;
  if (icon.Empty()) return nullptr;
  const auto found = icons.find(icon.Xpm());
  if (found != icons.end()) return found->second;
  const char* const* xpm = icon.Xpm();
  int width = 0, height = 0, colours = 0, perPixel = 0;
  if (std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &perPixel) != 4 || width <= 0 ||
      height <= 0 || perPixel <= 0) {
    return nullptr;
  }
  std::map<std::string, std::pair<COLORREF, bool>> palette;
  for (int i = 1; i <= colours; ++i) {
    const std::string line = xpm[i];
    // The search starts after the key, since a key may itself hold spaces or a 'c'. With one
    // character per pixel, "  c #FF0000" has the key " ", the mark is found at 1 and the colour
    // starts at 4. The colour must end the line: more text after it makes XpmColour refuse it.
    const size_t c = line.find(" c ", size_t(perPixel));
    if (c == std::string::npos) return nullptr;
    COLORREF colour = 0;
    bool transparent = false;
    if (!XpmColour(line.substr(c + 3), colour, transparent)) return nullptr;
    palette[line.substr(0, size_t(perPixel))] = {colour, transparent};
  }
  // Colour as a 32-bit top-down picture; the mask 1 where transparent.
  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  // CreateBitmap wants rows of whole 16-bit words: a width of 16 takes 2 bytes, a width of 20
  // takes 4.
  const size_t maskStride = size_t((width + 15) / 16) * 2;
  std::vector<uint8_t> mask(maskStride * size_t(height), 0);
  for (int y = 0; y < height; ++y) {
    // The picture follows the header and the colour lines: with 3 colours, row 0 is xpm[4].
    const std::string row = xpm[1 + colours + y];
    for (int x = 0; x < width; ++x) {
      const auto entry = palette.find(row.substr(size_t(x * perPixel), size_t(perPixel)));
      if (entry == palette.end() || entry->second.second) {
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1 of its row. A key that
        // the palette lacks counts as transparent too, and the colour pixel stays 0, alpha
        // included.
        mask[size_t(y) * maskStride + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        continue;
      }
      const COLORREF c = entry->second.first;
      pixels[size_t(y) * size_t(width) + size_t(x)] =
          0xFF000000u | uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
    }
  }
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes the rows top-down, the order in which pixels was filled. Rows of
  // 32-bit pixels need no padding, so one copy fills the whole section.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HDC screen = GetDC(nullptr);
  const HBITMAP colour = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (colour == nullptr) return nullptr;
  std::memcpy(bits, pixels.data(), pixels.size() * 4);
  const HBITMAP monochrome = CreateBitmap(width, height, 1, 1, mask.data());
  ICONINFO parts = {};
  parts.fIcon = TRUE;
  parts.hbmColor = colour;
  parts.hbmMask = monochrome;
  const HICON handle = CreateIconIndirect(&parts);
  // CreateIconIndirect copies both bitmaps, so they are deleted here whether it succeeded or not.
  DeleteObject(colour);
  DeleteObject(monochrome);
  icons.emplace(xpm, handle);
  return handle;
}
