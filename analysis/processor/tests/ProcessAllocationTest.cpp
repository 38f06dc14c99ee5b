// process allocates nothing on the audio thread: not for the pass-through,
// not for the hand-over, and not for an analysis that runs inline, on any
// page, with the editor open or closed. Counting replacements of the
// allocation functions watch the thread that calls process.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "analysis/editor_model/DedazEditor.h"
#include "analysis/processor/Dedaz.h"
#include "analysis/processor/tests/ProcessorFixture.h"
#include "core/VectorOps.h"

namespace {
thread_local bool tWatching = false;
std::atomic<long> gAllocations{0};
void Count() {
  if (tWatching) ++gAllocations;
}
}  // namespace

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  Count();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  Count();
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void* operator new(std::size_t size, std::align_val_t align) {
  Count();
  if (void* p = std::aligned_alloc(static_cast<std::size_t>(align), (size + static_cast<std::size_t>(align) - 1) &
                                                                        ~(static_cast<std::size_t>(align) - 1)))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The C allocator as well (the vector library allocates through it); the
// sanitizers bring their own, so these are left to the plain build.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* malloc(std::size_t size) {
  Count();
  return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
  Count();
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) {
  Count();
  return __libc_realloc(p, size);
}
void* aligned_alloc(std::size_t align, std::size_t size) {
  Count();
  return __libc_memalign(align, size);
}
int posix_memalign(void** out, std::size_t align, std::size_t size) {
  Count();
  void* p = __libc_memalign(align, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
}
#endif

using namespace ProcessorTest;

TEST(ProcessAllocation, NoAllocationOnTheAudioThread) {
  // The counter sees what it is meant to see.
  const long start = gAllocations.load();
  tWatching = true;
  int* volatile number = new int(1);
  float* vector = Core::VecAlloc(64);
  tWatching = false;
  Core::VecFree(vector);
  delete number;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  EXPECT_GE(gAllocations.load() - start, 1);  // operator new only
#else
  EXPECT_GE(gAllocations.load() - start, 2);
#endif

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
    auto* editor = dynamic_cast<CTBXDedazEditor*>(plugin->getEditor());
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
    const long before = gAllocations.load();
    for (int32_t at = 0; at + c.block <= frames; at += c.block) {
      std::copy(l.data() + at, l.data() + at + c.block, b.inL.begin());
      std::copy(r.data() + at, r.data() + at + c.block, b.inR.begin());
      Doruv::CProcessContext context(b.in, 2, b.out, 2, nullptr, c.block);
      context.setTempo(100.0 + at % 3);
      tWatching = true;
      plugin->process(&context);
      tWatching = false;
    }
    EXPECT_EQ(gAllocations.load() - before, 0) << c.threading << " page " << c.page << " block " << c.block;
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
    auto* processor = dynamic_cast<CTBXDedaz*>(plugin.get());
    ASSERT_NE(processor, nullptr);
    processor->setActivePage(kPageSpectrum);
    std::vector<float> l(512), r(512);
    for (int32_t i = 0; i < 512; ++i) l[i] = r[i] = 0.5f * std::sin(0.05f * i);
    HostBlock b;
    b.set(l.data(), r.data(), 512);
    const long before = gAllocations.load();
    for (int32_t step = 0; step < 12; ++step) {
      Doruv::CProcessContext context(b.in, 2, b.out, 2, nullptr, 512);
      tWatching = true;
      plugin->getParameter(kParamFftSize)->setPlain(static_cast<float>((step * 3) % 4));
      plugin->getParameter(kParamUpdateSpeed)->setPlain(static_cast<float>(1 + step));
      plugin->process(&context);
      tWatching = false;
    }
    EXPECT_EQ(gAllocations.load() - before, 0) << rate;
    EXPECT_EQ(processor->spectrum.fftSize, CSpectrumFrames::SizeForRate(4096, static_cast<float>(rate)))
        << rate;  // the last index, 1
  }
}
