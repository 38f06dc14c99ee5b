// The AAX adapter driven by our AAX host in one process, over the stub
// plug-in, whose description list each test chooses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>

#include "host_adapters/aax/AaxAdapter.h"
#include "plugin_framework/ParameterProperty.h"
#include "plugin_framework/stub/StubPlugin.h"
#include "tools/aax_host/AaxHost.h"
#include "testing/InProcessEntries.h"

using AaxHost::Catalogue;
using AaxHost::ComponentRecord;
using AaxHost::EffectRecord;
using AaxHost::FieldDecl;
using AaxHost::Instance;

namespace {

// Spelled out here instead of using Aax::kStateChunkID, so that a change to the adapter's
// identifier makes the chunk tests fail rather than moving both sides together.
constexpr AAX_CTypeID kStateChunk = AAX_FourCC("qFRN");
constexpr int32_t kMono = AAX_eStemFormat_Mono;
constexpr int32_t kStereo = AAX_eStemFormat_Stereo;

// Starts from the stub's default description, so whatever is not a parameter here (the plug-in
// code, the input pairs) stays as the stub has it. Descriptions built this way therefore share one
// code; a test that needs other input pairs sets them on the result.
PluginDescription Described(const char* name, uint32_t outPairs = 1, uint32_t type = kPluginTypeEffect,
                            bool sideChain = false, const char* vendor = "Rizevoder") {
  PluginDescription d = ZovStub::DefaultDescription();
  d.name = name;
  d.vendor = vendor;
  d.outputPairs = outPairs;
  d.type = type;
  d.sideChain = sideChain;
  return d;
}

// Fixture for one run of host against adapter. The order of calls matters: configure() if the
// default description won't do, then describe(), which fills catalogue_, then instance(), which
// picks its effect and layout from that catalogue. Results are read from the host's records on one
// side and from the stub plug-in on the other.
class AaxAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override { ZovStub::ResetConfiguration(); }
  void TearDown() override {
    // The instances go while the test's stub configuration is still in place; the reset that
    // follows keeps descriptions and parameters from leaking into the next test.
    instances_.clear();
    ZovStub::ResetConfiguration();
  }

  void configure(std::vector<PluginDescription> descriptions, bool parameters = false, bool bypassParameter = false) {
    // Built from a fresh Config, so nothing of an earlier call carries over. It must run before
    // describe() and instance() to have an effect on them.
    ZovStub::Config config;
    for (const auto& d : descriptions) config.descriptions.add(d);
    config.withParameters = parameters;
    config.bypassParameter = bypassParameter;
    ZovStub::Configure(config);
  }

  // Can be called more than once in a test: the catalogue is emptied each time, so effect counts
  // refer to the latest run. The result code is returned unchecked because some tests expect a
  // failure; only a module that cannot be loaded is reported here.
  AAX_Result describe(const AaxHost::CollectionBehaviour& behaviour = {}) {
    std::string error;
    module_ = AaxHost::Module::fromEntryPoints(ZovTest::InProcessEntries(), error);
    EXPECT_TRUE(module_) << error;
    catalogue_ = Catalogue();
    return module_->describe(catalogue_, behaviour);
  }

  // An initialised instance of the first effect's layout.
  Instance& instance(int32_t in, int32_t out, AaxHost::HostSettings settings = {}, size_t effect = 0) {
    const ComponentRecord* component = catalogue_.effects.at(effect).component(in, out);
    EXPECT_NE(component, nullptr);
    // Each instance sits behind its own pointer, so a reference returned earlier stays valid when
    // a later call makes the vector grow. Tests that hold two instances at once rely on this.
    instances_.push_back(std::make_unique<Instance>(catalogue_.effects[effect], *component, std::move(settings)));
    // Creating the instance also makes its plug-in, so ZovStub::LastInstance() refers to this
    // instance's stub from here on.
    EXPECT_EQ(instances_.back()->create(), AAX_SUCCESS);
    return *instances_.back();
  }

  // Reads the newest stub, not that of a chosen instance, so a test that loops over instances must
  // call it before it creates the next one. A stub that has processed no block yet fails the
  // expectation.
  ZovStub::ProcessSnapshot lastSnapshot() {
    ZovStub::ProcessSnapshot s;
    EXPECT_TRUE(ZovStub::LastInstance() && ZovStub::LastInstance()->lastProcess(s));
    return s;
  }

  // Members are destroyed in reverse order: instances first, then the catalogue that holds their
  // create functions, and the module last.
  std::unique_ptr<AaxHost::Module> module_;
  Catalogue catalogue_;
  std::vector<std::unique_ptr<Instance>> instances_;
};

std::vector<float> Ramp(int32_t frames, float start, float step) {
  std::vector<float> v(static_cast<size_t>(frames));
  // Each sample is computed from its index rather than from the sample before, so rounding does
  // not build up. Ramp(8, 0.5f, 0.01f) runs from 0.5 to 0.57; a step of 0 gives a constant signal.
  for (int32_t i = 0; i < frames; ++i) v[size_t(i)] = start + step * float(i);
  return v;
}

// ------------------------------------------------------------ descriptions

TEST_F(AaxAdapterTest, TheDefaultDescriptionBecomesOneEffectWithThreeLayouts) {
  ASSERT_EQ(describe(), AAX_SUCCESS);
  ASSERT_EQ(catalogue_.effects.size(), 1u);
  const EffectRecord& e = catalogue_.effects[0];
  EXPECT_EQ(e.id, "com.rizevoder.zov_stub");
  ASSERT_EQ(e.names.size(), 6u);
  EXPECT_EQ(e.names[0], "ZOV Stub (AAX)");
  // The names go from longest to shortest, so a host with little room can take a later one. Equal
  // lengths are allowed.
  for (size_t i = 1; i < e.names.size(); ++i) EXPECT_LE(e.names[i].size(), e.names[i - 1].size());
  EXPECT_EQ(e.categories, std::vector<uint32_t>{AAX_ePlugInCategory_None});
  EXPECT_NE(e.createParameters, nullptr);
  EXPECT_NE(e.createGui, nullptr);
  EXPECT_EQ(catalogue_.manufacturer, "Virururad Audio");
  EXPECT_EQ(catalogue_.packageNames, std::vector<std::string>{"ZOV Stub"});
  EXPECT_EQ(catalogue_.packageVersion, 1u);

  // The layouts take consecutive native identifiers from this base: code for mono to mono, code +
  // 1 for mono to stereo, code + 2 for stereo. The product identifier stays at the base for all
  // three, as it names the effect and not the layout.
  const uint32_t code = ZovStub::kDefaultCode;
  struct Expected {
    int32_t in, out;
    uint32_t nativeId;
    AAX_CProcessProc process;
  };
  // Compared by position, so the order in which the layouts are described is checked along with
  // their contents.
  const Expected layouts[] = {{kMono, kMono, code, &Aax::ProcessMono},
                              {kMono, kStereo, code + 1, &Aax::ProcessMonoToStereo},
                              {kStereo, kStereo, code + 2, &Aax::ProcessStereo}};
  ASSERT_EQ(e.components.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ComponentRecord& c = e.components[i];
    EXPECT_EQ(c.inputFormat(), layouts[i].in);
    EXPECT_EQ(c.outputFormat(), layouts[i].out);
    EXPECT_EQ(uint32_t(c.property(AAX_eProperty_PlugInID_Native)), layouts[i].nativeId);
    EXPECT_EQ(uint32_t(c.property(AAX_eProperty_ProductID)), code);
    EXPECT_EQ(uint32_t(c.property(AAX_eProperty_ManufacturerID)), AAX_FourCC("qFrn"));
    EXPECT_EQ(c.property(AAX_eProperty_CanBypass), 1);
    EXPECT_FALSE(c.hasProperty(AAX_eProperty_SupportsSideChainInput));
    EXPECT_EQ(c.process, layouts[i].process);
    EXPECT_EQ(c.instanceInit, nullptr);
    EXPECT_EQ(c.background, nullptr);
    EXPECT_TRUE(c.auxStems.empty());
    // One field for each index of Aax::ContextField. The process procedures read the context as
    // the plain struct AlgorithmContext, so a field that is missing or out of place would make
    // them read the wrong pointer.
    ASSERT_EQ(c.fields.size(), 9u);
    EXPECT_EQ(c.fields.at(0).kind, FieldDecl::kDataInPort);
    // Four bytes, the size of the float that carries the bypass value.
    EXPECT_EQ(c.fields.at(0).size, 4);
    EXPECT_EQ(c.fields.at(0).subType, 1);
    EXPECT_EQ(c.fields.at(1).kind, FieldDecl::kAudioIn);
    EXPECT_EQ(c.fields.at(2).kind, FieldDecl::kAudioOut);
    // With no side-chain the index still gets a field, as private data of four bytes that can hold
    // the int32_t the context points to. This way the fields after it keep their indexes. Field 6
    // does the same for a type without MIDI input.
    EXPECT_EQ(c.fields.at(3).kind, FieldDecl::kPrivateData);
    EXPECT_EQ(c.fields.at(3).size, 4);
    EXPECT_EQ(c.fields.at(4).kind, FieldDecl::kBufferLength);
    EXPECT_EQ(c.fields.at(5).kind, FieldDecl::kSampleRate);
    EXPECT_EQ(c.fields.at(6).kind, FieldDecl::kPrivateData);
    EXPECT_EQ(c.fields.at(7).kind, FieldDecl::kMidiNode);
    EXPECT_EQ(c.fields.at(7).subType, AAX_eMIDINodeType_Transport);
    EXPECT_EQ(c.fields.at(7).name, "Transport");
    EXPECT_EQ(c.fields.at(7).mask, 0xFFFFu);
    EXPECT_EQ(c.fields.at(8).kind, FieldDecl::kPrivateData);
    // Must hold a whole address: 8 bytes in a 64-bit process, where a 4-byte field would cut the
    // pointer in half.
    EXPECT_EQ(c.fields.at(8).size, int32_t(sizeof(void*)));
  }
}

