#pragma once
// The analyser behind its VST 3 and VST 2 adapters, driven in one process
// as a host drives them, for the editor's tests: the VST 3 component with a
// component handler that records what the plug-in tells its host and a
// view attached to a window id and ticked by the host's run loop; the
// VST 2 effect record, its editor opened with effEditOpen and idled with
// effEditIdle, the host callback recording. The editor is the real one, in
// a headless frame (no window layer is installed in these tests).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host_adapters/vst2/Vst2Adapter.h"
#include "host_adapters/vst3/Vst3Adapter.h"
#include "platform/vst2/Vst2Plugin.h"
#include "platform/vst3/Vst3HostObjects.h"

extern "C" Vst2::AEffect* VSTPluginMain(Vst2::HostCallback host);

namespace AdapterHosts {

// A window id of a host window (headless here: the frame gets no window).
inline void* const kParentWindow = reinterpret_cast<void*>(uintptr_t{0x3c00001});

class Vst3Instance {
 public:
  Vst3Instance() {
    adapter_ = static_cast<Vst3Adapter*>(static_cast<Vst3::IAudioProcessor*>(Vst3Adapter::create(nullptr)));
    EXPECT_NE(adapter_, nullptr);
    EXPECT_EQ(adapter_->initialize(&app_), Vst3::kResultOk);
    adapter_->setComponentHandler(&handler_);
  }
  ~Vst3Instance() {
    if (view_ != nullptr) closeEditor();
    adapter_->terminate();
    adapter_->release();
  }
  Vst3Instance(const Vst3Instance&) = delete;
  Vst3Instance& operator=(const Vst3Instance&) = delete;

  Vst3Adapter& adapter() { return *adapter_; }
  Framework::IPluginBase& plugin() { return *adapter_->plugin(); }
  Vst3::ComponentHandler& handler() { return handler_; }
  Vst3::PlugFrame& frame() { return frame_; }

  // The processing set-up for a rate and largest block, then activation.
  void start(double rate, int32_t maxBlock) {
    Vst3::ProcessSetup setup{};
    setup.processMode = Vst3::kRealtime;
    setup.symbolicSampleSize = Vst3::kSample32;
    setup.maxSamplesPerBlock = maxBlock;
    setup.sampleRate = rate;
    ASSERT_EQ(adapter_->setupProcessing(&setup), Vst3::kResultOk);
    ASSERT_EQ(adapter_->setActive(1), Vst3::kResultOk);
  }
  void stop() { adapter_->setActive(0); }
  // One block of one stereo bus each way (outputs may be the inputs), with
  // the host's parameter changes for it.
  void process(float** inputs, float** outputs, int32_t frames, Vst3::IParameterChanges* changes = nullptr) {
    Vst3::AudioBusBuffers in{}, out{};
    in.numChannels = 2;
    in.channelBuffers32 = inputs;
    out.numChannels = 2;
    out.channelBuffers32 = outputs;
    Vst3::ProcessData data{};
    data.processMode = Vst3::kRealtime;
    data.symbolicSampleSize = Vst3::kSample32;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    data.inputParameterChanges = changes;
    EXPECT_EQ(adapter_->process(&data), Vst3::kResultOk);
  }
  void openEditor() {
    view_ = adapter_->createView("editor");
    ASSERT_NE(view_, nullptr);
    view_->setFrame(&frame_);
    ASSERT_EQ(view_->attached(kParentWindow, "X11EmbedWindowID"), Vst3::kResultOk);
  }
  void closeEditor() {
    view_->removed();
    view_->setFrame(nullptr);
    view_->release();
    view_ = nullptr;
  }
  void tick() { frame_.run(1); }
  std::vector<uint8_t> saveState() {
    Vst3::MemoryStream out;
    EXPECT_EQ(adapter_->getState(&out), Vst3::kResultOk);
    return out.bytes();
  }
  void loadState(const std::vector<uint8_t>& state) {
    Vst3::MemoryStream in(state);
    EXPECT_EQ(adapter_->setState(&in), Vst3::kResultOk);
  }

 private:
  Vst3::HostApplication app_;
  Vst3::ComponentHandler handler_;
  Vst3::PlugFrame frame_;
  Vst3Adapter* adapter_ = nullptr;
  Vst3::IPlugView* view_ = nullptr;
};

class Vst2Instance {
 public:
  Vst2Instance() {
    std::string error;
    host_ = Vst2Host::Vst2Plugin::attach(&VSTPluginMain, error);
    EXPECT_NE(host_, nullptr) << error;
  }
  ~Vst2Instance() {
    if (editorOpen_) closeEditor();
  }
  Vst2Instance(const Vst2Instance&) = delete;
  Vst2Instance& operator=(const Vst2Instance&) = delete;

  Vst2Host::Vst2Plugin& host() { return *host_; }
  Framework::IPluginBase& plugin() {
    return *static_cast<Framework::Vst2Adapter*>(host_->effect()->object)->getPlugin();
  }
  // Opened (the first time) or given a new rate and block size, resumed.
  void start(double rate, int32_t maxBlock) {
    if (!opened_) {
      host_->open(float(rate), maxBlock);
      opened_ = true;
    } else {
      host_->dispatch(Vst2::effSetSampleRate, 0, 0, nullptr, float(rate));
      host_->dispatch(Vst2::effSetBlockSize, 0, maxBlock);
    }
    host_->resume();
  }
  void stop() { host_->suspend(); }
  void process(float** inputs, float** outputs, int32_t frames) { host_->processReplacing(inputs, outputs, frames); }
  void openEditor() {
    ASSERT_EQ(host_->dispatch(Vst2::effEditOpen, 0, 0, kParentWindow), 1);
    editorOpen_ = true;
  }
  void closeEditor() {
    host_->dispatch(Vst2::effEditClose);
    editorOpen_ = false;
  }
  void tick() { host_->dispatch(Vst2::effEditIdle); }
  std::vector<uint8_t> saveState() { return host_->getChunk(); }
  void loadState(const std::vector<uint8_t>& state) { host_->setChunk(state.data(), intptr_t(state.size())); }

 private:
  std::unique_ptr<Vst2Host::Vst2Plugin> host_;
  bool opened_ = false;
  bool editorOpen_ = false;
};

}  // namespace AdapterHosts
