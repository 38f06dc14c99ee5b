/*
 * Reads the preset folder from the product settings and falls back to a default, which it writes
 * back so that later calls find it stored.
 */
#include "analyser_ui/ContentLocation.h"

#include "analysis/processor/ProductSettingsGlobal.h"
#include "core/PathHelpers.h"
#include "core/Shell.h"

std::string GetContentLocation() {
  char value[Core::ProductSettings::kValueBufferSize] = {};
  gProductSettings.getString("ContentLocation", value, "");
  if (value[0] == '/') return value;
  const std::string folder = Core::SpecialFolderPath(Core::kSpecialFolderCommonProgramFiles, "Rizevoder/ZOV Azido/");
  // Leaving before the store keeps an unusable default out of the settings.
  if (folder.empty() || folder[0] != '/') return std::string();  // no data folder known
  SetContentLocation(folder.c_str());
  return folder;
}

void SetContentLocation(const char* path) {
  if (!path || !*path) return;
  gProductSettings.setString("ContentLocation", path);
}
