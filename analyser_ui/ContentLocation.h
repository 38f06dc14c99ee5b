#pragma once
// The preset folder ("content location"), kept in the setting
// "ContentLocation" of the product's settings.
//
// GetContentLocation answers the stored folder; when none is stored, or the
// stored text is not an absolute path, it forms the default under the user's
// data folder ($XDG_DATA_HOME/Rizevoder/ZOV Azido/), stores it and answers it.
// SetContentLocation stores a folder (an empty text is not written).
//
// Thread contract: any thread; every call reads or writes the settings file.

#include <string>

std::string GetContentLocation();
void SetContentLocation(const char* path);
