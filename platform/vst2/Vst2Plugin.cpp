/*
 * Loads a VST 2 plug-in from a shared library or takes a linked entry function, then drives it
 * through its effect record and answers its calls to the host. Both ways in end in create, which
 * runs the entry point and ties the returned record to this object through resvd1. From then on
 * requests go out through the record's function pointers, and the plug-in's calls come back
 * through the static hostCallback, which finds the instance and passes them to answer.
 * Notifications gather in a locked list until takeEvents collects them.
 */
#include "platform/vst2/Vst2Plugin.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace Vst2Host {

namespace {
// The instance whose entry point is running: the plug-in may call the host
// before it has handed out its effect record (and so before resvd1 holds
// our pointer).
thread_local Vst2Plugin* tLoading = nullptr;

// Must not be zero: text looks for the first zero byte, so the fill may not pass for a terminator.
constexpr char kFill = '\x7f';
constexpr size_t kHostTextBytes = 256;
}  // namespace

std::unique_ptr<Vst2Plugin> Vst2Plugin::load(const std::string& path, std::string& error,
                                             const Vst2HostAnswers& answers, const char* entryName) {
  // Owned from the start, so each early return below runs the destructor, which unloads whatever
  // was opened.
  std::unique_ptr<Vst2Plugin> plugin(new Vst2Plugin());
  // Set before create, because the entry point may already ask the host for its version.
  plugin->answers_ = answers;
  // Ardour's flags; DEEPBIND is not used so sanitizer builds keep working.
  plugin->module_ = dlopen(path.c_str(), RTLD_LOCAL | RTLD_LAZY);
  if (!plugin->module_) {
    const char* why = dlerror();
    error = why ? why : "dlopen failed";
    return nullptr;
  }
  void* entry = nullptr;
  // A name given by the caller is looked up alone, without falling back to the usual two.
  if (entryName) {
    entry = dlsym(plugin->module_, entryName);
  } else {
    entry = dlsym(plugin->module_, "VSTPluginMain");
    if (!entry) entry = dlsym(plugin->module_, "main");
  }
  if (!entry) {
    error = "no VST 2 entry point";
    return nullptr;
  }
  if (!plugin->create(reinterpret_cast<Vst2::EntryProc>(entry), error)) return nullptr;
  return plugin;
}

std::unique_ptr<Vst2Plugin> Vst2Plugin::attach(Vst2::EntryProc entry, std::string& error,
                                               const Vst2HostAnswers& answers) {
  std::unique_ptr<Vst2Plugin> plugin(new Vst2Plugin());
  plugin->answers_ = answers;
  if (!plugin->create(entry, error)) return nullptr;
  return plugin;
}

bool Vst2Plugin::create(Vst2::EntryProc entry, std::string& error) {
  tLoading = this;
  Vst2::AEffect* effect = entry(&Vst2Plugin::hostCallback);
  tLoading = nullptr;
  if (!effect) {
    error = "entry point returned no effect";
    return false;
  }
  if (effect->magic != Vst2::kEffectMagic) {
    error = "bad effect magic";
    return false;
  }
  // Written only once the magic matches. With effect_ still null after a failure, the destructor
  // sends no effClose.
  effect->resvd1 = reinterpret_cast<intptr_t>(this);
  effect_ = effect;
  return true;
}

Vst2Plugin::~Vst2Plugin() {
  // effClose comes before dlclose because the dispatcher's code lives in the module. An attached
  // plug-in has no module to unload.
  if (effect_) effect_->dispatcher(effect_, Vst2::effClose, 0, 0, nullptr, 0.0f);
  if (module_) dlclose(module_);
}

intptr_t Vst2Plugin::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

std::string Vst2Plugin::text(int32_t opcode, int32_t index, size_t limit, bool* overrun) {
  char buffer[kHostTextBytes];
  std::memset(buffer, kFill, sizeof buffer);
  dispatch(opcode, index, 0, buffer);
  const void* end = std::memchr(buffer, 0, sizeof buffer);
  size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - buffer) : sizeof buffer;
  // The terminator counts: with limit 8, seven characters fit (7 + 1 = 8) and eight overrun. If
  // the plug-in writes nothing, no zero is found, so overrun is true and the result is 256 fill
  // characters.
  if (overrun) *overrun = !end || length + 1 > limit;
  return std::string(buffer, length < sizeof buffer ? length : sizeof buffer);
}

void Vst2Plugin::open(float sampleRate, int32_t blockSize) {
  dispatch(Vst2::effOpen);
  dispatch(Vst2::effSetSampleRate, 0, 0, nullptr, sampleRate);
  dispatch(Vst2::effSetBlockSize, 0, blockSize);
}

