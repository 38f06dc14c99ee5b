/*
 * Provides a plug-in for tests: it passes audio through, keeps a few parameters and logs calls it
 * receives as text lines in a Recorder shared with its editor. The configuration comes from
 * environment variables on first use or from Configure, and the two entry points at the end take a
 * copy of it to describe the plug-in and to create instances. MIDI records collected by
 * processMidiEvents wait until the next process, which publishes them with the block's data as a
 * snapshot for lastProcess. Parameter changes arrive through parameterChanged and go on to the log
 * and an open editor.
 */
#include "plugin_framework/stub/StubPlugin.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>

#include "core/String.h"
#include "plugin_framework/IdleList.h"

namespace ZovStub {

namespace {

std::mutex gConfigMutex;
std::unique_ptr<Config> gConfig;  // null: not read from the environment yet

std::mutex gInstancesMutex;
std::vector<StubPlugin*> gInstances;

// Names parsed from configuration text, kept for the library's life because
// descriptions point at them.
std::mutex gNamesMutex;
// A deque never moves its elements when one is appended, so the pointers handed out by KeepName
// stay valid; a vector would relocate the strings as it grows.
std::deque<std::string> gNames;

const char* KeepName(const std::string& name) {
  std::lock_guard<std::mutex> lock(gNamesMutex);
  for (const std::string& kept : gNames)
    if (kept == name) return kept.c_str();
  gNames.push_back(name);
  return gNames.back().c_str();
}

// An unset variable leaves the Config default. The result of ParseDescriptions is not needed:
// refused text leaves the list empty, for which GetPluginDescription supplies the default entry.
std::unique_ptr<Config> ConfigFromEnvironment() {
  auto config = std::make_unique<Config>();
  config->descriptions.clear();
  if (const char* text = std::getenv("ZOV_STUB_DESCRIPTIONS")) ParseDescriptions(text, config->descriptions);
  if (const char* withParameters = std::getenv("ZOV_STUB_PARAMETERS"))
    config->withParameters = std::strcmp(withParameters, "1") == 0;
  if (const char* bypass = std::getenv("ZOV_STUB_BYPASS")) config->bypassParameter = std::strcmp(bypass, "1") == 0;
  if (const char* noEditor = std::getenv("ZOV_STUB_NO_EDITOR")) config->withEditor = std::strcmp(noEditor, "1") != 0;
  if (const char* log = std::getenv("ZOV_STUB_LOG")) config->logPath = log;
  return config;
}

// Copy of the configuration in force.
Config CurrentConfig() {
  std::lock_guard<std::mutex> lock(gConfigMutex);
  if (!gConfig) gConfig = ConfigFromEnvironment();
  Config copy;
  copy.descriptions.assign(gConfig->descriptions);
  copy.withParameters = gConfig->withParameters;
  copy.bypassParameter = gConfig->bypassParameter;
  copy.withEditor = gConfig->withEditor;
  copy.logPath = gConfig->logPath;
  return copy;
}

// Accepts decimal digits only. Ten digits at most keep the sum below 10^10, far inside 64 bits,
// before it is held against the limit; out is written only on success.
bool ParseUnsigned(const std::string& field, uint32_t limit, uint32_t& out) {
  if (field.empty() || field.size() > 10) return false;
  uint64_t value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > limit) return false;
  out = static_cast<uint32_t>(value);
  return true;
}

// Empty parts are kept: "a,,b" gives three parts and an empty text gives one empty part, so the
// result has at least one element.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (true) {
    const std::string::size_type end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

std::string Hex(const void* pointer) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", pointer);
  return text;
}

}  // namespace

PluginDescription DefaultDescription() {
  PluginDescription d;
  d.code = kDefaultCode;
  d.name = "ZOV Stub";
  d.suite = "ZOV Test";
  d.vendor = "Rizevoder";
  d.inputPairs = 1;
  d.outputPairs = 1;
  d.programCount = 1;
  d.versionText = "0.1.0";
  d.type = kPluginTypeEffect;
  d.sideChain = false;
  d.versionNumber = 0x100;
  d.midiChannels = 1;
  return d;
}

