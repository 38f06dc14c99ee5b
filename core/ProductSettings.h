#pragma once
// A product's few persistent settings: text values under one key per maker
// and product ("Software\<maker>\<product>\"). The per-user store is the
// place of record; a machine-wide store only supplies values an installation
// put there, which are copied to the user's store on first read. The stores
// are files in the XDG configuration folders (platform/SettingsStore.h),
// shared safely by several host processes.
//
// Values are UTF-8 text of at most kMaxValueUnits UTF-16 units: room for any
// path the system accepts (the preset folder is one). setString refuses
// what could not be read back whole (empty, too long, or not valid UTF-8),
// so every value it accepts reads back byte for byte.
//
// Thread contract: no state but the key path; any thread may call at any
// time (the store serialises writers). Not for the audio thread: calls do
// file input and output.

#include "core/OutBuffer.h"

namespace Core {

class ProductSettings {
 public:
  static constexpr unsigned kMaxValueUnits = 4095;  // PATH_MAX - 1
  // Room an out buffer needs for any stored value: 4096 units of at most 3
  // bytes, and the terminator.
  static constexpr unsigned kValueBufferSize = (kMaxValueUnits + 1) * 3 + 1;

  ProductSettings(const char* maker, const char* product);
  ~ProductSettings() = default;

  bool setString(const char* name, const char* value);
  // out receives the default (empty without one), then the stored value:
  // the user's, else the machine's (a non-empty one is copied to the user's
  // store). With neither, a non-empty default is written to the user's
  // store. True when a store held the value. The text is cut to out's
  // capacity at a character boundary.
  bool getString(const char* name, OutText out, const char* defaultText);

  const char* keyPath() const { return keyPath_; }

 private:
  char keyPath_[256];
};

}  // namespace Core
