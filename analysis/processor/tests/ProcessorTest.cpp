// The processor as a host adapter sees it: identity, pass-through, state,
// hostile state blobs and the threading setting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "analysis/processor/AnalyserProcessor.h"
#include "testing/ProcessorFixture.h"
#include "core/DataStore.h"
#include "core/String.h"

using namespace ZovTest;

namespace {

// Blob with only the given page entry (and optionally a marker in Hz).
std::vector<unsigned char> PageBlob(int32_t page, const float* markerHz = nullptr) {
  // Both entries go into the group with the empty name and are 4 bytes long, the size that
  // SavedPage asks for when it looks the page up again. The blob holds no parameter values.
  Core::CDataStore store;
  store.putInGroup("", "EDITOR_ACTIVE_PAGE", &page, 4);
  if (markerHz) store.putInGroup("", "PROJECTOR_FREQUENCY", markerHz, 4);
  const unsigned char* blob = nullptr;
  uint32_t length = 0;
  store.serialize(blob, length);
  // The bytes are copied while the store is still alive, so the result does not lean on the
  // pointer that serialize handed out.
  return std::vector<unsigned char>(blob, blob + length);
}

// Copies the bytes behind the pointer that getState returns, so two saves can be compared, or one
// kept while the plug-in goes on changing.
std::vector<unsigned char> SaveState(Framework::IPluginBase& plugin) {
  void* data = nullptr;
  const int32_t size = plugin.getState(&data);
  const auto* bytes = static_cast<const unsigned char*>(data);
  return std::vector<unsigned char>(bytes, bytes + size);
}

// Reads the page the way a host would get it, out of a freshly saved state, and not from the
// processor itself. If the entry is missing the result is -1, which no test here expects as a
// saved page, so a lost entry shows up as a failure.
int32_t SavedPage(Framework::IPluginBase& plugin) {
  Core::CDataStore store;
  const std::vector<unsigned char> blob = SaveState(plugin);
  store.parse(blob.data(), static_cast<uint32_t>(blob.size()));
  Core::DataStoreEntry* entry = store.findInGroup("", "EDITOR_ACTIVE_PAGE", 4);
  int32_t page = -1;
  if (entry) std::memcpy(&page, entry->data, 4);
  return page;
}

// The values come in index order, so the tests can pick one out with a kParam constant, as in
// saved[kParamScopeFreeze].
std::vector<float> Values(Framework::IPluginBase& plugin) {
  std::vector<float> v;
  for (int32_t i = 0; i < plugin.getParameterCount(); ++i) v.push_back(plugin.getParameter(i)->getValue());
  return v;
}

std::vector<float> Defaults(Framework::IPluginBase& plugin) {
  std::vector<float> v;
  for (int32_t i = 0; i < plugin.getParameterCount(); ++i) v.push_back(plugin.getParameter(i)->getDefault());
  return v;
}

// A non-default value inside every parameter's range.
float OtherValue(Framework::IPluginParameter* p) {
  const float lo = p->getMin(), hi = p->getMax();
  // A range with a single value has nothing else to offer, so here the result may equal the
  // default.
  if (lo == hi) return lo;
  const float d = p->getDefault();
  // Narrow ranges, switches among them, take the end farther from the default: in 0 to 1 a default
  // of 0.65 gives 0, and a default of 0.5 or less gives 1.
  if (hi - lo <= 1.0f) return d > 0.5f * (lo + hi) ? lo : hi;
  // Wider ranges take a whole number a bit over a third of the way up, moved on by one if that is
  // the default. For 0 to 4 this is floor(1.48) = 1, or 2 when the default is 1.
  const float v = std::floor(lo + (hi - lo) * 0.37f);
  return v == d ? v + 1.0f : v;
}

// Formats the value passed in, not the one the parameter holds, so a test can ask for the text of
// values it never sets, even ones outside the range.
std::string Text(Framework::IPluginParameter* p, float v) {
  char text[Framework::kParameterTextSize] = {};
  p->formatValue(v, text, Framework::kFormatWithUnit);
  return text;
}

}  // namespace