TEST_F(AaxAdapterTest, DescriptionVariantsShapeTheirEffects) {
  configure({Described("My Plug", 3, kPluginTypeEffect, false, "Acme Labs"),
             Described("Synth", 1, kPluginTypeInstrument), Described("Keyed", 1, kPluginTypeMidiEffect, true)});
  ASSERT_EQ(describe(), AAX_SUCCESS);
  ASSERT_EQ(catalogue_.effects.size(), 3u);
  // The package takes its name from the first description alone; the other two add effects but no
  // package names.
  EXPECT_EQ(catalogue_.packageNames, std::vector<std::string>{"My Plug"});

  // Three output pairs: auxiliary stems 2 and 3, on the first layout only.
  const EffectRecord& wide = catalogue_.effects[0];
  // Vendor and name are put in lower case with spaces turned into underscores: "Acme Labs" and "My
  // Plug" become acme_labs and my_plug.
  EXPECT_EQ(wide.id, "com.acme_labs.my_plug");
  ASSERT_EQ(wide.components.size(), 3u);
  // The first of the three pairs is the layout's main output, which leaves two auxiliary stems.
  // Their names count from 2 for that reason.
  ASSERT_EQ(wide.components[0].auxStems.size(), 2u);
  EXPECT_EQ(wide.components[0].auxStems[0].name, "My Plug Out2");
  EXPECT_EQ(wide.components[0].auxStems[1].name, "My Plug Out3");
  EXPECT_EQ(wide.components[0].auxStems[1].format, kStereo);
  EXPECT_TRUE(wide.components[1].auxStems.empty());
  EXPECT_TRUE(wide.components[2].auxStems.empty());

  // An instrument: no mono/mono layout, the generator category, MIDI input.
  const EffectRecord& synth = catalogue_.effects[1];
  EXPECT_EQ(synth.categories, std::vector<uint32_t>{AAX_ePlugInCategory_SWGenerators});
  // Mono to stereo and stereo to stereo remain once mono to mono is left out.
  ASSERT_EQ(synth.components.size(), 2u);
  EXPECT_EQ(synth.component(kMono, kMono), nullptr);
  for (const auto& c : synth.components) {
    EXPECT_EQ(c.fields.at(6).kind, FieldDecl::kMidiNode);
    EXPECT_EQ(c.fields.at(6).subType, AAX_eMIDINodeType_LocalInput);
    // The node's name is the description's name with "Midi In" joined on directly, hence no space
    // after "Synth".
    EXPECT_EQ(c.fields.at(6).name, "SynthMidi In");
    EXPECT_EQ(c.fields.at(6).mask, 0xFFFFu);
  }

  // A side-chain in every layout.
  const EffectRecord& keyed = catalogue_.effects[2];
  // A MIDI effect stays in the same category as a plain effect; of the three types here, the
  // instrument is the one that gets another.
  EXPECT_EQ(keyed.categories, std::vector<uint32_t>{AAX_ePlugInCategory_None});
  ASSERT_EQ(keyed.components.size(), 3u);
  for (const auto& c : keyed.components) {
    // The side-chain input takes the place of the private data at the same index. The property has
    // to go with it, as it tells the host that the layout accepts a side-chain.
    EXPECT_EQ(c.fields.at(3).kind, FieldDecl::kSideChainIn);
    EXPECT_EQ(c.property(AAX_eProperty_SupportsSideChainInput), 1);
  }
}

TEST_F(AaxAdapterTest, DescriptionsBeyondTheTenthShareTheTenthCreateFunction) {
  std::vector<PluginDescription> list;
  static const char* names[] = {"P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9", "P10"};
  // The eleven descriptions differ in name alone, which is enough to give each its own effect.
  for (const char* n : names) list.push_back(Described(n));
  configure(list);
  ASSERT_EQ(describe(), AAX_SUCCESS);
  ASSERT_EQ(catalogue_.effects.size(), 11u);
  // Compares neighbours for i from 0 to 8, so the last pair is 8 and 9. The pair 9 and 10 is left
  // out because those two share a function.
  for (size_t i = 0; i + 2 < 11; ++i)
    EXPECT_NE(catalogue_.effects[i].createParameters, catalogue_.effects[i + 1].createParameters);
  EXPECT_EQ(catalogue_.effects[10].createParameters, catalogue_.effects[9].createParameters);
}