// Items are separated by ';' and their fields by ',': code, name, input pairs, output pairs, type,
// side chain, MIDI channels, programs. Left-out trailing fields keep the default, so
// "Abcd,Test,0,2" has no input pair, two output pairs and one program. One bad item refuses the
// whole text, and list changes only at the end.
bool ParseDescriptions(const char* text, PluginDescriptionList& list) {
  if (!text) return false;
  PluginDescriptionList parsed;
  for (const std::string& item : Split(text, ';')) {
    if (item.empty()) continue;
    const std::vector<std::string> f = Split(item, ',');
    if (f.size() > 8 || f[0].size() != 4) return false;
    PluginDescription d = DefaultDescription();
    const char code[5] = {f[0][0], f[0][1], f[0][2], f[0][3], 0};
    d.code = MakeFourCharCode(code);
    if (f.size() > 1) {
      if (f[1].empty() || f[1].size() > 127) return false;
      // The description stores a bare pointer, and f ends with this iteration; the kept copy
      // outlives it.
      d.name = KeepName(f[1]);
    }
    uint32_t value = 0;
    if (f.size() > 2) {
      if (!ParseUnsigned(f[2], 8, value)) return false;
      d.inputPairs = value;
    }
    if (f.size() > 3) {
      if (!ParseUnsigned(f[3], 8, value)) return false;
      d.outputPairs = value;
    }
    if (f.size() > 4) {
      if (!ParseUnsigned(f[4], 2000, value)) return false;
      d.type = value;
    }
    if (f.size() > 5) {
      if (!ParseUnsigned(f[5], 1, value)) return false;
      d.sideChain = value != 0;
    }
    if (f.size() > 6) {
      if (!ParseUnsigned(f[6], 16, value)) return false;
      d.midiChannels = value;
    }
    if (f.size() > 7) {
      if (!ParseUnsigned(f[7], 128, value)) return false;
      d.programCount = value;
    }
    parsed.add(d);
  }
  if (parsed.count == 0) return false;
  list.assign(parsed);
  return true;
}

void Configure(const Config& config) {
  auto copy = std::make_unique<Config>();
  copy->descriptions.assign(config.descriptions);
  copy->withParameters = config.withParameters;
  copy->bypassParameter = config.bypassParameter;
  copy->withEditor = config.withEditor;
  copy->logPath = config.logPath;
  std::lock_guard<std::mutex> lock(gConfigMutex);
  gConfig = std::move(copy);
}

void ResetConfiguration() {
  std::lock_guard<std::mutex> lock(gConfigMutex);
  gConfig = ConfigFromEnvironment();
}

// ---------------------------------------------------------------- Recorder

void Recorder::log(const std::string& line) {
  // The lock covers the file write too, so the file receives this recorder's lines in the order of
  // entries_. Opening and closing for each line means it has left the stdio buffer when log
  // returns; if the file cannot be opened, the line is still held in memory.
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back(line);
  if (!logPath_.empty()) {
    if (FILE* file = std::fopen(logPath_.c_str(), "a")) {
      std::fprintf(file, "%s\n", line.c_str());
      std::fclose(file);
    }
  }
}

std::vector<std::string> Recorder::lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_;
}

bool Recorder::contains(const std::string& line) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::find(entries_.begin(), entries_.end(), line) != entries_.end();
}

void Recorder::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
}

void Recorder::setLogPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  logPath_ = path;
}

// -------------------------------------------------------------- StubEditor

StubEditor::StubEditor(Recorder& recorder) : recorder_(recorder) {}

// Like the toolkit's editor base: listed for idling while open.
StubEditor::~StubEditor() { Framework::IdleList::instance().remove(this); }

void StubEditor::open(void* parent) {
  parentWindow_.store(parent);
  recorder_.log("editor.open " + Hex(parent));
  Framework::IdleList::instance().add(this);
}

void StubEditor::close() {
  Framework::IdleList::instance().remove(this);
  parentWindow_.store(nullptr);
  recorder_.log("editor.close");
}

bool StubEditor::setParentWindowType(int32_t type) {
  recorder_.log("editor.setParentWindowType " + std::to_string(type));
  return true;
}

bool StubEditor::getSize(int32_t& width, int32_t& height) {
  width = kEditorWidth;
  height = kEditorHeight;
  return true;
}

void StubEditor::setHostSize(int32_t width, int32_t height) {
  recorder_.log("editor.setHostSize " + std::to_string(width) + " " + std::to_string(height));
}