TEST(ProcessorIdentity, DescriptionAndFactory) {
  SettingsFolder settings;
  PluginDescriptionList a = GetPluginDescription();
  PluginDescriptionList b = GetPluginDescription();
  ASSERT_EQ(a.count, 1);
  ASSERT_EQ(b.count, 1);
  // Each call has to hand out a description object of its own; two lists sharing one object would
  // fail here.
  EXPECT_NE(a.get(0), b.get(0));
  const PluginDescription& d = *a.get(0);
  EXPECT_EQ(d.code, 0x54627363u);  // 'Tbsc'
  EXPECT_STREQ(d.name, "ZOV Azido");
  EXPECT_STREQ(d.suite, "Rizevoder Derereduz");
  EXPECT_STREQ(d.vendor, "Rizevoder");
  EXPECT_STREQ(d.versionText, "1.0.4");
  // Number and text name the same version, so a new version changes both expectations.
  EXPECT_EQ(d.versionNumber, 0x10004u);
  EXPECT_EQ(d.type, 1000u);
  EXPECT_EQ(d.inputPairs, 1u);
  EXPECT_EQ(d.outputPairs, 1u);
  EXPECT_EQ(d.programCount, 1u);
  EXPECT_EQ(d.midiChannels, 1u);
  EXPECT_FALSE(d.sideChain);

  // Any code gives a working processor; two are independent.
  PluginPtr one(CreatePluginInstance(nullptr, 0x12345678));
  PluginPtr two(CreatePluginInstance(nullptr, d.code));
  ASSERT_NE(one->getEditor(), nullptr);
  EXPECT_NE(one->getEditor(), two->getEditor());
  // The second processor must stay at its default gain of 1.0, which shows that the two share no
  // parameter state.
  one->getParameter(kParamInputGain)->setPlain(2.0f);
  EXPECT_EQ(two->getParameter(kParamInputGain)->getValue(), 1.0f);
  EXPECT_EQ(one->getLatency(), 0);
}

// The preset name field: "Default" at first, at most 254 characters kept.
TEST(ProcessorIdentity, PresetNameIsKeptWithinItsLength) {
  SettingsFolder settings;
  PluginPtr plugin = MakePlugin();
  auto* processor = dynamic_cast<AnalyserProcessor*>(plugin.get());
  ASSERT_NE(processor, nullptr);
  EXPECT_STREQ(processor->presetName(), "Default");
  struct Case {
    std::string given;
    std::string kept;
  };
  // The three names cover a short one, one over the limit that is cut from 300 to 254 characters,
  // and one of exactly 254 that must not lose its last character.
  const Case cases[] = {{"Vocals", "Vocals"},
                        {std::string(300, 'p'), std::string(254, 'p')},
                        {std::string(254, 'q'), std::string(254, 'q')}};
  for (const Case& c : cases) {
    processor->setPresetName(c.given.c_str());
    EXPECT_EQ(processor->presetName(), c.kept) << c.given.size();
  }
  // A null name is accepted and empties the field; it does not bring "Default" back.
  processor->setPresetName(nullptr);
  EXPECT_STREQ(processor->presetName(), "");
}

