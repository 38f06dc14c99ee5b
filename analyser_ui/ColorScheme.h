#pragma once
// The analyser's look shared by every page: its colour constants, the colour
// scheme (the background image and 16 display colours) with its default and
// the scheme table, and the process-wide cache of images from the image pack.
//
// The editor keeps its own copy of the scheme and every display points at
// that copy, so one change of the copy re-colours all displays. Cached
// bitmaps are shared by every editor of the process and only borrowed by
// views and schemes; the cache alone deletes them (at unload).
//
// Threads: GetBitmap and ClearBitmapCache hold one process-wide lock for the
// whole lookup, load and append (the image pack is opened and closed inside
// it); reading a cached bitmap needs no lock.

#include <cstdint>

#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/graphics/Geometry.h"

inline constexpr ColorRGBA kColorAmber{250, 200, 60, 225};
inline constexpr ColorRGBA kColorAmberDark{125, 100, 30, 225};
inline constexpr ColorRGBA kColorNavy{34, 37, 59, 255};
inline constexpr ColorRGBA kColorSlate20{161, 163, 193, 20};
inline constexpr ColorRGBA kColorSlate60{161, 163, 193, 60};
inline constexpr ColorRGBA kColorSlate120{161, 163, 193, 120};
inline constexpr ColorRGBA kColorSlate130{161, 163, 193, 130};
inline constexpr ColorRGBA kColorSlate200{161, 163, 193, 200};
inline constexpr ColorRGBA kColorLevelGreen{181, 230, 29, 185};
inline constexpr ColorRGBA kColorLevelOrange{255, 164, 27, 185};
inline constexpr ColorRGBA kColorLevelRed{237, 28, 36, 185};

// Indexes of the scheme's colours by what reads them.
enum SchemeColor : int {
  kSchemeReadout = 0,     // mouse readouts
  kSchemeGrid = 1,        // scope and spectrum grids and labels
  kSchemeGroupTitle = 2,  // group label titles (drawn at alpha 85)
  kSchemeSystemText = 3,
  kSchemeDisplay = 4,
  kSchemeSystemDim = 5,
  kSchemeDisplayDim = 6,
  kSchemeDisplayFaint = 7,
  kSchemeUnused = 8,
  kSchemeScopeLayer5 = 9,
  kSchemeTransients = 10,
  kSchemeEss = 11,
  kSchemeLevelLow = 12,   // below 0 dB
  kSchemeLevelMid = 13,   // 0 to +4 dB of the K scales
  kSchemeLevelHigh = 14,  // above 0 dB (Peak, Histogram) or +4 dB (K scales)
  kSchemeFrame = 15,      // every display's outline and title
};

struct ColorScheme {
  Gui::CBitmap* background = nullptr;  // borrowed from the bitmap cache; null when absent
  ColorRGBA colors[16];
};

// The default scheme (built on first use: its background is "Background.png").
const ColorScheme& DefaultColorScheme();
// The table the "GlobalColorScheme" parameter indexes (one entry).
inline constexpr int kColorSchemeCount = 1;
const ColorScheme& ColorSchemeAt(int index);

// The image of that name from the image pack, cached for the life of the
// process; null when the pack has none (nothing is cached then). Names are
// compared case-sensitively by their first 127 characters.
Gui::CBitmap* GetBitmap(const char* name);
void ClearBitmapCache();
// Number of cached images (for tests).
int BitmapCacheSize();
