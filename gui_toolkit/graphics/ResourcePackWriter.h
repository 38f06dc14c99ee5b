#pragma once
// Builds a "RESOURCE2" pack image (the layout of ResourceFormat.h) from named
// items. Used by the build-time pack tool and by tests; the program itself
// never writes packs.
#include <cstdint>
#include <string>
#include <vector>

namespace ResourcePackWriter {

enum class Storage { kAuto, kStored, kCompressed };

struct Item {
  std::string name;
  std::vector<uint8_t> bytes;
  // kAuto compresses when the zlib stream is smaller than the item.
  Storage storage = Storage::kAuto;
};

// The whole pack, deterministic for the same items. Fails (false, message in
// error) on an empty or over-long name, a duplicate name (ignoring ASCII case)
// or an item too large for the format.
bool Build(const std::vector<Item>& items, std::vector<uint8_t>& pack, std::string& error);

}  // namespace ResourcePackWriter