TEST(ProcessorParameters, TableVisibilityAndTexts) {
  SettingsFolder settings;
  PluginPtr plugin = MakePlugin();
  ASSERT_EQ(plugin->getParameterCount(), 26);
  // An index just past either end of the table gives null, so callers can probe without knowing
  // the count.
  EXPECT_EQ(plugin->getParameter(26), nullptr);
  EXPECT_EQ(plugin->getParameter(-1), nullptr);
  std::vector<int32_t> visible;
  for (int32_t i = 0; i < 26; ++i)
    if (plugin->getParameter(i)->isHostVisible()) visible.push_back(i);
  // These indices are what a host gets to see. Showing, hiding or reordering a parameter breaks
  // this list.
  EXPECT_EQ(visible, (std::vector<int32_t>{0, 11, 12, 13, 14, 17, 21, 23, 24}));
  EXPECT_STREQ(plugin->getParameter(0)->getKey(), "GlobalInputGain");
  EXPECT_EQ(plugin->getParameter(0)->getMax(), kMaxInputGain);
  uint32_t bits = 0;
  const float maxGain = plugin->getParameter(0)->getMax();
  // The bits are compared so that not even the last digit of the constant can drift. The gain
  // limit is about 15.85, and the rotate default checked after it is 0.65.
  std::memcpy(&bits, &maxGain, 4);
  EXPECT_EQ(bits, 0x417D953Bu);
  const float rotate = plugin->getParameter(kParamRotate)->getDefault();
  std::memcpy(&bits, &rotate, 4);
  EXPECT_EQ(bits, 0x3F266666u);

  struct Case {
    int32_t index;
    float value;
    const char* text;
  };
  // For the sync mode the text changes somewhere between 2.97 and 2.985, so a value is neither
  // rounded at 2.5 nor simply cut to its whole part. Values outside the range take the nearest
  // end: 99 reads "Time", the last mode, and -3 reads "Free", the first.
  const Case cases[] = {
      {kParamPeakReset, 0.0f, "Hold"},
      {kParamPeakReset, 12.0f, "12.0 dB/s"},
      {kParamUpdateSpeed, 16.0f, "x16.0"},
      {kParamVisibleTimeMultiplier, 4.0f, "Duration x4"},
      {kParamSyncMode, 2.97f, "Beat Time"},
      {kParamSyncMode, 2.985f, "Pitch"},
      {kParamSyncMode, 99.0f, "Time"},
      {kParamSyncMode, -3.0f, "Free"},
      {kParamSyncBeatTime, 3.0f, "1/4"},
      {kParamSyncBeatTime, 5.0f, "1 Bar"},
      {kParamSyncBeatTime, 8.0f, "8 Bars"},
      {kParamMeteringMode, 3.0f, "K14"},
      {kParamChannelMode, 0.0f, "Left & Right"},
      {kParamNumBands, 4.0f, "128"},
      {kParamAnalyzeMode, 1.0f, "Energy"},
      {kParamFftSize, 3.0f, "Ultra"},
      {kParamProjectorFrequency, 0.0f, "20.0Hz"},
      {kParamProjectorFrequency, 1.0f, "22050.0Hz"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Text(plugin->getParameter(c.index), c.value), c.text) << "parameter " << c.index << " value " << c.value;
}

TEST(ProcessorParameters, TextEntry) {
  SettingsFolder settings;
  PluginPtr plugin = MakePlugin();
  Framework::IPluginParameter* mode = plugin->getParameter(kParamMeteringMode);
  Core::CStringBuffer<64> text("K14");
  mode->setValueFromString(text);
  EXPECT_EQ(mode->getValue(), 3.0f);
  // Upper and lower case count as the same when a text is matched to a mode.
  text.set("k14");
  mode->setValueFromString(text);
  EXPECT_EQ(mode->getValue(), 3.0f);
  mode->setValueFromText("Histogram");
  EXPECT_EQ(mode->getValue(), 1.0f);

  Framework::IPluginParameter* marker = plugin->getParameter(kParamProjectorFrequency);
  text.set("1000");
  marker->setValueFromString(text);
  // The marker is linear in Hz between 20 and 22050, so 1000 Hz is 980 / 22030, about 0.0445.
  EXPECT_NEAR(marker->getValue(), (1000.0 - 20.0) / (22050.0 - 20.0), 1e-6);
  EXPECT_EQ(Text(marker, marker->getValue()), "1000.0Hz");
  // The order of the cases matters, as each starts from the marker the one before left. "99999" is
  // held at the top, 1.0; "nonsense" must keep that 1.0; "5 Hz" is held at the bottom, 0.0;
  // "22050Hz" then shows that the unit may follow without a space.
  struct Case {
    const char* typed;
    float plain;
  };
  // A text without a frequency leaves the marker where it was.
  for (const Case& c : {Case{"99999", 1.0f}, Case{"nonsense", 1.0f}, Case{"5 Hz", 0.0f}, Case{"22050Hz", 1.0f}}) {
    text.set(c.typed);
    marker->setValueFromString(text);
    EXPECT_EQ(marker->getValue(), c.plain) << c.typed;
  }
}

// The host's audio leaves the plug-in unchanged whatever the analysis does:
// gain, pages, freezes, sync modes, bypass, threading, odd block sizes,
// in-place buffers and samples no analysis should ever see.
TEST(ProcessorAudio, OutputEqualsInputBitForBit) {
  struct Case {
    const char* threading;
    int32_t page;
    bool bypass;
    int32_t blockSize;
    std::vector<std::pair<int32_t, float>> parameters;
  };
  const Case cases[] = {
      {"FALSE", 0, false, 1024, {}},
      {"FALSE", 0, true, 64, {{kParamSyncMode, 1}, {kParamEssMale, 1}, {kParamInputGain, kMaxInputGain}}},
      {"FALSE", 1, false, 10, {{kParamFftSize, 0}, {kParamUpdateSpeed, 3}}},
      {"FALSE", 2, false, 333, {{kParamMeteringMode, 1}, {kParamSyncMode, 2}}},
      {"FALSE", 3, false, 4096, {{kParamSyncMode, 3}, {kParamScopeFreeze, 1}}},
      {"TRUE", 0, false, 256, {{kParamSyncMode, 4}, {kParamEssFemale, 1}}},
      {"TRUE", 2, true, 1000, {{kParamSpectrumFreeze, 1}, {kParamMeteringMode, 4}}},
  };
  // The fixed seed makes each run use the same samples, so a failure can be repeated.
  std::mt19937 random(5);
  std::uniform_real_distribution<float> sample(-3.0f, 3.0f);
  const int32_t frames = 9000;
  std::vector<float> l(frames), r(frames);
  for (int32_t i = 0; i < frames; ++i) {
    l[i] = sample(random);
    r[i] = sample(random);
  }
  // These samples would slip through or fail wrongly in a float comparison: NaN is unequal even to
  // itself, and -0.0 equals 0.0 although the bits differ. 1e-42 is a denormal, which turns to zero
  // if the copy runs through arithmetic that flushes denormals. This is why the outputs are
  // checked with memcmp.
  l[17] = std::numeric_limits<float>::quiet_NaN();
  r[18] = std::numeric_limits<float>::infinity();
  l[19] = 1e-42f;
  r[20] = -0.0f;

  for (const Case& c : cases) {
    SettingsFolder settings;
    settings.writeThreading(c.threading);
    PluginPtr plugin = MakePlugin(48000.0, c.blockSize);
    const std::vector<unsigned char> page = PageBlob(c.page);
    // The page is loaded before the parameters are set, because loading a state can put parameters
    // back to their defaults and would undo the values of the case.
    plugin->setState(page.data(), static_cast<int32_t>(page.size()));
    for (const auto& [index, value] : c.parameters) plugin->getParameter(index)->setPlain(value);
    plugin->setBypass(c.bypass);
    // Host blocks of changing length, some longer than the record.
    const int32_t sizes[] = {1, 7, c.blockSize, 3 * c.blockSize + 5, 64, 0, 2000};
    int32_t at = 0;
    for (int32_t k = 0; at < frames; ++k) {
      // The last piece is cut to what is left. With a block size of 10 one round of sizes is 2117
      // frames; four rounds make 8468, the fifth adds 117 before its last size, and 2000 is cut to
      // 415. The size 0 does not move the position, but k still goes on, so the loop ends.
      const int32_t n = std::min(sizes[k % 7], frames - at);
      // Each piece is processed twice, with separate buffers and in place. The analysis therefore
      // hears it twice, which does not matter as only the output is checked.
      for (bool inPlace : {false, true}) {
        HostBlock b;
        b.set(l.data() + at, r.data() + at, n, inPlace);
        Framework::CProcessContext context(b.in, 2, b.out, 2, nullptr, n);
        plugin->process(&context);
        // An empty block still goes through process, which must cope with it; only the comparison
        // is left out.
        if (n == 0) continue;
        // The output is compared with the source arrays and not with the input of the block, which
        // in place is the very memory that was written.
        ASSERT_EQ(std::memcmp(b.out[0], l.data() + at, sizeof(float) * n), 0) << c.page << " at " << at;
        ASSERT_EQ(std::memcmp(b.out[1], r.data() + at, sizeof(float) * n), 0) << c.page << " at " << at;
      }
      at += n;
    }
  }
}

// A host whose output buffers overlap its inputs (shifted, not in place):
// the analysis still gets the input as it came, not what the output copy
// has written over it. The last chunk of a 64-frame record holds the
// input's only loud frames; the output copy moves them out of the frames
// the record reads.
TEST(ProcessorAudio, OutputsOverlappingTheInputsLeaveTheAnalysedInputWhole) {
  SettingsFolder settings;
  // With threading off the analysis runs inside process, so the results can be read right after
  // the call.
  settings.writeThreading("FALSE");
  PluginPtr plugin = MakePlugin(48000.0, 64);
  auto* processor = dynamic_cast<AnalyserProcessor*>(plugin.get());
  ASSERT_NE(processor, nullptr);
  for (const int32_t shift : {16, -16}) {
    // The 96 floats are 16 spare, 64 of input and 16 spare, so the output stays inside the memory
    // for either shift: it covers floats 32 to 95 for 16 and 0 to 63 for -16.
    std::vector<float> memory[2] = {std::vector<float>(96, 0.0f), std::vector<float>(96, 0.0f)};
    float* in[2] = {memory[0].data() + 16, memory[1].data() + 16};
    float* out[2] = {in[0] + shift, in[1] + shift};
    // The loud frames lie at floats 64 to 79 of the memory. With a shift of 16 the output copy
    // writes the silent frames 32 to 47 over them; with -16 it writes the loud ones over input
    // frames 32 to 47.
    for (int32_t i = 48; i < 64; ++i) in[0][i] = 0.75f;
    Framework::CProcessContext context(in, 2, out, 2, nullptr, 64);
    plugin->process(&context);
    EXPECT_EQ(processor->snapshotResults().peakLevels[kChannelLeft], 0.75f) << shift;
    // Checks the copy itself. With a shift of 16, a plain copy from front to back would overwrite
    // the last input frames before reading them, and silence would arrive here.
    EXPECT_EQ(out[0][63], 0.75f) << shift;
  }
}

TEST(ProcessorState, RoundTripOfEveryValueMarkerAndPage) {
  SettingsFolder settings;
  PluginPtr source = MakePlugin(48000.0);
  std::vector<unsigned char> page = PageBlob(2);
  source->setState(page.data(), static_cast<int32_t>(page.size()));
  // Freeze last: the sync changes before would unfreeze the scope.
  for (int32_t i = 0; i < 26; ++i) {
    if (i != kParamScopeFreeze && i != kParamEssMale)
      source->getParameter(i)->setPlain(OtherValue(source->getParameter(i)));
  }
  source->getParameter(kParamScopeFreeze)->setPlain(1.0f);
  // Replaces the value that the loop gave the marker with a known one for the tolerance check
  // further down.
  source->getParameter(kParamProjectorFrequency)->setPlain(0.25f);
  const std::vector<float> saved = Values(*source);
  // Makes sure the freeze is really on before saving; otherwise the restored value would prove
  // nothing about it.
  ASSERT_EQ(saved[kParamScopeFreeze], 1.0f);
  const std::vector<unsigned char> blob = SaveState(*source);
  // getState twice gives the same bytes.
  EXPECT_EQ(SaveState(*source), blob);

  PluginPtr target = MakePlugin(48000.0);
  target->setState(blob.data(), static_cast<int32_t>(blob.size()));
  const std::vector<float> restored = Values(*target);
  for (int32_t i = 0; i < 26; ++i) {
    // The marker is checked on its own with a tolerance. The demand that it comes back exactly is
    // made in LoadedStateSavesAgainByteForByte.
    if (i == kParamProjectorFrequency) continue;
    EXPECT_EQ(restored[i], saved[i]) << "parameter " << i;
  }
  EXPECT_NEAR(restored[kParamProjectorFrequency], 0.25f, 1e-5f);
  EXPECT_EQ(SavedPage(*target), 2);

  // The store's own blob handed back to itself.
  void* own = nullptr;
  // The pointer goes straight back without the copy that SaveState makes. A load that cleared or
  // rebuilt its storage before it had read the input could destroy the bytes it was given.
  const int32_t ownSize = target->getState(&own);
  target->setState(own, ownSize);
  EXPECT_EQ(Values(*target)[kParamScopeFreeze], 1.0f);
  EXPECT_EQ(SavedPage(*target), 2);
}

// A state loaded and saved again gives the same bytes: each of 2001 marker
// positions, every parameter over its range, and a state saved after the
// sample rate changed, at two rates.
TEST(ProcessorState, LoadedStateSavesAgainByteForByte) {
  SettingsFolder settings;
  for (const double rate : {44100.0, 96000.0}) {
    PluginPtr source = MakePlugin(rate), target = MakePlugin(rate);
    std::vector<std::string> differ;
    // Collects the names of failed round trips instead of stopping, so one run tells how many
    // differ. The same target takes every state, so a load must fully replace what the load before
    // left behind.
    auto roundTrip = [&](const std::string& what) {
      const std::vector<unsigned char> blob = SaveState(*source);
      target->setState(blob.data(), static_cast<int32_t>(blob.size()));
      if (Values(*target) != Values(*source) || SaveState(*target) != blob) differ.push_back(what);
    };
    Framework::IPluginParameter* marker = source->getParameter(kParamProjectorFrequency);
    for (int32_t i = 0; i <= 2000; ++i) {
      marker->setNormalized(i / 2000.0, Framework::kSourceHost);
      roundTrip("marker " + std::to_string(i) + "/2000");
    }
    for (int32_t p = 0; p < source->getParameterCount(); ++p) {
      // Steps through 21 positions from 0 to 1. A parameter is not put back afterwards, so the
      // later ones are tested together with the end positions of the earlier ones.
      for (int32_t k = 0; k <= 20; ++k) {
        source->getParameter(p)->setNormalized(k / 20.0, Framework::kSourceHost);
        roundTrip("parameter " + std::to_string(p) + " at " + std::to_string(k) + "/20");
      }
    }
    // Saved at the rate the state was made for, after the host changed it.
    PluginPtr moved = MakePlugin(44100.0);
    moved->getParameter(kParamProjectorFrequency)->setNormalized(0.3, Framework::kSourceHost);
    // The marker is set at 44100 Hz and the rate changed afterwards, so at 96000 Hz the saved
    // state must already fit the new rate. In the 44100 Hz pass the rate stays the same.
    moved->setSampleRate(rate);
    const std::vector<unsigned char> blob = SaveState(*moved);
    target->setState(blob.data(), static_cast<int32_t>(blob.size()));
    EXPECT_EQ(target->getParameter(kParamProjectorFrequency)->getValue(),
              moved->getParameter(kParamProjectorFrequency)->getValue());
    EXPECT_EQ(SaveState(*target), blob);
    // The message is only built when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(differ.empty()) << differ.size() << " state(s) came back different at " << rate << " Hz, first "
                                << differ.front();
  }
}

TEST(ProcessorState, MarkerAndPageEntries) {
  SettingsFolder settings;
  struct Case {
    float markerHz;
    bool withMarker;
    int32_t page;
    float expectedPlain;
    int32_t expectedPage;
  };
  const float half = 22050.0f;
  // One plug-in runs through all rows, so their order counts. Pages 7 and -1 are refused and page
  // 1 from the first row stays. The last row has no marker entry and must send the marker back to
  // 0, not leave it at the 0.0445 of the row before.
  const Case cases[] = {
      {30000.0f, true, 1, 0.0f, 1},  // above half the rate: 20 Hz
      {10.0f, true, 7, 0.0f, 1},     // below 20 Hz; page 7 ignored
      {1000.0f, true, -1, (1000.0f - 20.0f) / (half - 20.0f), 1},
      {0.0f, false, 2, 0.0f, 2},
  };
  PluginPtr plugin = MakePlugin(44100.0);
  // Page 3 is not expected by any row, so the first row proves that the page really changes.
  std::vector<unsigned char> start = PageBlob(3);
  plugin->setState(start.data(), static_cast<int32_t>(start.size()));
  for (const Case& c : cases) {
    const std::vector<unsigned char> blob = PageBlob(c.page, c.withMarker ? &c.markerHz : nullptr);
    plugin->setState(blob.data(), static_cast<int32_t>(blob.size()));
    EXPECT_NEAR(plugin->getParameter(kParamProjectorFrequency)->getValue(), c.expectedPlain, 1e-5f) << c.markerHz;
    EXPECT_EQ(SavedPage(*plugin), c.expectedPage) << c.page;
  }
}

// Outside blobs: random bytes, every cut of a real blob, entries of the
// wrong size. Nothing crashes, and the parameters end either at their
// defaults or at the saved values, never half-way.
TEST(ProcessorState, HostileBlobsGiveDefaults) {
  SettingsFolder settings;
  PluginPtr source = MakePlugin();
  // Moves the parameters off their defaults where their range allows it, so that "saved" and
  // "defaults" can be told apart in the checks below.
  for (int32_t i = 0; i < 26; ++i)
    if (i != kParamEssMale) source->getParameter(i)->setPlain(OtherValue(source->getParameter(i)));
  // The marker travels in two entries (a cut may keep one of them), so it
  // is left out of the comparison.
  auto values = [](Framework::IPluginBase& p) {
    std::vector<float> v = Values(p);
    // Set to 0 here and in the defaults, so the marker compares equal on both sides.
    v[kParamProjectorFrequency] = 0.0f;
    return v;
  };
  const std::vector<float> saved = values(*source);
  const std::vector<unsigned char> blob = SaveState(*source);

  PluginPtr plugin = MakePlugin();
  std::vector<float> defaults = Defaults(*plugin);
  defaults[kParamProjectorFrequency] = 0.0f;
  // Run before each load: a setState that returned early and changed nothing would leave the gain
  // at 3.0 and fail, as the default is 1.0.
  auto dirty = [&] { plugin->getParameter(kParamInputGain)->setPlain(3.0f); };

  std::mt19937 random(11);
  for (int32_t round = 0; round < 200; ++round) {
    // Lengths run from 0 to 599 bytes, so the empty blob can come up too.
    std::vector<unsigned char> bytes(random() % 600);
    for (auto& b : bytes) b = static_cast<unsigned char>(random());
    // Odd rounds open with "core" and go on at random, so blobs with and without that start are
    // both tried. The size check keeps the copy inside very short vectors.
    if (round % 2 && bytes.size() >= 4) std::memcpy(bytes.data(), "core", 4);
    dirty();
    plugin->setState(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(values(*plugin), defaults) << "round " << round;
  }
  // Tries each length from 0 to one byte short of the whole blob. Either outcome is allowed, but a
  // mix of saved and default values is not.
  for (size_t cut = 0; cut < blob.size(); ++cut) {
    dirty();
    plugin->setState(blob.data(), static_cast<int32_t>(cut));
    const std::vector<float> v = values(*plugin);
    ASSERT_TRUE(v == defaults || v == saved) << "cut at " << cut;
  }
  // Damaged bytes inside a whole blob.
  for (size_t at = 16; at < blob.size(); at += 3) {
    std::vector<unsigned char> damaged = blob;
    // The XOR with a value other than zero always changes the byte, and the fresh copy per round
    // means exactly one byte is wrong at a time.
    damaged[at] ^= 0x5A;
    dirty();
    plugin->setState(damaged.data(), static_cast<int32_t>(damaged.size()));
    const std::vector<float> v = values(*plugin);
    ASSERT_TRUE(v == defaults || v == saved) << "damage at " << at;
  }
  // A chunk entry of the wrong size, and the empty/null calls.
  Core::CDataStore store;
  const uint32_t tiny = 7;
  // The store itself is well formed here; only the entry is too short, so the size of the entry
  // has to be checked and not just the blob around it.
  store.put("PP_DATA", &tiny, 4);
  const unsigned char* wrong = nullptr;
  uint32_t wrongLength = 0;
  store.serialize(wrong, wrongLength);
  dirty();
  plugin->setState(wrong, static_cast<int32_t>(wrongLength));
  EXPECT_EQ(values(*plugin), defaults);
  dirty();
  // A length of 100 with a null pointer must not be believed, or the load would read from address
  // zero.
  plugin->setState(nullptr, 100);
  EXPECT_EQ(values(*plugin), defaults);
  dirty();
  // The pointer is good but the length negative; turned into an unsigned size it would become
  // huge.
  plugin->setState(blob.data(), -5);
  EXPECT_EQ(values(*plugin), defaults);
}

TEST(ProcessorSettings, ThreadingValueIsReadAndWrittenBack) {
  struct Case {
    const char* stored;  // null: no value
    bool enabled;
    const char* written;
  };
  // A missing value counts as on and is written as "TRUE". A stored value turns threading on only
  // if it is exactly "TRUE": lower case, another word or a trailing space mean off, and the file
  // then says "FALSE".
  const Case cases[] = {
      {nullptr, true, "TRUE"},  {"TRUE", true, "TRUE"},  {"FALSE", false, "FALSE"},
      {"true", false, "FALSE"}, {"yes", false, "FALSE"}, {"TRUE ", false, "FALSE"},
  };
  for (const Case& c : cases) {
    // The folder is made anew for each case and before the plug-in, so the value is in place when
    // the processor reads it.
    SettingsFolder settings;
    if (c.stored) settings.writeThreading(c.stored);
    PluginPtr plugin = MakePlugin();
    auto* processor = dynamic_cast<AnalyserProcessor*>(plugin.get());
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(processor->isThreadingEnabled(), c.enabled) << (c.stored ? c.stored : "(missing)");
    // The line end belongs to the search, so a value with anything after it, such as a trailing
    // space, would not match.
    EXPECT_NE(settings.content().find(std::string("THREADING=") + c.written + "\n"), std::string::npos)
        << settings.content();
  }
}