// The stored parent doubles as the open flag; the input handlers return it as their answer but log
// the call either way.
bool StubEditor::isOpen() { return parentWindow_.load() != nullptr; }

bool StubEditor::notifyViews(const char* message) {
  recorder_.log(std::string("editor.notifyViews ") + (message ? message : "(null)"));
  return isOpen();
}

void StubEditor::parameterChanged(Framework::IPluginParameter* parameter, void*) {
  recorder_.log("editor.parameterChanged " + Hex(parameter));
}

bool StubEditor::onWheel(float distance) {
  char text[64];
  std::snprintf(text, sizeof text, "editor.wheel %g", static_cast<double>(distance));
  recorder_.log(text);
  return isOpen();
}

bool StubEditor::onKeyDown(const HostKeyRecord& key) {
  recorder_.log("editor.keyDown " + std::to_string(key.character) + " " + std::to_string(key.virtualKey) + " " +
                std::to_string(key.modifiers));
  return isOpen();
}

bool StubEditor::onKeyUp(const HostKeyRecord& key) {
  recorder_.log("editor.keyUp " + std::to_string(key.character) + " " + std::to_string(key.virtualKey) + " " +
                std::to_string(key.modifiers));
  return isOpen();
}

void StubEditor::idle() { idles_.fetch_add(1); }

// -------------------------------------------------------------- StubPlugin

namespace {

Framework::ParameterDefinition Definition(const char* key, const char* name, float max, float value, bool visible,
                                          int32_t type, int32_t id) {
  Framework::ParameterDefinition d;
  d.key = key;
  d.name = name;
  d.shortName = name;
  d.min = 0.0f;
  d.max = max;
  d.initialValue = value;
  d.defaultValue = value;
  d.hostVisible = visible;
  d.displayType = type;
  d.id = id;
  return d;
}

}  // namespace

StubPlugin::StubPlugin(Framework::HostServices* host, uint32_t code, const Config& config)
    : pluginCode_(code), chunkState_(config.withParameters) {
  hostCallback = host;
  if (config.withParameters) {
    // Creation order sets the index: the four take 0 to 3, and StubHidden is left out of the
    // host's list. The bypass parameter is defined with id 4 in either case, but its index is 4
    // after these and 0 on its own.
    propertyManager_.createParameter(Definition("StubGain", "Gain", 2.0f, 1.0f, true, Framework::kDisplayDecibel, 0));
    propertyManager_.createParameter(Definition("StubMode", "Mode", 3.0f, 0.0f, true, Framework::kDisplayInteger, 1));
    propertyManager_.createParameter(
        Definition("StubFreeze", "Freeze", 1.0f, 0.0f, true, Framework::kDisplaySwitch, 2));
    propertyManager_.createParameter(
        Definition("StubHidden", "Hidden", 1.0f, 0.5f, false, Framework::kDisplayPercent, 3));
  }
  if (config.bypassParameter)
    propertyManager_.createParameter(Definition("Bypass", "Bypass", 1.0f, 0.0f, true, Framework::kDisplaySwitch, 4));
  // No notification is asked for here, as the log path and the editor are not set up yet.
  for (int i = 0; i < propertyManager_.getParameterCount(); ++i)
    propertyManager_.getParameter(i)->addListener(this, false);
  events_.setLogPath(config.logPath);
  // The editor logs into this object's recorder, so both leave one ordered list; the destructor
  // therefore deletes it in its body, while events_ still exists.
  if (config.withEditor) editorObject_ = new StubEditor(events_);
  char text[32];
  std::snprintf(text, sizeof text, "create %08X", static_cast<unsigned>(code));
  events_.log(text);
  std::lock_guard<std::mutex> lock(gInstancesMutex);
  gInstances.push_back(this);
}

StubPlugin::~StubPlugin() {
  // The manager deletes its parameters only after this body, so the listener is withdrawn while
  // they still exist.
  for (int i = 0; i < propertyManager_.getParameterCount(); ++i) propertyManager_.getParameter(i)->removeListener(this);
  {
    std::lock_guard<std::mutex> lock(gInstancesMutex);
    gInstances.erase(std::remove(gInstances.begin(), gInstances.end(), this), gInstances.end());
  }
  events_.log("destroy");
  delete editorObject_;
}

