// process allocates nothing on the audio thread: not for the pass-through,
// not for the hand-over, and not for an analysis that runs inline, on any
// page, with the editor open or closed. The shared allocation counter
// watches the thread that calls process.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/editor_model/WindowlessEditor.h"
#include "analysis/processor/AnalyserProcessor.h"
#include "testing/ProcessorFixture.h"
#include "core/VectorOps.h"
#include "testing/AllocationCounter.h"

using namespace ZovTest;

TEST(ProcessAllocation, NoAllocationOnTheAudioThread) {
  // The counter sees what it is meant to see.
  {
    const ZovTest::ThreadAllocationCounter counter;
    int* volatile number = new int(1);
    float* vector = Core::VecAlloc(64);
    const long seen = counter.count();
    Core::VecFree(vector);
    delete number;
    EXPECT_GE(seen, ZovTest::CountsCAllocator() ? 2 : 1);  // operator new, and the vector library's malloc
  }

  struct Case {
    const char* threading;
    int32_t page;
    bool editorOpen;
    int32_t block;
    std::vector<std::pair<int32_t, float>> parameters;
  };
  const Case cases[] = {
      {"FALSE", kPageRuriz, true, 64, {{kParamSyncMode, 1}, {kParamEssMale, 1}, {kParamMeteringMode, 1}}},
      {"FALSE", kPageRuriz, false, 1000, {{kParamSyncMode, 2}, {kParamChannelMode, 4}}},
      {"FALSE", kPageSpectrum, true, 512, {{kParamUpdateSpeed, 16}, {kParamFftSize, 1}}},
      {"FALSE", kPageStereofield, true, 333, {{kParamMeteringMode, 3}}},
      {"FALSE", kPageSystem, true, 64, {}},
      {"TRUE", kPageStereofield, true, 64, {}},
      {"TRUE", kPageRuriz, false, 4096, {{kParamSyncMode, 4}}},
  };
  for (const Case& c : cases) {
    SettingsFolder settings;
    settings.writeThreading(c.threading);
    PluginPtr plugin = MakePlugin(48000.0, c.block);
    auto* editor = dynamic_cast<WindowlessEditor*>(plugin->getEditor());
    if (c.editorOpen) editor->open(nullptr);
    editor->selectPage(c.page);
    for (const auto& [index, value] : c.parameters) plugin->getParameter(index)->setPlain(value);

    const int32_t frames = 48000;
    std::vector<float> l(frames), r(frames);
    for (int32_t i = 0; i < frames; ++i) {
      l[i] = 1.2f * std::sin(0.05f * i) * (i % 7000 < 300 ? 1.0f : 0.3f);
      r[i] = 0.8f * std::sin(0.29f * i);
    }
    HostBlock b;
    b.set(l.data(), r.data(), c.block);
    long allocations = 0;
    for (int32_t at = 0; at + c.block <= frames; at += c.block) {
      std::copy(l.data() + at, l.data() + at + c.block, b.inL.begin());
      std::copy(r.data() + at, r.data() + at + c.block, b.inR.begin());
      Framework::CProcessContext context(b.in, 2, b.out, 2, nullptr, c.block);
      context.setTempo(100.0 + at % 3);
      const ZovTest::ThreadAllocationCounter counter;
      plugin->process(&context);
      allocations += counter.count();
    }
    EXPECT_EQ(allocations, 0) << c.threading << " page " << c.page << " block " << c.block;
    if (c.editorOpen) editor->close();
  }
}

// A host that delivers parameter changes on its audio thread (VST 3) may
// change the FFT size and update speed there: the buffers are reserved for
// the largest size at the rate and the transform tables exist already.
TEST(ProcessAllocation, FftSizeAndSpeedChangesOnTheAudioThreadAllocateNothing) {
  for (double rate : {44100.0, 48000.0, 192000.0}) {
    SettingsFolder settings;
    settings.writeThreading("FALSE");
    PluginPtr plugin = MakePlugin(rate, 512);
    auto* processor = dynamic_cast<AnalyserProcessor*>(plugin.get());
    ASSERT_NE(processor, nullptr);
    processor->setActivePage(kPageSpectrum);
    std::vector<float> l(512), r(512);
    for (int32_t i = 0; i < 512; ++i) l[i] = r[i] = 0.5f * std::sin(0.05f * i);
    HostBlock b;
    b.set(l.data(), r.data(), 512);
    long allocations = 0;
    for (int32_t step = 0; step < 12; ++step) {
      Framework::CProcessContext context(b.in, 2, b.out, 2, nullptr, 512);
      const ZovTest::ThreadAllocationCounter counter;
      plugin->getParameter(kParamFftSize)->setPlain(static_cast<float>((step * 3) % 4));
      plugin->getParameter(kParamUpdateSpeed)->setPlain(static_cast<float>(1 + step));
      plugin->process(&context);
      allocations += counter.count();
    }
    EXPECT_EQ(allocations, 0) << rate;
    // The last index, 1.
    EXPECT_EQ(processor->snapshotResults().fftSize, CSpectrumFrames::SizeForRate(4096, static_cast<float>(rate)))
        << rate;
  }
}
