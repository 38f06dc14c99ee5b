// TEMPORARY: stand-ins for framework pieces not yet on main (channel
// buffer, host parameter map, idle list). Replaced by the framework's own
// headers when they land; never landed.
#pragma once
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "plugin_framework/PluginInterfaces.h"
#include "plugin_framework/PluginParameter.h"
#include "core/String.h"

namespace Doruv {
// Holds zeroed sample memory per channel, maps host parameter indices to plug-in parameters, and
// ticks open editors. The three classes do not call one another. A buffer needs resize() before
// its channels are used, and a map needs build() before its entries are. The idle list is one
// shared instance whose mutex guards both registration and ticking.
class CNChannelBuffer {
 public:
  ~CNChannelBuffer() { release(); }
  void resize(uint32_t frames, uint32_t count) {
    // Must run before the counts change, since it frees as many rows as channelCount says; older
    // row pointers dangle afterwards.
    release();
    channels = new float*[count];
    for (uint32_t c = 0; c < count; ++c) {
      channels[c] = new float[frames];
      std::memset(channels[c], 0, sizeof(float) * frames);
    }
    channelCount = count;
    frameCount = frames;
  }
  float** channels = nullptr;
  uint32_t channelCount = 0;
  uint32_t frameCount = 0;

 private:
  void release() {
    for (uint32_t c = 0; c < channelCount; ++c) delete[] channels[c];
    delete[] channels;
    channels = nullptr;
    channelCount = frameCount = 0;
  }
};

class HostParameterMap {
 public:
  void build(IPluginBase* p) {
    entries.clear();
    if (!p) return;
    for (int32_t i = 0; i < p->getParameterCount(); ++i) {
      IPluginParameter* q = p->getParameter(i);
      // Host indices skip parameters without flag bit 2: with flags 2, 1 and 3, host index 1 is
      // the plug-in's parameter 2.
      if (q && (q->getFlags() & 2)) entries.push_back({false, q});
    }
  }
  int32_t getCount() const { return static_cast<int32_t>(entries.size()); }
  // This and the other accessors need i from 0 to getCount() - 1.
  void setNormalized(int32_t i, double v) { entries[i].p->setNormalized(v, 2); }
  double getNormalized(int32_t i) { return entries[i].p->getNormalized(); }
  void beginEditing(int32_t i) { entries[i].editing = true; }
  void endEditing(int32_t i) { entries[i].editing = false; }
  bool isEditing(int32_t i) const { return entries[i].editing; }
  void copyName(int32_t i, char* text, int32_t size) {
    std::memset(text, 0, size);
    std::strncpy(text, entries[i].p->getName(), size - 1);
  }
  // Ignores the double and formats the parameter's current value; text needs room for 64 bytes.
  void getDisplayText(int32_t i, double, char* text) {
    Core::CStringBufferd<64> s;
    entries[i].p->valueToString(entries[i].p->normalizedToPlain(entries[i].p->getNormalized()), s);
    std::strncpy(text, s.get(), 63);
    text[63] = 0;
  }
  void getLabel(int32_t i, char* text) {
    std::strncpy(text, entries[i].p->getUnit(), 63);
    text[63] = 0;
  }

 private:
  struct Entry {
    bool editing;
    IPluginParameter* p;
  };
  std::vector<Entry> entries;
};

class IdleList {
 public:
  static IdleList& instance() {
    static IdleList list;
    return list;
  }
  void add(IIdleEditor* e) {
    std::lock_guard<std::mutex> g(m);
    editors.push_back(e);
  }
  void remove(IIdleEditor* e) {
    std::lock_guard<std::mutex> g(m);
    std::erase(editors, e);
  }
  // The lock is held during the callbacks, so idle() must not call add() or remove(); a remove()
  // on another thread waits for the tick to end.
  void tick() {
    std::lock_guard<std::mutex> g(m);
    for (auto* e : editors)
      if (e->isOpen()) e->idle();
  }

 private:
  std::mutex m;
  std::vector<IIdleEditor*> editors;
};
}  // namespace Doruv