void StubPlugin::process(Framework::IProcessContext* context) {
  if (!context) return;
  // A negative count becomes 0 before it is converted to size_t below, where it would turn into a
  // huge length.
  const int32_t frames = std::max(context->getFrameCount(), 0);
  float** inputs = context->getInputs();
  float** outputs = context->getOutputs();
  const int32_t inChannels = context->getInputPairCount() * 2;
  const int32_t outChannels = context->getOutputPairCount() * 2;
  if (outputs) {
    for (int32_t k = 0; k < outChannels; ++k) {
      float* out = outputs[k];
      if (!out) continue;
      const float* in = nullptr;
      // An output channel without an input of its own takes the channel of the first pair with the
      // same parity: with one input pair and two output pairs, channels 2 and 3 repeat inputs 0
      // and 1. A missing input buffer gives silence.
      if (inputs && k < inChannels)
        in = inputs[k];
      else if (inputs && inChannels >= 2)
        in = inputs[k % 2];
      if (in) {
        if (in != out) std::memmove(out, in, sizeof(float) * static_cast<size_t>(frames));
      } else {
        std::memset(out, 0, sizeof(float) * static_cast<size_t>(frames));
      }
    }
  }
  float sidePeak = 0.0f;
  if (float** side = context->getSideChainInputs()) {
    for (int c = 0; c < 2; ++c) {
      if (!side[c]) continue;
      for (int32_t i = 0; i < frames; ++i) sidePeak = std::max(sidePeak, std::fabs(side[c][i]));
    }
  }
  // The snapshot is for tests reading after the call; never wait for them.
  if (snapshotMutex_.try_lock()) {
    snapshot_.frameCount = frames;
    snapshot_.inputPairs = context->getInputPairCount();
    snapshot_.outputPairs = context->getOutputPairCount();
    snapshot_.hasSideChain = context->hasSideChain();
    snapshot_.sideChainPeak = sidePeak;
    snapshot_.tempo = context->getTempo();
    snapshot_.playing = context->isPlaying();
    snapshot_.samplePosition = context->getSamplePosition();
    snapshot_.ppqPosition = context->getPpqPosition();
    snapshot_.offline = context->isOffline();
    snapshot_.midiCount = pendingMidiCount_;
    std::copy(pendingMidi_, pendingMidi_ + pendingMidiCount_, snapshot_.midi);
    haveSnapshot_ = true;
    snapshotMutex_.unlock();
  }
  // Cleared even when the snapshot was skipped, so a record is never reported with a later block.
  pendingMidiCount_ = 0;
  processes_.fetch_add(1);
}

// Must run before the process call it belongs to. Several calls add up until then, and records
// past kMidiRecordCapacity are dropped.
void StubPlugin::processMidiEvents(std::vector<MidiEventRecord>* midi) {
  if (!midi) return;
  for (const MidiEventRecord& record : *midi) {
    if (pendingMidiCount_ >= kMidiRecordCapacity) break;
    pendingMidi_[pendingMidiCount_++] = record;
  }
}

// Returns false and leaves out alone until a process call has stored a snapshot. While the copy is
// made, a concurrent process skips its own snapshot, so this can lag behind the newest block.
bool StubPlugin::lastProcess(ProcessSnapshot& out) const {
  std::lock_guard<std::mutex> lock(snapshotMutex_);
  if (!haveSnapshot_) return false;
  out = snapshot_;
  return true;
}

void StubPlugin::onParameterChanged(Framework::IPluginParameter* parameter, double value, uint8_t flags) {
  changes_.fetch_add(1);
  char text[128];
  std::snprintf(text, sizeof text, "onParameterChanged %s %g %u", parameter ? parameter->getKey() : "(null)", value,
                static_cast<unsigned>(flags));
  events_.log(text);
  // The editor is told only while open, and the flag lets a caller change a value without echoing
  // it there.
  if (editorObject_ && editorObject_->isOpen() && !(flags & Framework::kParameterChangeNoEditor))
    editorObject_->parameterChanged(parameter, nullptr);
}

void StubPlugin::parameterChanged(Framework::IPluginParameter* parameter) {
  onParameterChanged(parameter, parameter->getValue(), 0);
}

int32_t StubPlugin::getParameterCount() { return propertyManager_.getParameterCount(); }