TEST_F(AaxAdapterTest, HostsThatGiveNoDescriptorsGetAnErrorAndThePackageNames) {
  configure({Described("A"), Described("B")});
  struct Case {
    const char* what;
    AaxHost::CollectionBehaviour behaviour;
    size_t effects;
  };
  AaxHost::CollectionBehaviour noEffect;
  // The number of effect descriptors the host hands out before it starts to give none.
  noEffect.effectDescriptors = 0;
  AaxHost::CollectionBehaviour secondMissing;
  secondMissing.effectDescriptors = 1;
  AaxHost::CollectionBehaviour noComponent;
  noComponent.componentDescriptors = false;
  // The counts show when an effect joins the collection: with the second descriptor missing, the
  // first effect is already in and stays. With no component descriptor the effect fails before it
  // is added, so none is recorded.
  const Case cases[] = {{"no effect descriptor", noEffect, 0},
                        {"second effect descriptor missing", secondMissing, 1},
                        {"no component descriptor", noComponent, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(describe(c.behaviour), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(catalogue_.effects.size(), c.effects);
    // The manufacturer and package names reach the host even though the describe call ends in an
    // error, and whichever descriptor was missing.
    EXPECT_EQ(catalogue_.manufacturer, "Virururad Audio");
    EXPECT_EQ(catalogue_.packageNames, std::vector<std::string>{"A"});
  }
}

TEST_F(AaxAdapterTest, ComponentsWithoutAPropertyMapGetNoProcessProcedure) {
  AaxHost::CollectionBehaviour behaviour;
  // The host then answers no property map for a component. Describing still succeeds and the three
  // layouts are still recorded, each without properties and without a process procedure.
  behaviour.propertyMaps = false;
  ASSERT_EQ(describe(behaviour), AAX_SUCCESS);
  ASSERT_EQ(catalogue_.effects.at(0).components.size(), 3u);
  for (const auto& c : catalogue_.effects[0].components) {
    EXPECT_FALSE(c.hasProperties);
    EXPECT_EQ(c.process, nullptr);
  }
}

// ----------------------------------------------------------------- audio

TEST_F(AaxAdapterTest, EveryLayoutPassesAudioThroughBitForBit) {
  ASSERT_EQ(describe(), AAX_SUCCESS);
  struct Case {
    int32_t in, out;
    std::vector<int> source;  // output channel c carries input channel source[c]
  };
  // In the mono to stereo layout both outputs carry the single input channel; the stereo layout
  // keeps left and right apart.
  const Case cases[] = {{kStereo, kStereo, {0, 1}}, {kMono, kStereo, {0, 0}}, {kMono, kMono, {0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in * 10 + c.out);
    Instance& host = instance(c.in, c.out);
    // Both values reach the plug-in while the instance is created, before any block runs: the
    // host's rate, and the adapter's fixed initial block size.
    EXPECT_TRUE(ZovStub::LastInstance()->recorder().contains("setSampleRate 48000"));
    EXPECT_TRUE(ZovStub::LastInstance()->recorder().contains("setBlockSize 1024"));
    const int32_t frames = 333;  // not the 1024 the plug-in was told
    // The two ramps differ in start and slope, so swapped or doubled channels and shifted frames
    // would all show up. The resize below drops the second ramp for a mono input.
    std::vector<std::vector<float>> in = {Ramp(frames, 0.1f, 1e-3f), Ramp(frames, -0.7f, 3e-3f)};
    in.resize(size_t(host.inputChannels()));
    std::vector<std::vector<float>> out;
    host.process(in, out, frames);
    ASSERT_EQ(out.size(), c.source.size());
    // Exact comparison of floats is right here, as the samples are meant to be copied with no
    // arithmetic on the way.
    for (size_t ch = 0; ch < out.size(); ++ch) EXPECT_EQ(out[ch], in[size_t(c.source[ch])]) << "channel " << ch;
    const ZovStub::ProcessSnapshot s = lastSnapshot();
    EXPECT_EQ(s.frameCount, frames);
    // Even a mono stem is presented as one pair, so the plug-in can count on two channels per
    // pair.
    EXPECT_EQ(s.inputPairs, 1);
    EXPECT_EQ(s.outputPairs, 1);
    EXPECT_FALSE(s.hasSideChain);
    EXPECT_EQ(s.midiCount, 0);
  }
}

TEST_F(AaxAdapterTest, ThePluginSeesOnePairPerStemWhateverTheDescriptionSays) {
  // Four output pairs described, but a stereo stem carries one pair: the
  // plug-in must not be handed channels the host never gave.
  PluginDescription d = Described("Wide", 4);
  // Neither the three input pairs nor the four output pairs may reach the process call; the
  // snapshots below expect 1 and 1 for both stem layouts.
  d.inputPairs = 3;
  configure({d});
  ASSERT_EQ(describe(), AAX_SUCCESS);
  for (int32_t in : {kMono, kStereo}) {
    Instance& host = instance(in, kStereo);
    std::vector<std::vector<float>> out;
    host.process(std::vector<std::vector<float>>(size_t(host.inputChannels()), Ramp(64, 0.5f, 0.0f)), out, 64);
    const ZovStub::ProcessSnapshot s = lastSnapshot();
    EXPECT_EQ(s.inputPairs, 1);
    EXPECT_EQ(s.outputPairs, 1);
  }
}

TEST_F(AaxAdapterTest, TransportReachesTheProcessContext) {
  ASSERT_EQ(describe(), AAX_SUCCESS);
  struct Case {
    const char* what;
    AaxHost::TransportState transport;
    float tempo;
    bool playing;
    double samples, ppq;
  };
  // The musical position is samples / (60 / tempo * rate). At 120 and 48000 Hz a quarter note
  // lasts 24000 samples, so sample 48000 is position 2. A tempo that is missing or zero is
  // replaced by 10 before the division: a quarter then lasts 288000 samples and sample 96000 lies
  // at one third. A negative location is reported as 0.
  const Case cases[] = {
      {"playing at 120", {120.0, true, 48000}, 120.0f, true, 48000.0, 2.0},
      {"negative location", {120.0, false, -500}, 120.0f, false, 0.0, 0.0},
      {"no tempo", {std::nullopt, true, 48000}, 10.0f, true, 48000.0, 48000.0 / (60.0 / 10.0 * 48000.0)},
      {"nothing", {}, 10.0f, false, 0.0, 0.0},
      {"tempo zero", {0.0, true, 96000}, 10.0f, true, 96000.0, 96000.0 / (60.0 / 10.0 * 48000.0)},
  };
  // One instance serves all cases, so values left over from the block before would be noticed: the
  // case with no transport data follows one that was playing at sample 48000.
  Instance& host = instance(kStereo, kStereo);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.setTransport(c.transport);
    std::vector<std::vector<float>> out;
    host.process({Ramp(16, 0, 0), Ramp(16, 0, 0)}, out, 16);
    const ZovStub::ProcessSnapshot s = lastSnapshot();
    EXPECT_FLOAT_EQ(s.tempo, c.tempo);
    EXPECT_EQ(s.playing, c.playing);
    EXPECT_DOUBLE_EQ(s.samplePosition, c.samples);
    EXPECT_NEAR(s.ppqPosition, c.ppq, 1e-12);
  }
}

TEST_F(AaxAdapterTest, ASideChainIndexIsUsedOnlyInsideTheInputArray) {
  configure({Described("Keyed", 1, kPluginTypeEffect, true)});
  ASSERT_EQ(describe(), AAX_SUCCESS);
  struct Case {
    int32_t in;
    int32_t index;
    bool sideChain;
  };
  // The host's input array holds the stem's channels and then the
  // side-chain channel.
  const Case cases[] = {{kStereo, 2, true},        {kStereo, 0, false}, {kStereo, 3, false}, {kStereo, -1, false},
                        {kStereo, 1 << 30, false}, {kMono, 1, true},    {kMono, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.in) + " index " + std::to_string(c.index));
    Instance& host = instance(c.in, kStereo);
    // A stereo input array has three entries, so 2 is the side-chain and 3 lies past the end; a
    // mono array has two, so 1 is valid and 2 is not. Index 0 means none, and negative or huge
    // values must be turned down before they are used to read a pointer.
    host.setSideChain(Ramp(32, 0.75f, 0.0f), c.index);
    std::vector<std::vector<float>> out;
    host.process(std::vector<std::vector<float>>(size_t(host.inputChannels()), Ramp(32, 0.25f, 0.0f)), out, 32);
    const ZovStub::ProcessSnapshot s = lastSnapshot();
    EXPECT_EQ(s.hasSideChain, c.sideChain);
    if (c.sideChain) {
      // The main inputs carry 0.25, so a peak of 0.75 proves that the plug-in got the side-chain
      // channel and not one of the stem's.
      EXPECT_FLOAT_EQ(s.sideChainPeak, 0.75f);
    }
  }
}

TEST_F(AaxAdapterTest, MidiPacketsReachMidiTypesOnly) {
  configure({Described("Plain"), Described("Midi", 1, kPluginTypeMidiEffect)});
  ASSERT_EQ(describe(), AAX_SUCCESS);
  // A note-on at frame 5 and the matching note-off at frame 17, both inside the block of 32
  // frames. Each has three message bytes; the fourth is padding.
  const std::vector<AAX_CMidiPacket> packets = {{5, 3, {0x90, 60, 100, 0}, false}, {17, 3, {0x80, 60, 0, 0}, false}};
  struct Case {
    size_t effect;
    int32_t expected;
  };
  // The same packets are offered to both effects. The plain effect has no MIDI node, so it must
  // see none, while the MIDI effect must see both.
  for (const Case c : {Case{0, 0}, Case{1, 2}}) {
    SCOPED_TRACE(c.effect);
    Instance& host = instance(kStereo, kStereo, {}, c.effect);
    host.setMidi(packets);
    std::vector<std::vector<float>> out;
    host.process({Ramp(32, 0, 0), Ramp(32, 0, 0)}, out, 32);
    const ZovStub::ProcessSnapshot s = lastSnapshot();
    ASSERT_EQ(s.midiCount, c.expected);
    for (int32_t i = 0; i < s.midiCount; ++i) {
      // The packet's timestamp becomes the event's frame offset within the block, unchanged.
      EXPECT_EQ(s.midi[i].frameOffset, int32_t(packets[size_t(i)].mTimestamp));
      EXPECT_EQ(std::memcmp(s.midi[i].bytes, packets[size_t(i)].mData, 4), 0);
      EXPECT_EQ(s.midi[i].kind, 0u);
    }
    // The next block without packets hands over nothing.
    host.setMidi({});
    host.process({Ramp(32, 0, 0), Ramp(32, 0, 0)}, out, 32);
    // The adapter keeps one event list across blocks. If it were not emptied for each block, the
    // two notes would be played again here.
    EXPECT_EQ(lastSnapshot().midiCount, 0);
  }
}

TEST_F(AaxAdapterTest, AContextWithoutAWrapperIsSkippedAndTheOthersRun) {
  ASSERT_EQ(describe(), AAX_SUCCESS);
  Instance& first = instance(kStereo, kStereo);
  Instance& second = instance(kStereo, kStereo);
  const std::vector<std::vector<float>> in = {Ramp(8, 0.5f, 0.01f), Ramp(8, -0.5f, 0.01f)};
  // Fills both contexts without running them, so that they can be handed over below in a single
  // batch, as a host may do with several instances.
  first.prepare(in, 8);
  second.prepare(in, 8);
  // Clears the word through which the process procedure finds its adapter, leaving a null wrapper
  // in an otherwise complete context.
  std::memset(first.privateData(Aax::kFieldWrapper), 0, sizeof(void*));
  void* batch[2] = {first.context(), second.context()};
  // The end pointer is one past the last context, so the batch covers exactly two.
  Aax::ProcessStereo(batch, batch + 2);
  std::vector<std::vector<float>> out1, out2;
  first.collect(out1, 8);
  second.collect(out2, 8);
  // The host fills the output buffers with -123 beforehand, so that value still being there shows
  // that nothing was written for this context.
  EXPECT_EQ(out1[0], std::vector<float>(8, -123.0f));  // untouched
  // The second context follows the one without a wrapper, so a loop that stopped there instead of
  // moving on would fail here.
  EXPECT_EQ(out2, in);
}

TEST_F(AaxAdapterTest, ResetFieldDataWritesTheWholeWrapperAddress) {
  ASSERT_EQ(describe(), AAX_SUCCESS);
  Instance& host = instance(kStereo, kStereo);
  auto* wrapper = dynamic_cast<AaxAdapter*>(host.parameters());
  ASSERT_NE(wrapper, nullptr);
  void* stored = nullptr;
  std::memcpy(&stored, host.privateData(Aax::kFieldWrapper), sizeof stored);
  // The stored address must be that of the AaxAdapter object itself. The class has two bases, and
  // a pointer to one of them may differ from it; the process procedure gets a bare void* and has
  // no means to correct that.
  EXPECT_EQ(stored, static_cast<void*>(wrapper));

  uint8_t block[16];
  std::memset(block, 0xAB, sizeof block);
  // The size passed is larger than the four bytes an index needs, and the 0xAB pattern shows that
  // the whole block is cleared. A zero here also means "no side-chain" to the process code.
  EXPECT_EQ(host.parameters()->ResetFieldData(Aax::kFieldSideChain, block, sizeof block), AAX_SUCCESS);
  for (uint8_t b : block) EXPECT_EQ(b, 0);
  // A field too small for an address gets none (and no overrun).
  uint8_t small[4] = {1, 2, 3, 4};
  // Four bytes cannot hold an address on a 64-bit system, so the call reports an error. The field
  // is still cleared, so no part of a pointer is left in it.
  EXPECT_NE(host.parameters()->ResetFieldData(Aax::kFieldWrapper, small, sizeof small), AAX_SUCCESS);
  for (uint8_t b : small) EXPECT_EQ(b, 0);
}

// ------------------------------------------------------------ parameters

TEST_F(AaxAdapterTest, TheMasterBypassReachesThePlugin) {
  ASSERT_EQ(describe(), AAX_SUCCESS);
  Instance& host = instance(kStereo, kStereo);
  ZovStub::StubPlugin* stub = ZovStub::LastInstance();
  // The stub has no host-visible parameters here, so the master bypass made by the adapter is the
  // whole list.
  EXPECT_EQ(host.parameterIds(), std::vector<std::string>{"MasterBypassID"});
  AAX_CString id, name;
  ASSERT_EQ(host.parameters()->GetMasterBypassParameter(&id), AAX_SUCCESS);
  EXPECT_EQ(id.str(), "MasterBypassID");
  ASSERT_EQ(host.parameters()->GetParameterName("MasterBypassID", &name), AAX_SUCCESS);
  EXPECT_EQ(name.str(), "Master Bypass");
  int32_t steps = 0, type = -1;
  host.parameters()->GetParameterNumberOfSteps("MasterBypassID", &steps);
  host.parameters()->GetParameterType("MasterBypassID", &type);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(type, AAX_eParameterType_Discrete);
  EXPECT_EQ(host.valueText("MasterBypassID"), "bypass");

  struct Step {
    double value;
    AAX_EUpdateSource source;
    bool bypassed;
  };
  // The steps build on each other. The second asks for 0 with the chunk source and the plug-in
  // stays bypassed from the first; the third asks for the same value with another source and gets
  // through.
  const Step steps_[] = {{1.0, AAX_eUpdateSource_Unspecified, true},
                         {0.0, AAX_eUpdateSource_Chunk, true},  // from a chunk: ignored
                         {0.0, AAX_eUpdateSource_Delay, false},
                         {1.0, AAX_eUpdateSource_Parameter, true}};
  for (const Step& s : steps_) {
    EXPECT_EQ(host.update("MasterBypassID", s.value, s.source), AAX_SUCCESS);
    EXPECT_EQ(stub->bypassed(), s.bypassed);
  }
  EXPECT_EQ(host.valueText("MasterBypassID"), "on");
  // The bypass value is posted to the algorithm's data port.
  float posted = 0.0f;
  // The port holds raw bytes, so the float is copied out rather than read through a cast pointer.
  std::memcpy(&posted, host.portData(Aax::kFieldBypassPort).data(), sizeof posted);
  EXPECT_EQ(posted, 1.0f);
  // Unknown identifiers reach only the SDK, which refuses them.
  EXPECT_EQ(host.update("NoSuchParameter", 1.0), AAX_ERROR_INVALID_PARAMETER_ID);
  // A null identifier gets the same answer as an unknown one.
  EXPECT_EQ(host.parameters()->UpdateParameterNormalizedValue(nullptr, 1.0, AAX_eUpdateSource_Unspecified),
            AAX_ERROR_INVALID_PARAMETER_ID);
}

TEST_F(AaxAdapterTest, HostVisibleParametersBecomeNormalisedHostParameters) {
  configure({ZovStub::DefaultDescription()}, true);
  ASSERT_EQ(describe(), AAX_SUCCESS);
  Instance& host = instance(kStereo, kStereo);
  ZovStub::StubPlugin* stub = ZovStub::LastInstance();
  // The plug-in's host-visible parameters come first, in host index order, and the master bypass
  // follows. This is why a host index is also a position in the host's list.
  const std::vector<std::string> expected = {"StubGain", "StubMode", "StubFreeze", "MasterBypassID"};
  EXPECT_EQ(host.parameterIds(), expected);
  auto hostIndex = [&](int32_t i) {
    return static_cast<Framework::ParameterProperty*>(stub->getParameter(i))->hostIndex.load();
  };
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(hostIndex(i), i);
  // The fourth parameter exists in the plug-in but has no host index, so the adapter must leave it
  // out of the list above.
  EXPECT_EQ(hostIndex(3), -1);  // not host-visible

  AAX_CString name;
  ASSERT_EQ(host.parameters()->GetParameterName("StubGain", &name), AAX_SUCCESS);
  EXPECT_EQ(name.str(), "StubGain");  // the key names the parameter
  double defaultValue = 0.0;
  host.parameters()->GetParameterDefaultNormalizedValue("StubGain", &defaultValue);
  EXPECT_DOUBLE_EQ(defaultValue, 0.5);  // 1 of 0..2
  EXPECT_EQ(host.valueText("StubGain"), "0.50");
  bool automatable = false;
  host.parameters()->GetParameterIsAutomatable("StubGain", &automatable);
  EXPECT_TRUE(automatable);

  // Host updates reach the plug-in, except those from a chunk; none of
  // them is the master bypass.
  struct Step {
    const char* id;
    double value;
    AAX_EUpdateSource source;
    float plain;  // the plug-in parameter's value afterwards
    int32_t index;
  };
  // Host values run from 0 to 1 and are scaled to each parameter's own range: 0.25 of StubGain's 0
  // to 2 is 0.5, and 1.0 of StubMode is its maximum, 3. The third step carries the chunk source,
  // so the 0.5 of the step before stays.
  const Step steps[] = {{"StubGain", 1.0, AAX_eUpdateSource_Unspecified, 2.0f, 0},
                        {"StubGain", 0.25, AAX_eUpdateSource_Parameter, 0.5f, 0},
                        {"StubGain", 0.0, AAX_eUpdateSource_Chunk, 0.5f, 0},
                        {"StubMode", 1.0, AAX_eUpdateSource_Delay, 3.0f, 1},
                        {"StubFreeze", 1.0, AAX_eUpdateSource_Unspecified, 1.0f, 2}};
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.id) + " " + std::to_string(s.source));
    EXPECT_EQ(host.update(s.id, s.value, s.source), AAX_SUCCESS);
    EXPECT_FLOAT_EQ(stub->getParameter(s.index)->getValue(), s.plain);
  }
  EXPECT_FALSE(stub->bypassed());
  // Not-a-number is refused before it reaches the plug-in, which keeps the 0.5 that the second
  // step gave it.
  EXPECT_EQ(host.update("StubGain", std::nan("")), AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_FLOAT_EQ(stub->getParameter(0)->getValue(), 0.5f);
}

