/*
 * Stores and looks up a product's named texts, putting a text through the same UTF-16 round trip
 * before it is written and after it is read. Writes go to the user's file alone. Reads try that
 * file, then the machine files in the order the platform lists them, and pass what they find
 * there, or the default, on to setString. No value is cached, so every valid lookup goes back to
 * the store.
 */
#include "core/ProductSettings.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/TextConversion.h"
#include "platform/SettingsStore.h"

namespace Core {
namespace {

constexpr size_t kMaxNameBytes = 255;

// What a stored text reads back as: absent when it is longer than a value
// may be; otherwise the text as the UTF-16 store would give it back
// (ill-formed bytes become U+FFFD).
bool Normalise(const std::string& raw, std::string& text) {
  const size_t units = Utf8ToWideLength(raw.c_str());
  if (units > ProductSettings::kMaxValueUnits) return false;
  std::vector<char16_t> wide(units + 1);
  // One UTF-16 unit becomes at most three UTF-8 bytes, and a surrogate pair four bytes for two
  // units, so this holds the text and its terminator.
  std::vector<char> utf8(3 * units + 1);
  Utf8ToWide(raw.c_str(), OutWide{wide.data(), wide.size()});
  WideToUtf8(wide.data(), OutText{utf8.data(), utf8.size()});
  text = utf8.data();
  return true;
}

bool ReadFrom(const std::string& file, const char* name, std::string& text) {
  std::string raw;
  return Platform::ReadSettingsValue(file, name, raw) && Normalise(raw, text);
}

bool ValidName(const char* name) { return name && *name && std::strlen(name) <= kMaxNameBytes; }

}  // namespace

ProductSettings::ProductSettings(const char* maker, const char* product) {
  std::snprintf(keyPath_, sizeof(keyPath_), "Software\\%s\\%s\\", maker ? maker : "", product ? product : "");
}

bool ProductSettings::setString(const char* name, const char* value) {
  if (!ValidName(name) || !value || !*value) return false;
  std::string readBack;
  if (!Normalise(value, readBack) || readBack != value) return false;
  return Platform::WriteSettingsValue(Platform::UserSettingsFile(keyPath_), name, value);
}

bool ProductSettings::getString(const char* name, OutText out, const char* defaultText) {
  CopyTextOut(out, defaultText ? defaultText : "");
  if (!ValidName(name)) return false;

  std::string text;
  if (ReadFrom(Platform::UserSettingsFile(keyPath_), name, text)) {
    CopyTextOut(out, text);
    return true;
  }
  for (const std::string& file : Platform::MachineSettingsFiles(keyPath_)) {
    if (ReadFrom(file, name, text)) {
      CopyTextOut(out, text);
      // The copy's result is ignored: if it fails, the caller still gets the value.
      if (!text.empty()) setString(name, text.c_str());
      return true;
    }
  }
  if (defaultText && *defaultText) setString(name, defaultText);
  return false;
}

}  // namespace Core