Framework::IPluginParameter* StubPlugin::getParameter(int32_t index) { return propertyManager_.getParameter(index); }

void StubPlugin::setSampleRate(double hz) {
  rate_.store(hz);
  char text[64];
  std::snprintf(text, sizeof text, "setSampleRate %g", hz);
  events_.log(text);
}

void StubPlugin::setBlockSize(int32_t frames) {
  block_.store(frames);
  events_.log("setBlockSize " + std::to_string(frames));
}

int32_t StubPlugin::getState(void** data) {
  events_.log("getState");
  // Without the stub parameters the state is an opaque byte block: what setState stored is
  // returned unchanged, and until then a fixed four-byte block. Callers must not write through the
  // pointer, which may lead to constant data.
  if (!chunkState_) {
    static const uint8_t kEmpty[4] = {'Z', 'S', 't', 0};
    if (data) *data = state_.empty() ? const_cast<uint8_t*>(kEmpty) : state_.data();
    return state_.empty() ? 4 : static_cast<int32_t>(state_.size());
  }
  void* chunk = nullptr;
  const int length = propertyManager_.getChunk(&chunk);
  if (length <= 0) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(chunk);
  // Copied because the manager's buffer lasts only until its next getChunk; the pointer given out
  // is valid until state_ is assigned again.
  state_.assign(bytes, bytes + length);
  if (data) *data = state_.data();
  return static_cast<int32_t>(state_.size());
}

void StubPlugin::setState(const void* data, int32_t size) {
  if (!chunkState_) {
    events_.log("setState " + std::to_string(size));
    if (!data || size <= 0) return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    state_.assign(bytes, bytes + size);
    return;
  }
  // As the analyser does: defaults first, so a refused state leaves them.
  propertyManager_.suspendNotifications();
  // The suspension spans the reset and the reading, so listeners do not see the defaults in
  // between. Resuming notifies for each parameter, changed or not, which puts those log lines
  // before the setState line.
  propertyManager_.resetToDefaults();
  const bool accepted = propertyManager_.readChunk(data, size, -1, std::vector<int>(), nullptr);
  propertyManager_.resumeNotifications();
  events_.log("setState " + std::to_string(size) + (accepted ? " accepted" : " refused"));
}

// Recorded only: process does not consult the flag, and the Bypass parameter is not changed.
void StubPlugin::setBypass(bool value) {
  bypass_.store(value);
  events_.log(std::string("setBypass ") + (value ? "1" : "0"));
}

void StubPlugin::reset() { events_.log("reset"); }

Framework::IPluginEditor* StubPlugin::getEditor() { return editorObject_; }

int32_t StubPlugin::getLatency() { return 0; }

bool StubPlugin::getInputName(int32_t, Core::IString&) { return false; }

bool StubPlugin::getOutputName(int32_t pin, Core::IString& name) {
  // Pins of the second and later output pairs get names of their own, so the
  // adapters' naming path is reachable; the first pair falls back.
  if (pin < 2) return false;
  // Pins count single channels from 0, so the second pair has pins 2 and 3, named "Stub Out 2" and
  // "Stub Out 3".
  char text[32];
  std::snprintf(text, sizeof text, "Stub Out %d", static_cast<int>(pin));
  name.set(text);
  return true;
}

std::vector<StubPlugin*> LiveInstances() {
  std::lock_guard<std::mutex> lock(gInstancesMutex);
  return gInstances;
}

// After the newest instance is destroyed, the one created before it that still lives is returned;
// null when none is left.
StubPlugin* LastInstance() {
  std::lock_guard<std::mutex> lock(gInstancesMutex);
  return gInstances.empty() ? nullptr : gInstances.back();
}

}  // namespace ZovStub

PluginDescriptionList GetPluginDescription() {
  const ZovStub::Config config = ZovStub::CurrentConfig();
  PluginDescriptionList list;
  if (config.descriptions.count > 0)
    list.assign(config.descriptions);
  else
    list.add(ZovStub::DefaultDescription());
  return list;
}

// The code is passed on without a look at the descriptions, and each instance takes the
// configuration in force at this moment.
Framework::IPluginBase* CreatePluginInstance(Framework::HostServices* host, uint32_t code) {
  return new ZovStub::StubPlugin(host, code, ZovStub::CurrentConfig());
}