TEST_F(AaxAdapterTest, EditGesturesReachTheHostsAutomation) {
  configure({ZovStub::DefaultDescription()}, true);
  ASSERT_EQ(describe(), AAX_SUCCESS);
  Instance& host = instance(kStereo, kStereo);
  ZovStub::StubPlugin* stub = ZovStub::LastInstance();
  // From here the test acts as the plug-in's editor would, calling the adapter through the
  // services it was given.
  Framework::HostServices* services = stub->hostCallback;
  host.clearAutomationLog();
  // The answer is false even though the gesture reaches the host, as the log below shows. A caller
  // cannot tell success from this result.
  EXPECT_FALSE(services->beginEdit(0));
  services->automate(0, 0.25f);
  EXPECT_FALSE(services->endEdit(0));
  // Index 3 is one past the last host-visible parameter. The host does have a fourth one there,
  // the master bypass, but host indexes do not reach it and the log must stay without it.
  for (int32_t outside : {-1, 3}) {
    services->beginEdit(outside);
    services->automate(outside, 1.0f);
    services->endEdit(outside);
  }
  const std::vector<std::string> expected = {"touch StubGain", "set StubGain 0.2500", "release StubGain"};
  EXPECT_EQ(host.automationLog(), expected);
  // The host answered the request at once: the plug-in is not told twice
  // (it keeps its own value here), but the host's copy takes the value.
  EXPECT_FLOAT_EQ(stub->getParameter(0)->getValue(), 1.0f);
  EXPECT_DOUBLE_EQ(host.normalizedValue("StubGain"), 0.25);
}

