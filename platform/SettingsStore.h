#pragma once
// Settings files in the XDG base directories, in place of a registry.
//
// A key path such as "Software\Maker\Product\" names one file: its segments
// (separated by '\'; a leading "Software" dropped) become folders, the last
// one the file name with ".conf":
//   per user:     $XDG_CONFIG_HOME/Maker/Product.conf   (default ~/.config)
//   machine-wide: <each dir of $XDG_CONFIG_DIRS>/Maker/Product.conf
//                 (default /etc/xdg; the first file that holds a name wins)
//
// File format: UTF-8 lines "name=value"; in names and values '\', '=', '#',
// line feed and carriage return are written as \\, \=, \#, \n and \r, so
// that no text can end its line or start another entry. Lines that do not
// parse are skipped.
//
// Several host processes share the per-user file. A write takes an exclusive
// lock on "<file>.lock", reads the current file, changes one entry, writes a
// temporary file in the same folder, flushes it to disk and renames it over
// the file, so a reader sees either the old or the new file, whole.
// Files larger than 1 MiB are not read (and not rewritten).

#include <string>
#include <vector>

namespace Platform {

// Empty when no home folder is known.
std::string UserSettingsFile(const char* keyPath);
std::vector<std::string> MachineSettingsFiles(const char* keyPath);

bool ReadSettingsValue(const std::string& file, const char* name, std::string& value);
bool WriteSettingsValue(const std::string& file, const char* name, const std::string& value);

// The folder of the per-user configuration ($XDG_CONFIG_HOME or ~/.config),
// and the home folder; empty when unknown.
std::string ConfigHome();
std::string HomeFolder();

}  // namespace Platform