void Vst2Plugin::resume() {
  dispatch(Vst2::effMainsChanged, 0, 1);
  dispatch(Vst2::effStartProcess);
}

void Vst2Plugin::suspend() {
  dispatch(Vst2::effStopProcess);
  dispatch(Vst2::effMainsChanged, 0, 0);
}

void Vst2Plugin::processReplacing(float** inputs, float** outputs, int32_t frames) {
  effect_->processReplacing(effect_, inputs, outputs, frames);
}

std::vector<uint8_t> Vst2Plugin::getChunk() {
  void* data = nullptr;
  intptr_t size = dispatch(Vst2::effGetChunk, 0, 0, &data);
  // The plug-in stores the address of its own data here; the bytes are copied so the result does
  // not depend on how long that data lives.
  if (size <= 0 || !data) return {};
  auto* bytes = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(bytes, bytes + size);
}

intptr_t Vst2Plugin::setChunk(const void* data, intptr_t size) {
  return dispatch(Vst2::effSetChunk, 0, size, const_cast<void*>(data));
}

std::vector<Vst2HostEvent> Vst2Plugin::takeEvents() {
  std::lock_guard<std::mutex> guard(eventsLock_);
  std::vector<Vst2HostEvent> out;
  // Swapping empties the list under the lock, so each event is handed out once.
  out.swap(events_);
  return out;
}

intptr_t Vst2Plugin::hostCallback(Vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt) {
  Vst2Plugin* self = nullptr;
  // resvd1 is still unset while the entry point runs, so tLoading steps in, on the loading thread
  // only. With neither, just the version request gets a non-zero answer.
  if (effect && effect->resvd1) self = reinterpret_cast<Vst2Plugin*>(effect->resvd1);
  if (!self) self = tLoading;
  if (!self) return opcode == Vst2::audioMasterVersion ? Vst2::kVstVersion : 0;
  return self->answer(opcode, index, value, ptr, opt);
}

intptr_t Vst2Plugin::answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  auto copyOut = [ptr](const std::string& text) -> intptr_t {
    if (!ptr) return 0;
    // Hosts hand the plug-in's 64-byte buffer; write 63 bytes at most, and
    // never half a UTF-8 sequence.
    size_t n = std::min<size_t>(text.size(), 63);
    // text[n] is the first byte left out; while it is a continuation byte, the cut moves back.
    // With 62 ASCII bytes and a two-byte character, n goes from 63 to 62 and the whole character
    // is dropped.
    if (n < text.size())
      while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(ptr, text.data(), n);
    static_cast<char*>(ptr)[n] = 0;
    return 1;
  };
  switch (opcode) {
    case Vst2::audioMasterVersion: return answers_.version;
    case Vst2::audioMasterCurrentId: return answers_.currentId;
    case Vst2::audioMasterGetTime:
      if (!answers_.giveTime) return 0;
      // The plug-in gets a pointer to this member, which outlives the call; the next time request
      // overwrites it.
      timeAnswer_ = answers_.time;
      return reinterpret_cast<intptr_t>(&timeAnswer_);
    case Vst2::audioMasterGetVendorString: return copyOut(answers_.vendor);
    case Vst2::audioMasterGetProductString: return copyOut(answers_.product);
    case Vst2::audioMasterGetVendorVersion: return answers_.vendorVersion;
    case Vst2::audioMasterCanDo: {
      if (!ptr) return 0;
      auto it = answers_.canDo.find(static_cast<const char*>(ptr));
      return it == answers_.canDo.end() ? 0 : it->second;
    }
    case Vst2::audioMasterGetCurrentProcessLevel: return answers_.processLevel;
    case Vst2::audioMasterGetSampleRate: return 44100;
    case Vst2::audioMasterGetBlockSize: return 1024;
    case Vst2::audioMasterAutomate:
    case Vst2::audioMasterBeginEdit:
    case Vst2::audioMasterEndEdit:
    case Vst2::audioMasterSizeWindow:
    case Vst2::audioMasterIOChanged:
    case Vst2::audioMasterUpdateDisplay:
    case Vst2::audioMasterIdle: {
      // These calls may arrive on any thread. They are only recorded, without ptr, and nothing is
      // resized or redrawn.
      std::lock_guard<std::mutex> guard(eventsLock_);
      events_.push_back({opcode, index, value, opt});
      return opcode == Vst2::audioMasterSizeWindow ? 1 : 0;
    }
    default: return 0;
  }
}

}  // namespace Vst2Host