// The plug-in replaced its values as a whole (a preset loaded in its
// editor): the host hears of every parameter whose copy it holds at another
// value, and its copies read the plug-in's values again.
TEST_F(AaxAdapterTest, ReplacedValuesArePostedToTheHost) {
  configure({ZovStub::DefaultDescription()}, true);
  ASSERT_EQ(describe(), AAX_SUCCESS);
  Instance& host = instance(kStereo, kStereo);
  ZovStub::StubPlugin* stub = ZovStub::LastInstance();
  // Sets the value inside the plug-in without telling the host, so the two sides disagree until
  // parametersChanged is called.
  stub->getParameter(0)->setPlain(2.0f);  // StubGain: normalised 1
  stub->getParameter(2)->setPlain(1.0f);  // StubFreeze on; StubMode stays
  host.clearAutomationLog();
  stub->hostCallback->parametersChanged(0);
  // Parameters are posted in host index order, and StubMode is absent because the host's copy
  // already matches.
  EXPECT_EQ(host.automationLog(), (std::vector<std::string>{"set StubGain 1.0000", "set StubFreeze 1.0000"}));
  for (int32_t i : {0, 1, 2}) {
    Framework::IPluginParameter* p = stub->getParameter(i);
    EXPECT_FLOAT_EQ(float(host.normalizedValue(p->getKey())), float(p->getNormalized())) << p->getKey();
  }
  EXPECT_FLOAT_EQ(stub->getParameter(0)->getValue(), 2.0f);
  host.clearAutomationLog();
  // The first call brought the host's copies up to date, so a second one finds no difference.
  // Without that comparison, each call would write automation for all parameters.
  stub->hostCallback->parametersChanged(0);
  EXPECT_TRUE(host.automationLog().empty()) << "nothing differs any more";
}

TEST_F(AaxAdapterTest, APluginBypassParameterReplacesTheMasterBypass) {
  configure({ZovStub::DefaultDescription()}, false, true);
  ASSERT_EQ(describe(), AAX_SUCCESS);
  Instance& host = instance(kStereo, kStereo);
  ZovStub::StubPlugin* stub = ZovStub::LastInstance();
  EXPECT_EQ(host.parameterIds(), std::vector<std::string>{"Bypass"});
  AAX_CString id;
  ASSERT_EQ(host.parameters()->GetMasterBypassParameter(&id), AAX_SUCCESS);
  EXPECT_EQ(id.str(), "Bypass");
  // The plug-in's bypass is an ordinary parameter to the host, so the update reaches it by the
  // parameter route.
  EXPECT_EQ(host.update("Bypass", 1.0), AAX_SUCCESS);
  EXPECT_FLOAT_EQ(stub->getParameter(0)->getValue(), 1.0f);
  EXPECT_EQ(host.update("MasterBypassID", 1.0), AAX_ERROR_INVALID_PARAMETER_ID);
  // rfind with position 0 tests whether the line starts with the text. No line may, since the
  // plug-in would otherwise be told of the bypass twice, by its parameter and by a separate call.
  for (const auto& line : stub->recorder().lines()) EXPECT_EQ(line.rfind("setBypass", 0), std::string::npos) << line;
  // The bypass value goes to the algorithm's data port all the same.
  float posted = 0.0f;
  std::memcpy(&posted, host.portData(Aax::kFieldBypassPort).data(), sizeof posted);
  EXPECT_EQ(posted, 1.0f);
}

