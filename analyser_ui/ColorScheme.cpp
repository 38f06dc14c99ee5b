/*
 * Loads images by name from the image pack into one process-wide list and builds the single colour
 * scheme on top of it. GetBitmap answers from the list when it can and otherwise opens the pack,
 * loads, closes and appends, all under one lock. DefaultColorScheme takes its background through
 * the same path, and ColorSchemeAt leads back to it.
 */
#include "analyser_ui/ColorScheme.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "gui_toolkit/graphics/ResourceArchive.h"

namespace {

struct BitmapCacheEntry {
  std::unique_ptr<Gui::CBitmap> bitmap;
  char name[128];
};

// Held for the whole lookup, load and append; re-entrant so that a bitmap
// loaded while the default scheme is built can come back here.
std::recursive_mutex& CacheLock() {
  static std::recursive_mutex lock;
  return lock;
}

// The list may move its entries when it grows, but each bitmap stays where it was allocated, so
// pointers already handed out remain valid.
std::vector<BitmapCacheEntry>& Cache() {
  static std::vector<BitmapCacheEntry> cache;
  return cache;
}

}  // namespace

Gui::CBitmap* GetBitmap(const char* name) {
  if (!name) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(CacheLock());
  for (BitmapCacheEntry& entry : Cache())
    if (std::strncmp(entry.name, name, 127) == 0) return entry.bitmap.get();
  const ResourcePackData pack = ImagePack();
  ResourceArchive::open(pack.data, pack.length);
  std::unique_ptr<Gui::CBitmap> bitmap;
  // The bitmap is made from its name while the pack is open, so this has to stay between open and
  // close.
  if (ResourceArchive::contains(name)) bitmap = std::make_unique<Gui::CBitmap>(name, false);
  ResourceArchive::close();
  if (!bitmap) return nullptr;
  BitmapCacheEntry entry;
  std::memset(entry.name, 0, sizeof(entry.name));
  // At most 127 characters are copied into the zeroed 128, so the stored name always ends in a
  // zero.
  std::strncpy(entry.name, name, 127);
  entry.bitmap = std::move(bitmap);
  Cache().push_back(std::move(entry));
  return Cache().back().bitmap.get();
}

// Deletes the bitmaps themselves, so no view or scheme may use a pointer from GetBitmap
// afterwards.
void ClearBitmapCache() {
  std::lock_guard<std::recursive_mutex> guard(CacheLock());
  Cache().clear();
}

int BitmapCacheSize() {
  std::lock_guard<std::recursive_mutex> guard(CacheLock());
  return int(Cache().size());
}

const ColorScheme& DefaultColorScheme() {
  static const ColorScheme scheme = [] {
    ColorScheme s;
    s.background = GetBitmap("Background.png");
    // The position is the meaning: each colour stands at its SchemeColor index, for example
    // kColorLevelGreen at 10 for kSchemeTransients.
    const ColorRGBA colors[16] = {kColorAmber,      kColorAmberDark,   {255, 255, 255, 255}, kColorSlate200,
                                  kColorSlate200,   kColorSlate130,    kColorSlate120,       kColorSlate60,
                                  kColorSlate20,    kColorLevelRed,    kColorLevelGreen,     kColorLevelOrange,
                                  kColorLevelGreen, kColorLevelOrange, kColorLevelRed,       kColorSlate200};
    std::memcpy(s.colors, colors, sizeof(colors));
    return s;
  }();
  return scheme;
}

// The index is ignored, so a number outside the table also gets the default.
const ColorScheme& ColorSchemeAt(int) { return DefaultColorScheme(); }
