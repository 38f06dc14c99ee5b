// What one plug-in of the library is, for the host adapters: code, names,
// bus layout, program count, version, kind and MIDI needs.
//
// The plug-in library builds the list (GetPluginDescription); each adapter
// asks for it when the host enumerates or creates plug-ins, copies the
// description it needs and lets the list go.
#pragma once

#include <cstdint>

namespace Framework {
class IPluginBase;
class HostServices;
}  // namespace Framework

// Plug-in types.
inline constexpr uint32_t kPluginTypeEffect = 1000;
inline constexpr uint32_t kPluginTypeMidiEffect = 1001;  // audio effect with a MIDI input
inline constexpr uint32_t kPluginTypeInstrument = 1002;

// Four-character code, first character in the most significant byte.
constexpr uint32_t MakeFourCharCode(const char (&code)[5]) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

// The texts are not owned: they point to constant texts that live as long as
// the library. Copying a description copies the pointers.
struct PluginDescription {
  uint32_t code = 0;
  const char* name = nullptr;
  const char* suite = nullptr;
  const char* vendor = nullptr;
  uint32_t inputPairs = 1;
  uint32_t outputPairs = 1;
  uint32_t programCount = 1;
  const char* versionText = nullptr;
  uint32_t type = kPluginTypeEffect;
  bool sideChain = false;
  uint32_t versionNumber = 0;  // major * 0x10000 + minor * 0x100 + patch
  uint32_t midiChannels = 0;
};

// An owning list of description copies. Grows in steps of 5 slots; slots from
// count to capacity - 1 are null.
class PluginDescriptionList {
 public:
  static constexpr int32_t kGrowth = 5;

  PluginDescriptionList();
  PluginDescriptionList(const PluginDescriptionList& other);
  PluginDescriptionList(PluginDescriptionList&& other) noexcept;
  PluginDescriptionList& operator=(const PluginDescriptionList& other);
  PluginDescriptionList& operator=(PluginDescriptionList&& other) noexcept;
  virtual ~PluginDescriptionList();

  void add(const PluginDescription& description);
  // The description in that slot; null when the index is not below count.
  PluginDescription* get(int32_t index) const;
  void assign(const PluginDescriptionList& other);
  void clear();

  PluginDescription** items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};

// Defined by the plug-in library that is linked into the module (the
// analyser, or the stub plug-in of the adapter tests).
//
// Every call builds a fresh list that the caller owns.
PluginDescriptionList GetPluginDescription();
// Creates the plug-in for the description with that code; host is the
// adapter's host services, kept as IPluginBase::hostCallback. The caller owns
// the result and deletes it through IPluginBase's virtual destructor; it calls
// setSampleRate and setBlockSize before the first process. May throw
// std::bad_alloc.
Framework::IPluginBase* CreatePluginInstance(Framework::HostServices* host, uint32_t code);