TEST_F(AaxAdapterTest, ARefusedStateLeavesDefaultsOnBothSides) {
  configure({ZovStub::DefaultDescription()}, true);
  ASSERT_EQ(describe(), AAX_SUCCESS);
  Instance& host = instance(kStereo, kStereo);
  ZovStub::StubPlugin* stub = ZovStub::LastInstance();
  ASSERT_EQ(host.update("StubGain", 1.0), AAX_SUCCESS);
  ASSERT_EQ(host.update("StubMode", 1.0), AAX_SUCCESS);
  Instance::Chunk moved;
  // Saved with both parameters at their maximum, so this state differs from the defaults and can
  // be told from a refused one at the end.
  ASSERT_EQ(host.saveChunk(kStateChunk, moved), AAX_SUCCESS);

  std::vector<uint8_t> cut(moved.data.begin(), moved.data.end() - 3);
  std::vector<uint8_t> huge = moved.data;
  for (size_t i = 0; i < 8 && i < huge.size(); ++i) huge[i] = 0xFF;
  // Three kinds of damage: a state cut short by three bytes, one whose first eight bytes are all
  // 0xFF, and 5000 bytes that were never a state.
  for (const auto& hostile : {cut, huge, std::vector<uint8_t>(5000, 0x7F)}) {
    // Moves StubGain off its default before each attempt; otherwise the second and third attempts
    // would pass without the plug-in doing anything.
    ASSERT_EQ(host.update("StubGain", 1.0), AAX_SUCCESS);
    // The host gets success even though the plug-in refused the bytes. What counts is that both
    // sides end at the same values, here the defaults.
    EXPECT_EQ(host.restoreChunk(kStateChunk, hostile), AAX_SUCCESS);
    EXPECT_FLOAT_EQ(stub->getParameter(0)->getValue(), 1.0f);  // the default
    EXPECT_DOUBLE_EQ(host.normalizedValue("StubGain"), 0.5);   // and the host sees it
    EXPECT_DOUBLE_EQ(host.normalizedValue("StubMode"), 0.0);
  }
  // The undamaged state still restores after three refusals, so a bad chunk leaves nothing behind
  // that blocks a good one.
  EXPECT_EQ(host.restoreChunk(kStateChunk, moved.data), AAX_SUCCESS);
  EXPECT_FLOAT_EQ(stub->getParameter(0)->getValue(), 2.0f);
  EXPECT_DOUBLE_EQ(host.normalizedValue("StubGain"), 1.0);
  EXPECT_DOUBLE_EQ(host.normalizedValue("StubMode"), 1.0);
}

TEST_F(AaxAdapterTest, AnExceptionInsideACallBecomesAnErrorResult) {
  ASSERT_EQ(describe(), AAX_SUCCESS);
  Instance& host = instance(kStereo, kStereo);
  // A host string that fails to take its text (as an exhausted allocator
  // would): nothing may unwind into the host.
  struct ThrowingString final : AAX_IString {
    const char* Get() const override { return ""; }
    void Set(const char*) override { throw std::bad_alloc(); }
    uint32_t Length() const override { return 0; }
    uint32_t MaxLength() const override { return 0; }
  } text;
  AAX_IEffectParameters* p = host.parameters();
  // The calls below cover getters of the SDK's base class as well as GetMasterBypassParameter,
  // which the adapter overrides. Each has to catch the exception on its own, as the host calls
  // them directly.
  EXPECT_EQ(p->GetParameterName("MasterBypassID", &text), AAX_ERROR_UNKNOWN_EXCEPTION);
  EXPECT_EQ(p->GetParameterIDFromIndex(0, &text), AAX_ERROR_UNKNOWN_EXCEPTION);
  EXPECT_EQ(p->GetParameterValueString("MasterBypassID", &text, 32), AAX_ERROR_UNKNOWN_EXCEPTION);
  EXPECT_EQ(p->GetMasterBypassParameter(&text), AAX_ERROR_UNKNOWN_EXCEPTION);
}

TEST_F(AaxAdapterTest, ChangeCountsGrowWithEveryRequest) {
  ASSERT_EQ(describe(), AAX_SUCCESS);
  Instance& host = instance(kStereo, kStereo);
  // Nothing is edited between the calls, yet the count rises by one each time. It therefore tells
  // a host to look again, not how many edits were made.
  for (int32_t expected : {1, 2, 3}) {
    int32_t count = 0;
    ASSERT_EQ(host.parameters()->GetNumberOfChanges(&count), AAX_SUCCESS);
    EXPECT_EQ(count, expected);
  }
}

// ----------------------------------------------------------------- chunks

TEST_F(AaxAdapterTest, TheStateChunkRoundTrips) {
  ASSERT_EQ(describe(), AAX_SUCCESS);
  Instance& host = instance(kStereo, kStereo);
  int32_t count = 0;
  AAX_CTypeID first = 0, second = 0;
  ASSERT_EQ(host.parameters()->GetNumberOfChunks(&count), AAX_SUCCESS);
  // The SDK's own chunk keeps index 0 and the adapter's state chunk follows at index 1; index 2 is
  // past the end and is refused.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(host.parameters()->GetChunkIDFromIndex(0, &first), AAX_SUCCESS);
  EXPECT_EQ(host.parameters()->GetChunkIDFromIndex(1, &second), AAX_SUCCESS);
  EXPECT_EQ(first, AAX_CEffectParameters::kSdkChunkID);
  EXPECT_EQ(second, kStateChunk);
  EXPECT_NE(host.parameters()->GetChunkIDFromIndex(2, &second), AAX_SUCCESS);

  // Contains a zero byte and one above 127 on purpose: the state is binary, and code that treated
  // it as text would stop at the sixth byte.
  const std::vector<uint8_t> state = {'s', 't', 'a', 't', 'e', 0, 1, 2, 3, 250};
  ASSERT_EQ(host.restoreChunk(kStateChunk, state), AAX_SUCCESS);
  EXPECT_TRUE(ZovStub::LastInstance()->recorder().contains("setState 10"));
  Instance::Chunk chunk;
  ASSERT_EQ(host.saveChunk(kStateChunk, chunk), AAX_SUCCESS);
  EXPECT_EQ(chunk.version, 1);
  EXPECT_EQ(chunk.name, "DoruvOSChunk");
  EXPECT_EQ(chunk.data, state);

  bool equal = false;
  AAX_SPlugInChunk record{};
  record.fChunkID = kStateChunk;
  EXPECT_EQ(host.parameters()->CompareActiveChunk(&record, &equal), AAX_SUCCESS);
  EXPECT_TRUE(equal);
}

TEST_F(AaxAdapterTest, GetChunkNeedsItsSizeRequestAndARecordThatHoldsTheState) {
  ASSERT_EQ(describe(), AAX_SUCCESS);
  Instance& host = instance(kStereo, kStereo);
  ASSERT_EQ(host.restoreChunk(kStateChunk, std::vector<uint8_t>(100, 7)), AAX_SUCCESS);

  // Storage made of 64-bit words is aligned well enough for a chunk record, and its 512 bytes
  // leave room for the record's header with the 100 state bytes behind it.
  std::vector<uint64_t> storage(64, 0);
  auto* record = reinterpret_cast<AAX_SPlugInChunk*>(storage.data());
  // Large enough for the 100-byte state, so the refusal comes from the missing GetChunkSize call
  // and not from the record's size.
  record->fSize = 200;
  EXPECT_EQ(host.parameters()->GetChunk(kStateChunk, record), AAX_ERROR_INCORRECT_CHUNK_SIZE);

  uint32_t size = 0;
  ASSERT_EQ(host.parameters()->GetChunkSize(kStateChunk, &size), AAX_SUCCESS);
  EXPECT_EQ(size, 100u);
  // A record smaller than the state gets nothing written.
  std::memset(storage.data(), 0x5A, storage.size() * sizeof(uint64_t));
  // One byte less than the state. The 0x5A pattern laid down before shows that neither the size
  // nor the data is touched when the record is refused.
  record->fSize = 99;
  EXPECT_EQ(host.parameters()->GetChunk(kStateChunk, record), AAX_ERROR_INCORRECT_CHUNK_SIZE);
  EXPECT_EQ(record->fSize, 99);
  EXPECT_EQ(uint8_t(record->fData[0]), 0x5A);
  EXPECT_EQ(host.parameters()->GetChunk(kStateChunk, nullptr), AAX_ERROR_NULL_OBJECT);
  // The editor loads a preset between the host's two calls: the record
  // still gets the state of the size request, not bytes of a freed buffer.
  const std::vector<uint8_t> preset(3000, 9);
  // Changes the live state from 100 to 3000 bytes. Copying that into the record, which has room
  // for 100, would run past its end, so GetChunk has to use the copy made at the size request.
  ZovStub::LastInstance()->setState(preset.data(), static_cast<int32_t>(preset.size()));
  record->fSize = 100;
  EXPECT_EQ(host.parameters()->GetChunk(kStateChunk, record), AAX_SUCCESS);
  // The comparison covers all 32 bytes of the name field, so the rest of it must be zeroed;
  // leftovers of the 0x5A pattern would fail.
  EXPECT_EQ(std::memcmp(record->fName, "DoruvOSChunk\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 32), 0);
  EXPECT_EQ(std::vector<uint8_t>(record->fData, record->fData + 100), std::vector<uint8_t>(100, 7));
}

TEST_F(AaxAdapterTest, HostileStateRecordsAreRefused) {
  ASSERT_EQ(describe(), AAX_SUCCESS);
  Instance& host = instance(kStereo, kStereo);
  ZovStub::StubPlugin* stub = ZovStub::LastInstance();
  stub->recorder().clear();
  // The third argument replaces the size in the record while three real bytes follow. A negative
  // size turned into an unsigned one would become a huge length, so it must be refused first.
  EXPECT_EQ(host.restoreChunk(kStateChunk, {1, 2, 3}, -1), AAX_ERROR_INCORRECT_CHUNK_SIZE);
  EXPECT_EQ(host.restoreChunk(kStateChunk, {1, 2, 3}, INT32_MIN), AAX_ERROR_INCORRECT_CHUNK_SIZE);
  EXPECT_EQ(host.parameters()->SetChunk(kStateChunk, nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_FALSE(stub->recorder().contains("setState 3"));
  // An unknown chunk identifier reaches only the SDK.
  EXPECT_EQ(host.restoreChunk(AAX_FourCC("what"), {1, 2, 3}), AAX_ERROR_INVALID_CHUNK_ID);
  // The recorder was emptied at the start, so this shows that none of the refused records led to a
  // call on the plug-in.
  EXPECT_TRUE(stub->recorder().lines().empty());
}

TEST_F(AaxAdapterTest, HostileSdkChunksChangeNothing) {
  ASSERT_EQ(describe(), AAX_SUCCESS);
  Instance& host = instance(kStereo, kStereo);
  ASSERT_EQ(host.update("MasterBypassID", 1.0), AAX_SUCCESS);
  Instance::Chunk good;
  ASSERT_EQ(host.saveChunk(AAX_CEffectParameters::kSdkChunkID, good), AAX_SUCCESS);
  // The smallest chunk with one parameter is 27 bytes: a 4-byte count, one byte for the
  // identifier's length, the 14 characters of MasterBypassID and an 8-byte value. The edits below
  // rely on these positions.
  ASSERT_GE(good.data.size(), 4u + 1 + 14 + 8);

  auto withCount = [&](uint32_t n) {
    std::vector<uint8_t> d = good.data;
    // Overwrites the count at the front and leaves the records as they are, so count and contents
    // disagree.
    std::memcpy(d.data(), &n, 4);
    return d;
  };
  auto withValue = [&](double v) {
    std::vector<uint8_t> d = good.data;
    // The last eight bytes are the value of the last parameter in the chunk.
    std::memcpy(d.data() + d.size() - 8, &v, 8);
    return d;
  };
  std::vector<uint8_t> badLength = good.data;
  // Byte 4 comes right after the count and holds the identifier's length, 14 in the good chunk.
  // With 200 the identifier would reach beyond the end of the data.
  badLength[4] = 200;
  std::vector<uint8_t> trailing = good.data;
  trailing.push_back(0);
  // Apart from the two bad values, not-a-number and 7 outside the range 0 to 1, the entries
  // disagree with their own length: too short for the count, one byte missing, more parameters
  // announced than present, or a byte left over.
  const std::vector<std::vector<uint8_t>> hostile = {
      {},
      {1, 0},
      std::vector<uint8_t>(good.data.begin(), good.data.end() - 1),
      withCount(0xFFFFFFFFu),
      withCount(2),
      withValue(std::nan("")),
      withValue(7.0),
      badLength,
      trailing,
  };
  for (size_t i = 0; i < hostile.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(host.restoreChunk(AAX_CEffectParameters::kSdkChunkID, hostile[i]), AAX_ERROR_INCORRECT_CHUNK_SIZE);
    // The bypass was set to 1 beforehand and must still be 1, so a chunk is checked before any of
    // its values is applied.
    EXPECT_EQ(host.normalizedValue("MasterBypassID"), 1.0);
  }
  // The good chunk restores through the host's automation.
  ASSERT_EQ(host.update("MasterBypassID", 0.0), AAX_SUCCESS);
  EXPECT_EQ(host.restoreChunk(AAX_CEffectParameters::kSdkChunkID, good.data), AAX_SUCCESS);
  EXPECT_EQ(host.normalizedValue("MasterBypassID"), 1.0);
  // The plug-in hears of this restore although an update with the chunk source would be ignored,
  // because the value comes back as a host automation request.
  EXPECT_TRUE(ZovStub::LastInstance()->bypassed());
}

// ---------------------------------------------------------- host services

TEST_F(AaxAdapterTest, HostServicesReachTheController) {
  ASSERT_EQ(describe(), AAX_SUCCESS);
  AaxHost::HostSettings settings;
  settings.hostName = std::string(300, 'h');  // longer than the plug-in's buffer
  Instance& host = instance(kStereo, kStereo, settings);
  Framework::HostServices* services = ZovStub::LastInstance()->hostCallback;
  ASSERT_NE(services, nullptr);
  EXPECT_EQ(services->getHostKind(), 5);

  // Eight bytes more than the plug-in's buffer size, filled with x, so a write beyond that size
  // can be seen.
  char text[Framework::kHostTextSize + 8];
  std::memset(text, 'x', sizeof text);
  EXPECT_TRUE(services->getHostProduct(text));
  // The 300 characters are cut to leave room for the terminating zero within the buffer size.
  EXPECT_EQ(std::strlen(text), size_t(Framework::kHostTextSize - 1));
  EXPECT_EQ(text[Framework::kHostTextSize], 'x');

  EXPECT_TRUE(services->setLatency(77));
  EXPECT_EQ(host.latency(), 77);

  // With no transport set, the tempo is the same fallback that a block would get. The next request
  // sees the new transport without a block in between.
  EXPECT_FLOAT_EQ(services->getTempo(), 10.0f);
  host.setTransport({133.0, true, 0});
  EXPECT_FLOAT_EQ(services->getTempo(), 133.0f);

  // No host-visible parameter: every index is out of range.
  host.clearAutomationLog();
  // Index 0 is refused too: the master bypass is the host's first parameter here but has no host
  // index of its own.
  for (int32_t index : {-1, 0, 1}) {
    EXPECT_FALSE(services->beginEdit(index));
    services->automate(index, 0.5f);
    EXPECT_FALSE(services->endEdit(index));
  }
  EXPECT_TRUE(host.automationLog().empty());
}

TEST_F(AaxAdapterTest, AHostWithoutASampleRateGetsTheFallbackRate) {
  ASSERT_EQ(describe(), AAX_SUCCESS);
  AaxHost::HostSettings settings;
  // Has to be set before the instance is created, as the adapter gives the plug-in its rate during
  // initialisation.
  settings.sampleRate = std::nullopt;
  instance(kStereo, kStereo, settings);
  EXPECT_TRUE(ZovStub::LastInstance()->recorder().contains("setSampleRate 44100"));
}

// ------------------------------------------------------------------- GUI

struct NativeContainer final : AAX_IViewContainer {
  // This type is what makes AaxEditor::CreateViewContainer open the editor.
  int32_t GetType() override { return AAX_eViewContainer_Type_NativeWindow; }
  // The container's own address stands for the window, enough for a test that needs a non-null
  // handle and draws nothing.
  void* GetPtr() override { return this; }
  AAX_Result SetViewSize(AAX_Point&) override { return AAX_SUCCESS; }
};

TEST_F(AaxAdapterTest, TheEditorOpensInANativeViewContainerAndReportsItsSizeOnce) {
  ASSERT_EQ(describe(), AAX_SUCCESS);
  Instance& host = instance(kStereo, kStereo);
  ZovStub::Recorder& log = ZovStub::LastInstance()->recorder();
  ASSERT_EQ(host.createGui(), AAX_SUCCESS);

  AAX_Point point;
  point.horz = 5.0f;
  point.vert = 6.0f;
  // Succeeds without an editor and leaves the caller's values as they were, so a caller has to
  // initialise the point itself.
  EXPECT_EQ(host.gui()->GetViewSize(&point), AAX_SUCCESS);
  EXPECT_EQ(point.horz, 5.0f);  // no editor yet: unchanged
  EXPECT_EQ(point.vert, 6.0f);

  // Another kind of container opens nothing.
  ASSERT_EQ(host.openView(reinterpret_cast<void*>(0x1111), 1), AAX_SUCCESS);
  EXPECT_EQ(ZovStub::LastInstance()->editor()->parent(), nullptr);
  // The size is still pending although nothing was opened, so this wake-up reports it once. With
  // no editor to ask, the report is the 0 that the new point starts with.
  host.gui()->TimerWakeup();
  ASSERT_EQ(host.viewSizes().size(), 1u);
  EXPECT_EQ(host.viewSizes()[0].horz, 0.0f);

  log.clear();
  void* window = reinterpret_cast<void*>(0x1234);
  ASSERT_EQ(host.openView(window), AAX_SUCCESS);
  const std::vector<std::string> lines = log.lines();
  // Exactly these two calls in this order: the editor has to know the kind of parent window before
  // it is opened in it.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "editor.setParentWindowType 0");
  EXPECT_EQ(lines[1].rfind("editor.open ", 0), 0u);
  EXPECT_EQ(ZovStub::LastInstance()->editor()->parent(), window);

  const int64_t idlesBefore = ZovStub::LastInstance()->editor()->idleCount();
  // Of the two wake-ups only the first sends the size, as it clears sizePending_. The flag is set
  // again when a view container is created or deleted.
  host.gui()->TimerWakeup();
  host.gui()->TimerWakeup();
  ASSERT_EQ(host.viewSizes().size(), 1u);
  EXPECT_EQ(host.viewSizes()[0].horz, float(ZovStub::kEditorWidth));
  EXPECT_EQ(host.viewSizes()[0].vert, float(ZovStub::kEditorHeight));
  // Each wake-up is a tick of the idle list, which idles the open editor.
  EXPECT_EQ(ZovStub::LastInstance()->editor()->idleCount(), idlesBefore + 2);

  log.clear();
  EXPECT_EQ(host.closeView(), AAX_SUCCESS);
  // A second close finds no open editor and returns early, so the log below has a single entry.
  EXPECT_EQ(host.closeView(), AAX_SUCCESS);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"editor.close"});
  const int64_t idlesClosed = ZovStub::LastInstance()->editor()->idleCount();
  // With the editor closed, a wake-up no longer ticks the idle list, so the count must stand
  // still.
  host.gui()->TimerWakeup();
  EXPECT_EQ(ZovStub::LastInstance()->editor()->idleCount(), idlesClosed);

  // Destroying the GUI object while the editor is open closes it.
  ASSERT_EQ(host.openView(window), AAX_SUCCESS);
  log.clear();
  host.destroyGui();
  EXPECT_EQ(log.lines(), std::vector<std::string>{"editor.close"});
}

TEST_F(AaxAdapterTest, TheGuiObjectSurvivesItsEffectObject) {
  ASSERT_EQ(describe(), AAX_SUCCESS);
  const ComponentRecord& c = *catalogue_.effects[0].component(kStereo, kStereo);
  // Created outside the fixture's list so that the test can delete it while the GUI object lives
  // on. The instance is also the controller passed to Initialize.
  auto host = std::make_unique<Instance>(catalogue_.effects[0], c);
  ASSERT_EQ(host->create(), AAX_SUCCESS);
  auto* gui = static_cast<AAX_IEffectGUI*>(catalogue_.effects[0].createGui());
  ASSERT_NE(gui, nullptr);
  ASSERT_EQ(gui->Initialize(host.get(), host->parameters()), AAX_SUCCESS);
  NativeContainer container;
  // Opens the plug-in's editor in this container, so there is an open editor when the plug-in goes
  // away.
  gui->SetViewContainer(&container);
  // The departing adapter calls pluginGone on its GUI object, which closes the editor and clears
  // the pointers to the plug-in and the adapter.
  host.reset();  // the plug-in and its editor go first
  // The size is still pending, so this wake-up does go to the container but has no editor left to
  // idle or to ask for its size.
  gui->TimerWakeup();
  gui->SetViewContainer(nullptr);
  // The destructor would take its leave of the adapter, which is already deleted; the cleared
  // owner pointer makes it skip that.
  delete gui;
}

TEST_F(AaxAdapterTest, AnEffectObjectFromElsewhereGivesTheGuiNoPlugin) {
  ASSERT_EQ(describe(), AAX_SUCCESS);
  Instance& host = instance(kStereo, kStereo);
  auto* gui = static_cast<AAX_IEffectGUI*>(catalogue_.effects[0].createGui());
  // A plain object of the SDK's class. The dynamic_cast in AaxEditor::Initialize gives null for
  // it, so the GUI object has no plug-in, yet Initialize still succeeds.
  AAX_CEffectParameters foreign;
  ASSERT_EQ(gui->Initialize(&host, &foreign), AAX_SUCCESS);
  NativeContainer container;
  gui->SetViewContainer(&container);
  // A plug-in does exist in the process, that of the other instance, and its editor must not be
  // opened in its place.
  EXPECT_EQ(ZovStub::LastInstance()->editor()->parent(), nullptr);
  delete gui;
}

// ---------------------------------------------------------- entry points

TEST_F(AaxAdapterTest, EntryPointsAnswerResultCodes) {
  EXPECT_EQ(ACFCanUnloadNow(nullptr), AAX_SUCCESS);
  ASSERT_EQ(describe(), AAX_SUCCESS);
  instance(kStereo, kStereo);
  // A living instance keeps the module in use; once the list is cleared below, unloading is
  // allowed again.
  EXPECT_EQ(ACFCanUnloadNow(nullptr), AAX_ERROR_MODULE_IN_USE);
  instances_.clear();
  EXPECT_EQ(ACFCanUnloadNow(nullptr), AAX_SUCCESS);

  uint64_t version = 0;
  EXPECT_EQ(ACFGetSDKVersion(&version), AAX_SUCCESS);
  EXPECT_EQ(version, AAX_LAYER_VERSION);
  EXPECT_EQ(ACFGetSDKVersion(nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(ACFRegisterPlugin(nullptr, nullptr), AAX_ERROR_NULL_OBJECT);
  // Starts as a valid pointer so that the check for null proves the function cleared it, even
  // though it reports that it is not implemented. It is set again before the second call for the
  // same reason.
  void* out = &version;
  EXPECT_EQ(ACFRegisterComponent(nullptr, 0, &out), AAX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(out, nullptr);
  out = &version;
  EXPECT_EQ(ACFGetClassFactory(nullptr, "anything", &out), AAX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
