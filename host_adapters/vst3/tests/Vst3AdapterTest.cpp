/*
 * Drives the VST 3 adapter through its host-side interfaces, with a stub plug-in behind it that
 * records what reaches it. The stub's configuration is shared by the whole process: SetUp installs
 * a default, a test may replace it, and it has to be in place before the Instance or factory that
 * reads it is created; TearDown resets it. Block supplies the audio buffers, while the host fakes
 * note callbacks and run the timers. The tests then compare what the host sees with what the stub
 * and the fakes recorded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "host_adapters/vst3/Vst3Adapter.h"
#include "host_adapters/vst3/Vst3EditorView.h"
#include "host_adapters/vst3/Vst3Registration.h"
#include "platform/vst3/Vst3HostObjects.h"
#include "platform/vst3/Vst3Strings.h"
#include "plugin_framework/ParameterProperty.h"
#include "plugin_framework/stub/StubPlugin.h"
#include "testing/FakeWindowEvents.h"

using namespace Vst3;

extern "C" IPluginFactory* GetPluginFactory();

namespace {

// A text that does not parse fails the test, but EXPECT does not leave the function, so the caller
// still gets the list as the parser left it.
PluginDescriptionList Descriptions(const char* text) {
  PluginDescriptionList list;
  EXPECT_TRUE(ZovStub::ParseDescriptions(text, list)) << text;
  return list;
}

// Starts from a fresh Config, so settings of an earlier call are not carried over. Without a text
// the descriptions are those a default Config brings along.
void ConfigureStub(const char* descriptions = nullptr, bool withEditor = true) {
  ZovStub::Config config;
  if (descriptions != nullptr) config.descriptions = Descriptions(descriptions);
  config.withEditor = withEditor;
  ZovStub::Configure(config);
}

// One instance as a host holds it: component, processor and controller of
// one single-component object, initialised, with our component handler.
struct Instance {
  explicit Instance(int32_t index = 0) {
    // The created object is taken as an IAudioProcessor first and then as the adapter. The adapter
    // has several interface bases, which can lie at different addresses, so the cast has to go
    // through the base that create answers with. The index travels inside the context pointer, the
    // same packing GetFactory uses for its classes.
    adapter = static_cast<Vst3Adapter*>(
        static_cast<IAudioProcessor*>(Vst3Adapter::create(reinterpret_cast<void*>(static_cast<intptr_t>(index)))));
    // After a failed creation the members keep their defaults: null pointers and kInternalError.
    // The destructor then has nothing to undo.
    if (adapter == nullptr) return;
    initResult = adapter->initialize(&host);
    adapter->setComponentHandler(&handler);
    // Read right after initialize, because a further Instance would make its own plug-in the last
    // one. Tests with two instances rely on each holding its own stub.
    stub = ZovStub::LastInstance();
  }
  ~Instance() {
    if (adapter == nullptr) return;
    // The plug-in is shut down before the reference is given back. The host and handler members
    // are still alive here, since members are destroyed after this body, so the adapter can call
    // them while it shuts down.
    adapter->terminate();
    adapter->release();
  }
  IComponent* component() { return adapter; }
  IAudioProcessor* processor() { return adapter; }
  IEditController* controller() { return adapter; }

  HostApplication host;
  ComponentHandler handler;
  Vst3Adapter* adapter = nullptr;
  ZovStub::StubPlugin* stub = nullptr;
  tresult initResult = kInternalError;
};

// Host buffers for one process call: stereo in, stereo out per bus.
struct Block {
  // Inputs are ramps that differ by channel: sample i of channel c is (c + 1) * 0.001 * (i + 1),
  // so the first sample is 0.001 in channel 0 and 0.002 in channel 1, and swapped channels show.
  // Outputs start at 99, a value the ramps do not reach in these tests, so an untouched output can
  // be told from a written one.
  Block(int frames, int inBuses, int outBuses, int inChannels = 2)
      : in(static_cast<size_t>(inBuses * inChannels), std::vector<float>(static_cast<size_t>(frames))),
        out(static_cast<size_t>(outBuses * 2), std::vector<float>(static_cast<size_t>(frames), 99.0f)) {
    for (size_t c = 0; c < in.size(); ++c) {
      for (int i = 0; i < frames; ++i) in[c][static_cast<size_t>(i)] = static_cast<float>(c + 1) * 0.001f * (i + 1);
    }
    // The pointer lists are filled completely before a bus takes an address inside them, because a
    // growing vector may move its elements. The process data refers to these members, so the block
    // must outlive the process call.
    for (auto& v : in) inPtrs.push_back(v.data());
    for (auto& v : out) outPtrs.push_back(v.data());
    for (int b = 0; b < inBuses; ++b) {
      AudioBusBuffers bus{};
      bus.numChannels = inChannels;
      // Channels lie bus after bus: with stereo inputs, bus 1 starts at pointer 2.
      bus.channelBuffers32 = inPtrs.data() + b * inChannels;
      inBus.push_back(bus);
    }
    for (int b = 0; b < outBuses; ++b) {
      AudioBusBuffers bus{};
      bus.numChannels = 2;
      bus.channelBuffers32 = outPtrs.data() + b * 2;
      outBus.push_back(bus);
    }
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numInputs = inBuses;
    data.numOutputs = outBuses;
    data.inputs = inBus.empty() ? nullptr : inBus.data();
    data.outputs = outBus.empty() ? nullptr : outBus.data();
  }
  std::vector<std::vector<float>> in, out;
  std::vector<float*> inPtrs, outPtrs;
  std::vector<AudioBusBuffers> inBus, outBus;
  ProcessData data{};
};

// A refused query becomes the text "(none)", so a comparison with an expected name fails visibly
// and does not read a record that was not filled.
std::string BusName(IComponent* c, int32_t type, int32_t dir, int32_t index) {
  BusInfo info{};
  if (c->getBusInfo(type, dir, index, &info) != kResultOk) return "(none)";
  return utf16ToUtf8(info.name, 128);
}

class Vst3AdapterTest : public ::testing::Test {
 protected:
  void SetUp() override { ConfigureStub(); }
  void TearDown() override { ZovStub::ResetConfiguration(); }
};

}  // namespace

// ---- Factory --------------------------------------------------------------

TEST_F(Vst3AdapterTest, FactoryIsSharedAndRegistersAtMostTenClasses) {
  // Twelve descriptions meet the limit of ten: GetFactory's loop ends after index 9, so the last
  // class is Ab10. Its id is the twelve prefix bytes followed by these four characters.
  ConfigureStub("Ab01;Ab02;Ab03;Ab04;Ab05;Ab06;Ab07;Ab08;Ab09;Ab10;Ab11;Ab12,Twelve,1,1,1002");
  IPluginFactory* a = GetPluginFactory();
  IPluginFactory* b = GetPluginFactory();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->countClasses(), 10);
  PClassInfo info{};
  ASSERT_EQ(a->getClassInfo(9, &info), kResultOk);
  EXPECT_EQ(std::memcmp(info.cid, "nrFqLBTZWRPRAb10", 16), 0);
  // Both calls handed out a reference to the same object, so two releases are needed before the
  // destructor clears gFactory. With one left over, the next call would return the old classes.
  b->release();
  a->release();
  // The last release destroyed it; the next call builds a new factory.
  ConfigureStub("Tbsc,ZOV Azido;Inst,Synth,1,2,1002");
  IPluginFactory* c = GetPluginFactory();
  ASSERT_EQ(c->countClasses(), 2);
  void* p = nullptr;
  // A successful query adds a reference of its own, which is why f3 and c are both released at the
  // end although they are one factory.
  ASSERT_EQ(c->queryInterface(IPluginFactory3::iid.bytes, &p), kResultOk);
  auto* f3 = static_cast<IPluginFactory3*>(p);
  const struct {
    int32_t index;
    const char* cid;
    const char* name;
    const char* sub;
  } cases[] = {{0, "nrFqLBTZWRPRTbsc", "ZOV Azido", "Fx|Rizevoder"}, {1, "nrFqLBTZWRPRInst", "Synth", "Instrument"}};
  // The two descriptions cover both branches of the sub-category choice in MakeClassInfo. Ids are
  // compared with memcmp over 16 bytes because they carry no terminating zero.
  for (const auto& k : cases) {
    PClassInfo2 c2{};
    PClassInfoW cw{};
    ASSERT_EQ(f3->getClassInfo2(k.index, &c2), kResultOk);
    ASSERT_EQ(f3->getClassInfoUnicode(k.index, &cw), kResultOk);
    EXPECT_EQ(std::memcmp(c2.cid, k.cid, 16), 0);
    EXPECT_STREQ(c2.name, k.name);
    EXPECT_STREQ(c2.subCategories, k.sub);
    EXPECT_STREQ(c2.category, "Audio Module Class");
    EXPECT_STREQ(c2.sdkVersion, "VST 3.1.0");
    EXPECT_EQ(c2.cardinality, kManyInstances);
    EXPECT_EQ(utf16ToUtf8(cw.name, 64), k.name);
    EXPECT_EQ(utf16ToUtf8(cw.vendor, 64), "Rizevoder");
  }
  PFactoryInfo fi{};
  ASSERT_EQ(f3->getFactoryInfo(&fi), kResultOk);
  // The factory's vendor is a constant of the registration header, while the class vendor checked
  // above comes from the description; the two texts differ.
  EXPECT_STREQ(fi.vendor, "Virururad Audio / Rizevoder");
  EXPECT_EQ(fi.flags, kFactoryUnicode);

  // Instance of class 1 serves description 1.
  ASSERT_EQ(f3->createInstance("nrFqLBTZWRPRInst", IComponent::iid.bytes, &p), kResultOk);
  auto* component = static_cast<IComponent*>(p);
  HostApplication host;
  ASSERT_EQ(component->initialize(&host), kResultOk);
  // Two outputs belong to description 1 alone, so the count shows that the context value given to
  // registerClass reached Vst3Adapter::create.
  EXPECT_EQ(component->getBusCount(kAudio, kOutput), 2);
  EXPECT_EQ(BusName(component, kAudio, kOutput, 1), "Synth Stereo Out 2");
  component->terminate();
  component->release();
  f3->release();
  c->release();
}

TEST_F(Vst3AdapterTest, FailedCreationAnswersAnErrorAndNoObject) {
  // With a single description, 0 is the one valid index.
  ConfigureStub("Tbsc,ZOV Azido");
  // Description index 5 does not exist: no plug-in can be created.
  EXPECT_EQ(Vst3Adapter::create(reinterpret_cast<void*>(intptr_t{5})), nullptr);
}

// ---- Set-up ----------------------------------------------------------------

TEST_F(Vst3AdapterTest, EffectSetUpAsTheHostSeesIt) {
  ConfigureStub("Tbsc,ZOV Azido");
  Instance inst;
  ASSERT_EQ(inst.initResult, kResultOk);
  IComponent* c = inst.component();
  EXPECT_EQ(c->getBusCount(kAudio, kInput), 1);
  EXPECT_EQ(BusName(c, kAudio, kInput, 0), "Stereo In");
  EXPECT_EQ(c->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(BusName(c, kAudio, kOutput, 0), "ZOV Azido Stereo Out 1");
  EXPECT_EQ(c->getBusCount(kEvent, kInput), 0);

  IEditController* e = inst.controller();
  // The stub has no parameters in this configuration, so the one the host sees is the adapter's
  // own bypass.
  ASSERT_EQ(e->getParameterCount(), 1);
  ParameterInfo p{};
  ASSERT_EQ(e->getParameterInfo(0, &p), kResultOk);
  EXPECT_EQ(p.id, Vst3Adapter::kBypassId);
  EXPECT_EQ(utf16ToUtf8(p.title, 128), "Bypass");
  EXPECT_EQ(p.stepCount, 1);
  // The mask lets further flags pass: the same bypass also carries kIsList, which the parameter
  // list test checks in full.
  EXPECT_EQ(p.flags & (kCanAutomate | kIsBypass), kCanAutomate | kIsBypass);
  char16_t text[128];
  ASSERT_EQ(e->getParamStringByValue(Vst3Adapter::kBypassId, 1.0, text), kResultOk);
  EXPECT_EQ(utf16ToUtf8(text, 128), "On");

  void* q = nullptr;
  ASSERT_EQ(c->queryInterface(IUnitInfo::iid.bytes, &q), kResultOk);
  auto* units = static_cast<IUnitInfo*>(q);
  EXPECT_EQ(units->getUnitCount(), 1);
  UnitInfo u{};
  ASSERT_EQ(units->getUnitInfo(0, &u), kResultOk);
  EXPECT_EQ(utf16ToUtf8(u.name, 128), "Root");
  EXPECT_EQ(u.parentUnitId, -1);
  EXPECT_EQ(units->getUnitInfo(1, &u), kResultFalse);
  EXPECT_EQ(units->getProgramListCount(), 0);
  units->release();

  ASSERT_EQ(c->queryInterface(IMidiMapping::iid.bytes, &q), kResultOk);
  auto* midi = static_cast<IMidiMapping*>(q);
  ParamID id = 0;
  // Controller 7 is a valid number, but this effect has no event input bus, so there is nothing to
  // map it to.
  EXPECT_EQ(midi->getMidiControllerAssignment(0, 0, 7, &id), kResultFalse);
  midi->release();
  EXPECT_EQ(inst.processor()->getTailSamples(), 576000000u);

  ASSERT_EQ(c->queryInterface(IProcessContextRequirements::iid.bytes, &q), kResultOk);
  // In the VST 3 interface, bits 2, 6 and 10 ask for the musical project time, the tempo and the
  // transport state. The transport test feeds these three and finds them in the plug-in's block.
  EXPECT_EQ(static_cast<IProcessContextRequirements*>(q)->getProcessContextRequirements(),
            (1u << 2) | (1u << 6) | (1u << 10));
  static_cast<IProcessContextRequirements*>(q)->release();

  // Our single component is recognised as one object.
  char cid[16];
  EXPECT_EQ(c->getControllerClassId(cid), kNotImplemented);
  EXPECT_EQ(c->queryInterface(IConnectionPoint::iid.bytes, &q), kNoInterface);
  // A second initialize without a terminate in between is refused, so the running plug-in is not
  // replaced.
  EXPECT_EQ(c->initialize(&inst.host), kResultFalse);
}

TEST_F(Vst3AdapterTest, InstrumentWithTwoOutputsGetsMidiBusAndControllerParameters) {
  ConfigureStub("Inst,Synth,1,2,1002,0,16,2");
  Instance inst;
  ASSERT_EQ(inst.initResult, kResultOk);
  EXPECT_EQ(BusName(inst.component(), kAudio, kOutput, 0), "Synth Stereo Out 1");
  EXPECT_EQ(BusName(inst.component(), kAudio, kOutput, 1), "Synth Stereo Out 2");
  EXPECT_EQ(BusName(inst.component(), kEvent, kInput, 0), "Midi In");
  // 16 channels with 130 controllers each make 2080 parameters, and the one in front is the
  // bypass. The 130 are the 128 MIDI controllers plus aftertouch (128) and pitch bend (129).
  EXPECT_EQ(inst.controller()->getParameterCount(), 1 + 2080);
  void* q = nullptr;
  ASSERT_EQ(inst.component()->queryInterface(IMidiMapping::iid.bytes, &q), kResultOk);
  auto* midi = static_cast<IMidiMapping*>(q);
  // An id is the base plus channel * 130 + controller: channel 1 with controller 7 gives 137, and
  // channel 15 with controller 129 gives 2079, the last of the 2080. The refused rows each step
  // just outside one range: bus 1, controller 130, controller -1 and channel 16.
  const struct {
    int32_t bus;
    int16_t channel, controller;
    tresult result;
    ParamID id;
  } cases[] = {{0, 1, 7, kResultOk, 0x43303030 + 137},
               {0, 15, 129, kResultOk, 0x43303030 + 15 * 130 + 129},
               {1, 1, 7, kResultFalse, 0},
               {0, 0, 130, kResultFalse, 0},
               {0, 0, -1, kResultFalse, 0},
               {0, 16, 7, kResultFalse, 0}};
  for (const auto& k : cases) {
    ParamID id = 0;
    EXPECT_EQ(midi->getMidiControllerAssignment(k.bus, k.channel, k.controller, &id), k.result);
    // A refused call makes no promise about the id, so it is compared after a success alone.
    if (k.result == kResultOk) {
      EXPECT_EQ(id, k.id);
    }
  }
  midi->release();
  ASSERT_EQ(inst.component()->queryInterface(IUnitInfo::iid.bytes, &q), kResultOk);
  auto* units = static_cast<IUnitInfo*>(q);
  ProgramListInfo list{};
  ASSERT_EQ(units->getProgramListInfo(0, &list), kResultOk);
  EXPECT_EQ(utf16ToUtf8(list.name, 128), "Presets");
  EXPECT_EQ(list.programCount, 2);
  char16_t name[128];
  // Index 5 lies past the list's two programs; the answer is still kResultOk, with a general name.
  ASSERT_EQ(units->getProgramName(Vst3Adapter::kProgramListId, 5, name), kResultOk);
  EXPECT_EQ(utf16ToUtf8(name, 128), "Default");
  units->release();
}

TEST_F(Vst3AdapterTest, InitializeAfterTerminateCreatesANewPlugin) {
  Instance inst;
  // inst.stub keeps pointing at this first plug-in after terminate, so everything later goes
  // through adapter->plugin().
  ZovStub::StubPlugin* first = inst.stub;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(inst.adapter->terminate(), kResultOk);
  EXPECT_EQ(inst.adapter->plugin(), nullptr);
  EXPECT_EQ(inst.adapter->terminate(), kResultOk);
  ASSERT_EQ(inst.adapter->initialize(&inst.host), kResultOk);
  ASSERT_NE(inst.adapter->plugin(), nullptr);
  // Still one parameter and one bus: entries left over from the first initialize would double the
  // counts.
  EXPECT_EQ(inst.controller()->getParameterCount(), 1);
  EXPECT_EQ(inst.component()->getBusCount(kAudio, kInput), 1);
}

TEST_F(Vst3AdapterTest, RefusedSampleSizeChangesNothing) {
  Instance inst;
  // Cleared so that the calls made during initialize do not hide a call caused by the refused
  // set-up.
  inst.stub->recorder().clear();
  ProcessSetup setup{kRealtime, kSample64, 512, 96000.0};
  EXPECT_EQ(inst.processor()->setupProcessing(&setup), kResultFalse);
  EXPECT_TRUE(inst.stub->recorder().lines().empty());
  // 1024 is the block size the adapter holds before a set-up has succeeded; the refused 512 must
  // not replace it.
  EXPECT_EQ(inst.adapter->processSetup().maxSamplesPerBlock, 1024);
  // The same record passes once the sample size is changed, so the refusal above was due to that
  // field and not to the rate or the block size.
  setup.symbolicSampleSize = kSample32;
  EXPECT_EQ(inst.processor()->setupProcessing(&setup), kResultOk);
  EXPECT_EQ(inst.stub->sampleRate(), 96000.0);
  EXPECT_EQ(inst.stub->blockSize(), 512);
  Block block(64, 1, 1);
  block.data.symbolicSampleSize = kSample64;
  // process checks the sample size for itself, even after a good set-up. The unchanged count shows
  // that the refused block did not reach the plug-in.
  const int64_t before = inst.stub->processCount();
  EXPECT_EQ(inst.processor()->process(&block.data), kResultFalse);
  EXPECT_EQ(inst.stub->processCount(), before);
}

TEST_F(Vst3AdapterTest, SetActiveResetsOnlyWhenSwitchedOn) {
  Instance inst;
  inst.stub->recorder().clear();
  inst.component()->setActive(1);
  inst.component()->setActive(0);
  inst.component()->setActive(1);
  // Comparing the complete list also proves that switching off calls nothing the recorder notes,
  // and that the second switching on resets again.
  EXPECT_EQ(inst.stub->recorder().lines(), (std::vector<std::string>{"reset", "reset"}));
}

// ---- Processing ------------------------------------------------------------

TEST_F(Vst3AdapterTest, PassThroughAndBlockLimits) {
  Instance inst;
  ProcessSetup setup{kRealtime, kSample32, 512, 44100.0};
  ASSERT_EQ(inst.processor()->setupProcessing(&setup), kResultOk);
  // The set-up allows 512 frames: exactly 512 pass and 513 are refused. Zero and negative counts
  // are accepted without running the plug-in, since hosts may send blocks without audio just to
  // deliver parameter changes.
  const struct {
    int frames;
    tresult result;
    bool processed;
  } cases[] = {{8, kResultOk, true},
               {512, kResultOk, true},
               {513, kResultFalse, false},
               {0, kResultOk, false},
               {-5, kResultOk, false}};
  for (const auto& k : cases) {
    // The buffers get at least one frame, so that a negative count does not become a huge vector
    // size and there is a first sample to inspect. The real count is put into the data afterwards.
    Block block(k.frames > 0 ? k.frames : 1, 1, 1);
    block.data.numSamples = k.frames;
    const int64_t before = inst.stub->processCount();
    EXPECT_EQ(inst.processor()->process(&block.data), k.result) << k.frames;
    EXPECT_EQ(inst.stub->processCount() - before, k.processed ? 1 : 0) << k.frames;
    if (k.processed) {
      EXPECT_EQ(block.out[0], block.in[0]);
      EXPECT_EQ(block.out[1], block.in[1]);
    } else {
      EXPECT_EQ(block.out[0][0], 99.0f) << "outputs must stay untouched";
    }
  }
}

TEST_F(Vst3AdapterTest, MonoInputFeedsBothChannelsAndMissingBusesSkipTheCall) {
  Instance inst;
  Block mono(32, 1, 1, 1);
  // The input bus has a single channel here, and its samples must show up unchanged on the left
  // and on the right.
  ASSERT_EQ(inst.processor()->process(&mono.data), kResultOk);
  EXPECT_EQ(mono.out[0], mono.in[0]);
  EXPECT_EQ(mono.out[1], mono.in[0]);

  Block noOutput(32, 1, 0);
  // Taken once for both calls below: a block without an output bus and one without an input bus
  // each answer kResultOk, yet the count must not move.
  const int64_t before = inst.stub->processCount();
  EXPECT_EQ(inst.processor()->process(&noOutput.data), kResultOk);
  Block noInput(32, 0, 1);
  EXPECT_EQ(inst.processor()->process(&noInput.data), kResultOk);
  EXPECT_EQ(inst.stub->processCount(), before);
}

TEST_F(Vst3AdapterTest, TransportReachesThePluginAndTheTempoCache) {
  Instance inst;
  // The value before a block has brought a tempo; from then on the cache holds the last usable
  // one.
  EXPECT_EQ(inst.adapter->getTempo(), 10.0f);
  ProcessContext pc{};
  // Just the playing bit is set, without the VST 3 bit that marks the tempo as valid. The tempo is
  // taken all the same, so the adapter judges the number and not that bit.
  pc.state = kPlaying;
  pc.tempo = 133.0;
  pc.projectTimeSamples = 4410;
  pc.projectTimeMusic = 2.5;
  Block block(16, 1, 1);
  block.data.processContext = &pc;
  ASSERT_EQ(inst.processor()->process(&block.data), kResultOk);
  ZovStub::ProcessSnapshot s;
  ASSERT_TRUE(inst.stub->lastProcess(s));
  EXPECT_EQ(s.tempo, 133.0f);
  EXPECT_TRUE(s.playing);
  EXPECT_EQ(s.samplePosition, 4410.0);
  EXPECT_EQ(s.ppqPosition, 2.5);
  EXPECT_FALSE(s.offline);
  EXPECT_EQ(inst.adapter->getTempo(), 133.0f);
  // The host's offline process mode reaches the plug-in with the block.
  block.data.processMode = kOffline;
  ASSERT_EQ(inst.processor()->process(&block.data), kResultOk);
  ASSERT_TRUE(inst.stub->lastProcess(s));
  EXPECT_TRUE(s.offline);
  block.data.processMode = kRealtime;
  // A tempo that is none keeps the last one; so does a block without context.
  pc.tempo = 0.0;
  // With the playing bit gone the plug-in must see a stopped transport, while the tempo of 0 is
  // replaced by the cached 133.
  pc.state = 0;
  ASSERT_EQ(inst.processor()->process(&block.data), kResultOk);
  ASSERT_TRUE(inst.stub->lastProcess(s));
  EXPECT_FALSE(s.playing);
  EXPECT_EQ(s.tempo, 133.0f) << "the block keeps the last good tempo too";
  EXPECT_EQ(inst.adapter->getTempo(), 133.0f);
  // Below the smallest positive f32 a tempo is none as well.
  pc.tempo = 1e-300;
  ASSERT_EQ(inst.processor()->process(&block.data), kResultOk);
  ASSERT_TRUE(inst.stub->lastProcess(s));
  // As a double 1e-300 is above zero, but narrowed to f32 it becomes 0. A check made before the
  // conversion would have let a tempo of 0 through.
  EXPECT_EQ(s.tempo, 133.0f);
  EXPECT_EQ(inst.adapter->getTempo(), 133.0f);
  block.data.processContext = nullptr;
  ASSERT_EQ(inst.processor()->process(&block.data), kResultOk);
  ASSERT_TRUE(inst.stub->lastProcess(s));
  // Without a context the block reports fixed values, tempo 100 and playing, and not the cached
  // 133. The cache itself stays as it was, as the last line checks.
  EXPECT_EQ(s.tempo, 100.0f);
  EXPECT_TRUE(s.playing);
  EXPECT_EQ(inst.adapter->getTempo(), 133.0f);
}

TEST_F(Vst3AdapterTest, MidiControllerChangesAndEventsBecomeRecords) {
  ConfigureStub("Inst,Synth,1,1,1002,0,16,1");
  Instance inst;
  ParameterChanges changes;
  // Only the last point of a queue counts; an empty queue carries nothing.
  changes.add(0x43303030 + 130 * 2 + 7, 0, 0.2);
  // 130 * 2 + 7 selects controller 7 on channel 2. Of its three points the last one counts, value
  // 1.0 at offset 128.
  changes.add(0x43303030 + 130 * 2 + 7, 64, 0.5);
  changes.add(0x43303030 + 130 * 2 + 7, 128, 1.0);
  // Controller 129 on channel 0 is pitch bend, which becomes a message with a 14-bit value and not
  // a control change.
  changes.add(0x43303030 + 129, 3, 0.5);
  changes.addEmpty(0x43303030 + 5);
  EventList events;
  Event on{};
  on.type = kNoteOnEvent;
  on.sampleOffset = 9;
  on.noteOn.channel = 3;
  on.noteOn.pitch = 60;
  on.noteOn.velocity = 0.5f;
  events.addEvent(&on);
  Event data{};
  const uint8_t sysex[6] = {0xF0, 1, 2, 3, 4, 0xF7};
  data.type = kDataEvent;
  data.data.size = 6;
  data.data.bytes = sysex;
  events.addEvent(&data);
  Block block(256, 1, 1);
  block.data.inputParameterChanges = &changes;
  block.data.inputEvents = &events;
  ASSERT_EQ(inst.processor()->process(&block.data), kResultOk);
  ZovStub::ProcessSnapshot s;
  ASSERT_TRUE(inst.stub->lastProcess(s));
  ASSERT_EQ(s.midiCount, 4);
  // Records keep their order of arrival, parameter changes before events, and are not sorted by
  // offset. Controller value 1.0 becomes 127. Pitch bend 0.5 is 8191 of 16383, sent as low part
  // 127 and high part 63, since 63 * 128 + 127 = 8191. Velocity 0.5 * 127 = 63.5 is cut to 63. Of
  // the six-byte system exclusive message the record's bytes hold the first four.
  const struct {
    int32_t offset;
    uint8_t b0, b1, b2, b3;
    uint8_t channel;
  } expected[] = {{128, 0xB2, 7, 127, 0, 2}, {3, 0xE0, 127, 63, 0, 0}, {9, 0x93, 60, 63, 0, 3}, {0, 0xF0, 1, 2, 3, 0}};
  for (int i = 0; i < 4; ++i) {
    const MidiEventRecord& m = s.midi[i];
    EXPECT_EQ(m.frameOffset, expected[i].offset) << i;
    EXPECT_EQ(m.bytes[0], expected[i].b0) << i;
    EXPECT_EQ(m.bytes[1], expected[i].b1) << i;
    EXPECT_EQ(m.bytes[2], expected[i].b2) << i;
    EXPECT_EQ(m.bytes[3], expected[i].b3) << i;
    EXPECT_EQ(m.channel, expected[i].channel) << i;
  }
  EXPECT_EQ(s.midi[2].noteNumber, 60);
  // The kind is the status byte without its channel: 0x93 gives 0x90. System exclusive has no
  // channel and stays 0xF0.
  EXPECT_EQ(s.midi[2].kind, 0x90u);
  EXPECT_EQ(s.midi[3].kind, 0xF0u);
}

TEST_F(Vst3AdapterTest, BypassSwitchedOffResetsThePlugin) {
  Instance inst;
  inst.stub->recorder().clear();
  // The recorder is not cleared between the steps, so the numbers are running totals. A reset
  // belongs to the change from 1.0 to 0.0; repeating either value adds none, hence 0, 0, 1, 1, 1,
  // 2.
  const struct {
    double value;
    int resets;
  } steps[] = {{1.0, 0}, {1.0, 0}, {0.0, 1}, {0.0, 1}, {1.0, 1}, {0.0, 2}};
  for (const auto& k : steps) {
    ParameterChanges changes;
    changes.add(Vst3Adapter::kBypassId, 0, k.value);
    // A block of zero frames: the bypass change must take effect although no audio is processed.
    Block block(0, 1, 1);
    block.data.inputParameterChanges = &changes;
    ASSERT_EQ(inst.processor()->process(&block.data), kResultOk);
    int resets = 0;
    for (const auto& line : inst.stub->recorder().lines()) resets += line == "reset";
    EXPECT_EQ(resets, k.resets) << k.value;
    EXPECT_EQ(inst.controller()->getParamNormalized(Vst3Adapter::kBypassId), k.value);
  }
}

// ---- State -----------------------------------------------------------------

namespace {

// Builds a state stream: the size as four bytes, least significant first, then four zero bytes,
// then the body. The size is given separately from the body so that a test can announce more than
// it delivers; 7 is written as 07 00 00 00.
std::vector<uint8_t> Record(uint32_t announced, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> r(8 + body.size(), 0);
  for (int i = 0; i < 4; ++i) r[static_cast<size_t>(i)] = static_cast<uint8_t>(announced >> (8 * i));
  for (size_t i = 0; i < body.size(); ++i) r[8 + i] = body[i];
  return r;
}

// The record followed by the bypass trailer ("MByp" little-endian, then 1
// or 0).
std::vector<uint8_t> WithBypass(std::vector<uint8_t> record, bool on) {
  // Two little-endian words of four bytes, which is why the letters stand in reverse. The switch
  // is the fifth byte.
  const uint8_t trailer[8] = {'p', 'y', 'B', 'M', static_cast<uint8_t>(on ? 1 : 0), 0, 0, 0};
  record.insert(record.end(), trailer, trailer + 8);
  return record;
}

}  // namespace

TEST_F(Vst3AdapterTest, StateRoundTripAndTheHostIsTold) {
  Instance inst;
  const std::vector<uint8_t> blob = {1, 2, 3, 4, 5, 6, 7};
  MemoryStream in(Record(7, blob));
  ASSERT_EQ(inst.component()->setState(&in), kResultOk);
  // The exact list also rules out a second notification for one restore.
  EXPECT_EQ(inst.handler.restarts, (std::vector<int32_t>{kParamValuesChanged}));
  MemoryStream out;
  ASSERT_EQ(inst.component()->getState(&out), kResultOk);
  // The input had no trailer, but saving writes one with bypass off, so the saved stream is eight
  // bytes longer than the restored one.
  EXPECT_EQ(out.bytes(), WithBypass(Record(7, blob), false));
  // The controller side reads and writes the same record.
  MemoryStream out2;
  ASSERT_EQ(inst.controller()->getState(&out2), kResultOk);
  EXPECT_EQ(out2.bytes(), out.bytes());
  // Writing left the stream at its end; without the rewind the read would find no header.
  out2.rewind();
  EXPECT_EQ(inst.controller()->setComponentState(&out2), kResultOk);
}

TEST_F(Vst3AdapterTest, HostileStateStreamsRestoreNothing) {
  Instance inst;
  const std::vector<uint8_t> good = {9, 8, 7, 6};
  MemoryStream first(Record(4, good));
  ASSERT_EQ(inst.component()->setState(&first), kResultOk);
  // Each row breaks a different rule: nothing to read, fewer than eight header bytes, a body that
  // is absent or shorter than announced, and a size of zero. The two huge sizes come with one and
  // three real bytes, so the announced number cannot be believed; 0x80000000 would also turn
  // negative as a signed 32-bit value.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"cut header", {4, 0, 0}},
      {"header only", Record(4, {})},
      {"short body", Record(10, {1, 2, 3})},
      {"huge announcement", Record(0xFFFFFFF0u, {1, 2, 3})},
      {"2 GiB announcement", Record(0x80000000u, {1})},
      {"zero size", Record(0, {})},
  };
  for (const auto& k : cases) {
    inst.stub->recorder().clear();
    MemoryStream s(k.bytes);
    EXPECT_EQ(inst.component()->setState(&s), kResultFalse) << k.what;
    // rfind with start 0 matches at the beginning of the line alone, so this asks whether the line
    // starts with setState.
    for (const auto& line : inst.stub->recorder().lines()) {
      EXPECT_EQ(line.rfind("setState", 0), std::string::npos) << k.what << ": the plug-in was given a state";
    }
  }
  MemoryStream out;
  ASSERT_EQ(inst.component()->getState(&out), kResultOk);
  // The stub still holds the state restored at the start, so none of the broken streams has
  // changed it.
  EXPECT_EQ(out.bytes(), WithBypass(Record(4, good), false));
  // A null stream counts as nothing to restore, whereas saving has to write somewhere and reports
  // failure.
  EXPECT_EQ(inst.component()->setState(nullptr), kResultOk);
  EXPECT_EQ(inst.component()->getState(nullptr), kResultFalse);
}

// Our own bypass survives a save and restore in a trailer behind the
// plug-in's bytes; the size word and the bytes stay as they were, and a
// stream without the trailer (an older state) restores bypass off.
TEST_F(Vst3AdapterTest, BypassTravelsInATrailerOfTheStateStream) {
  Instance inst;
  IEditController* e = inst.controller();
  const std::vector<uint8_t> blob = {5, 4, 3};
  MemoryStream in(Record(3, blob));
  ASSERT_EQ(inst.component()->setState(&in), kResultOk);
  // The bypass is switched through the controller, so it has to reach the state that the component
  // side writes.
  ASSERT_EQ(e->setParamNormalized(Vst3Adapter::kBypassId, 1.0), kResultOk);
  MemoryStream saved;
  ASSERT_EQ(inst.component()->getState(&saved), kResultOk);
  EXPECT_EQ(saved.bytes(), WithBypass(Record(3, blob), true));

  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    double bypass;
  } cases[] = {
      {"with the trailer", WithBypass(Record(3, blob), true), 1.0},
      {"trailer says off", WithBypass(Record(3, blob), false), 0.0},
      {"no trailer", Record(3, blob), 0.0},
      {"other bytes behind",
       [&] {
         auto r = WithBypass(Record(3, blob), true);
         // The record is 8 header bytes and 3 body bytes long, so index 11 is the first byte of
         // the trailer. With its mark spoiled the trailer is ignored, although its switch byte
         // still says on.
         r[11] = 'X';
         return r;
       }(),
       0.0},
      {"cut trailer",
       [&] {
         auto r = WithBypass(Record(3, blob), true);
         // Removing one byte leaves seven. The switch byte is still among them, but an incomplete
         // trailer counts as none.
         r.resize(r.size() - 1);
         return r;
       }(),
       0.0},
  };
  for (const auto& c : cases) {
    // Bypass on before, so that every restore changes it or keeps it on.
    ASSERT_EQ(e->setParamNormalized(Vst3Adapter::kBypassId, 0.0), kResultOk);
    ASSERT_EQ(e->setParamNormalized(Vst3Adapter::kBypassId, 1.0), kResultOk);
    // Cleared after the two switches above, because going off can itself reset the plug-in and
    // would be mistaken for an effect of the restore.
    inst.stub->recorder().clear();
    MemoryStream s(c.bytes);
    ASSERT_EQ(inst.component()->setState(&s), kResultOk) << c.what;
    EXPECT_EQ(e->getParamNormalized(Vst3Adapter::kBypassId), c.bypass) << c.what;
    // Each case enters with bypass on, so a restore that ends with it off is a switching off and
    // must reset. One that keeps it on must not.
    EXPECT_EQ(inst.stub->recorder().contains("reset"), c.bypass == 0.0) << c.what << ": off after on resets";
    // The plug-in receives its three bytes whatever follows them; the trailer is not passed on to
    // it.
    EXPECT_TRUE(inst.stub->recorder().contains("setState 3")) << c.what;
  }
}

// A silent output channel carries its silence flag; a channel with signal
// does not, whatever the host's flags held before.
TEST_F(Vst3AdapterTest, SilentOutputChannelsAreFlagged) {
  Instance inst;
  const struct {
    bool leftSilent, rightSilent;
    uint64_t flags;
  } cases[] = {{true, true, 3}, {true, false, 1}, {false, true, 2}, {false, false, 0}};
  for (const auto& c : cases) {
    Block block(32, 1, 1);
    if (c.leftSilent) std::fill(block.in[0].begin(), block.in[0].end(), 0.0f);
    if (c.rightSilent) std::fill(block.in[1].begin(), block.in[1].end(), 0.0f);
    // Bit 0 stands for the left channel and bit 1 for the right. The flags start as the opposite
    // of the expected ones, for example 1 ^ 3 = 2, so both bits have to be written: a flag that is
    // merely set, or merely cleared, fails in some row.
    block.outBus[0].silenceFlags = c.flags ^ 3;
    ASSERT_EQ(inst.processor()->process(&block.data), kResultOk);
    EXPECT_EQ(block.outBus[0].silenceFlags, c.flags) << c.leftSilent << c.rightSilent;
  }
}

TEST_F(Vst3AdapterTest, GetStateReportsAStreamThatRefusesWrites) {
  Instance inst;
  // The limits stop the writing at different depths: before the first byte, in the middle of the
  // eight-byte header, and twice beyond it. A failure in the later writes must be reported like
  // one in the first.
  for (size_t limit : {size_t{0}, size_t{4}, size_t{9}, size_t{13}}) {
    MemoryStream s;
    s.setWriteLimit(limit);
    EXPECT_NE(inst.component()->getState(&s), kResultOk) << limit;
  }
}

// ---- Editor view -----------------------------------------------------------

TEST_F(Vst3AdapterTest, CreateViewOnlyForTheEditorName) {
  Instance inst;
  // The name is compared exactly, including upper and lower case.
  for (const char* name : {"Editor", "editor2", "", "view"}) EXPECT_EQ(inst.controller()->createView(name), nullptr);
  EXPECT_EQ(inst.controller()->createView(nullptr), nullptr);
  // Noted before the view exists, because the view takes a reference on the adapter. The same
  // number after its release shows that the reference was returned.
  const uint32_t refs = inst.adapter->referenceCount();
  IPlugView* view = inst.controller()->createView("editor");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(inst.adapter->viewCount(), 1u);
  ViewRect r{};
  ASSERT_EQ(view->getSize(&r), kResultOk);
  EXPECT_EQ(r.right - r.left, ZovStub::kEditorWidth);
  EXPECT_EQ(r.bottom - r.top, ZovStub::kEditorHeight);
  EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kResultTrue);
  for (const char* type : {"HWND", "NSView", "", "x11embedwindowid"}) {
    EXPECT_EQ(view->isPlatformTypeSupported(type), kResultFalse) << type;
  }
  EXPECT_EQ(view->canResize(), kResultFalse);
  ViewRect bigger{0, 0, 800, 600};
  EXPECT_EQ(view->onSize(&bigger), kResultOk);
  ASSERT_EQ(view->getSize(&r), kResultOk);
  // The view declines to be resized by the user, yet it accepts a size the host imposes and
  // reports it from then on.
  EXPECT_EQ(r.right, 800);
  view->release();
  EXPECT_EQ(inst.adapter->viewCount(), 0u);
  EXPECT_EQ(inst.adapter->referenceCount(), refs);

  // For a plug-in without an editor even the right name must give null.
  ConfigureStub(nullptr, false);
  Instance noEditor;
  EXPECT_EQ(noEditor.controller()->createView("editor"), nullptr);
}

TEST_F(Vst3AdapterTest, KeyRecords) {
  // Plain ASCII characters pass through and u00E9 becomes 0. Without a character, key code 130
  // gives 130 - 128 + 0x30 = 0x32, the digit 2. The virtual key keeps the low byte, so 0x10B
  // becomes 0x0B. Modifier bits 1 and 2 stay while 4 and 8 change places: 1 | 4 becomes 1 | 8 = 9,
  // and 8 becomes 4.
  const struct {
    char16_t key;
    int16_t code, modifiers;
    int32_t character;
    uint8_t virtualKey, mods;
  } cases[] = {
      {u'a', 0, 0, 0x61, 0, 0},    {0, 130, 0, 0x32, 130, 0}, {u'\u00E9', 0, 0, 0, 0, 0},
      {u'x', 0, 1 | 4, 'x', 0, 9}, {0, 2, 8, 0, 2, 4},        {0, 0x10B, 2, 0, 0x0B, 2},
  };
  for (const auto& k : cases) {
    const HostKeyRecord r = Vst3EditorView::makeKeyRecord(k.key, k.code, k.modifiers);
    EXPECT_EQ(r.character, k.character) << int(k.key) << " " << k.code;
    EXPECT_EQ(r.virtualKey, k.virtualKey) << int(k.key) << " " << k.code;
    EXPECT_EQ(r.modifiers, k.mods) << int(k.key) << " " << k.code;
  }
}

// The editor opens in the host's X11 window itself (its toolkit frame makes
// its own child there) and the host's run loop drives it: the window event
// source the editor's frame lists under that parent gets its descriptor
// registered and dispatched, and a timer ticks the idle list; after
// removed() no timer or handler stays with the host.
TEST_F(Vst3AdapterTest, EditorAttachesToAnX11WindowAndRunsOnTheHostLoop) {
  void* parent = reinterpret_cast<void*>(uintptr_t{0x2a00001});
  // Has to exist before attached, where the view looks for an event source under this parent. The
  // id is a mere key here, and the editor tests each use a different one so that their sources do
  // not mix.
  Testing::FakeWindowEvents windowEvents(parent);
  Instance inst;
  IPlugView* view = inst.controller()->createView("editor");
  ASSERT_NE(view, nullptr);
  PlugFrame frame;
  ASSERT_EQ(view->setFrame(&frame), kResultOk);
  // The second round shows that removed leaves the view fit to be attached again with the same
  // frame.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(view->attached(parent, "X11EmbedWindowID"), kResultOk);
    EXPECT_EQ(frame.timerCount(), 1u);
    EXPECT_EQ(frame.eventHandlerCount(), 1u);
    ZovStub::StubEditor* editor = inst.stub->editor();
    ASSERT_TRUE(editor->isOpen());
    EXPECT_EQ(editor->parent(), parent);
    const int64_t idles = editor->idleCount();
    const int events = windowEvents.events;
    // The counts are taken before the signal, so the comparisons below cover just what happens
    // while the frame runs its loop.
    windowEvents.signal();
    frame.run(120);
    EXPECT_GT(editor->idleCount(), idles);
    EXPECT_EQ(windowEvents.events, events + 1) << "the descriptor's event was dispatched";
    ASSERT_EQ(view->removed(), kResultOk);
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(frame.timerCount() + frame.eventHandlerCount(), 0u);
  }
  int opens = 0, closes = 0;
  for (const auto& line : inst.stub->recorder().lines()) {
    // The open line carries more text and is matched by its beginning, while the close line is
    // matched whole. Two rounds must give two of each, so no editor is opened twice or left open.
    opens += line.rfind("editor.open", 0) == 0;
    closes += line == "editor.close";
  }
  EXPECT_EQ(opens, 2);
  EXPECT_EQ(closes, 2);
  // The frame is a local object, so the view has to let go of it before it disappears. The count
  // of 1 is the frame's own.
  view->setFrame(nullptr);
  EXPECT_EQ(frame.referenceCount(), 1u);
  view->release();
}

// An editor without a window of its own (none listed under the parent) still
// ticks; no handler is registered.
TEST_F(Vst3AdapterTest, EditorWithoutAWindowGetsTicksButNoEventHandler) {
  Instance inst;
  IPlugView* view = inst.controller()->createView("editor");
  ASSERT_NE(view, nullptr);
  PlugFrame frame;
  view->setFrame(&frame);
  // No fake source is listed under this parent, so the lookup finds nothing. Attaching must still
  // succeed and the timer must still start.
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t{0x2a00002}), "X11EmbedWindowID"), kResultOk);
  EXPECT_EQ(frame.timerCount(), 1u);
  EXPECT_EQ(frame.eventHandlerCount(), 0u);
  // Removal comes while the frame is still set, because the timer has to be taken off the run loop
  // obtained from it.
  view->removed();
  view->setFrame(nullptr);
  view->release();
}

// One view ticks the idle list for every open editor; when it goes, another
// attached view must take over, or the remaining editors freeze.
TEST_F(Vst3AdapterTest, IdleTicksSurviveTheTickingViewGoingAway) {
  void* parentId = reinterpret_cast<void*>(uintptr_t{0x2a00003});
  Instance a, b;
  PlugFrame frameA, frameB;
  IPlugView* viewA = a.controller()->createView("editor");
  IPlugView* viewB = b.controller()->createView("editor");
  ASSERT_TRUE(viewA != nullptr && viewB != nullptr);
  viewA->setFrame(&frameA);
  viewB->setFrame(&frameB);
  ASSERT_EQ(viewA->attached(parentId, "X11EmbedWindowID"), kResultOk);
  ASSERT_EQ(viewB->attached(parentId, "X11EmbedWindowID"), kResultOk);
  // The sum is checked, not the holder: two timers would tick the shared idle list twice, and none
  // would stop both editors.
  EXPECT_EQ(frameA.timerCount() + frameB.timerCount(), 1u);
  ZovStub::StubEditor* editorB = b.stub->editor();
  int64_t idles = editorB->idleCount();
  // Both loops run because the test does not assume which frame carries the timer. Editor B must
  // be served either way.
  frameA.run(80);
  frameB.run(80);
  EXPECT_GT(editorB->idleCount(), idles);
  ASSERT_EQ(viewA->removed(), kResultOk);
  EXPECT_EQ(frameA.timerCount(), 0u);
  // The timer moves to B's frame during A's removal itself, before B's loop runs again.
  EXPECT_EQ(frameB.timerCount(), 1u);
  idles = editorB->idleCount();
  frameB.run(80);
  EXPECT_GT(editorB->idleCount(), idles);
  ASSERT_EQ(viewB->removed(), kResultOk);
  // Runs the loop once more after the last editor has closed: a timer left behind would fire here.
  frameB.run(60);
  EXPECT_EQ(frameB.timerCount(), 0u);
  viewA->release();
  viewB->release();
}

// ---- Parameters ------------------------------------------------------------

namespace {

struct ParameterInstance : Instance {
  // Static because it runs before the object exists. It returns an int merely so that it can stand
  // in the constructor's initialiser.
  static int Configure(bool bypass) {
    ZovStub::Config config;
    config.withParameters = true;
    config.bypassParameter = bypass;
    ZovStub::Configure(config);
    return 0;
  }
  // The stub must be configured before the base class creates the plug-in. The comma expression
  // runs Configure first and then passes 0, the description index, to Instance.
  explicit ParameterInstance(bool bypass = false) : Instance((Configure(bypass), 0)) {}
  Framework::IPluginParameter* plugin(int index) { return stub->getParameter(index); }
  // Counts the notifications recorded since the recorder was last cleared, matching on the
  // beginning of the line because the rest varies.
  int changes() {
    int n = 0;
    for (const auto& line : stub->recorder().lines()) n += line.rfind("onParameterChanged", 0) == 0;
    return n;
  }
  // Returns nothing because ASSERT needs a void function. A failure here leaves this helper, not
  // the calling test.
  void processChanges(ParameterChanges& changes) {
    Block block(16, 1, 1);
    block.data.inputParameterChanges = &changes;
    ASSERT_EQ(processor()->process(&block.data), kResultOk);
  }
};

// A refusal gets its own text, so it cannot be confused with a parameter whose display text is
// empty.
std::string Text(IEditController* e, ParamID id, double v) {
  char16_t text[128] = {};
  if (e->getParamStringByValue(id, v, text) != kResultOk) return "(refused)";
  return utf16ToUtf8(text, 128);
}

}  // namespace

TEST_F(Vst3AdapterTest, HostVisibleParametersArePublishedInOrder) {
  ParameterInstance inst;
  ASSERT_EQ(inst.initResult, kResultOk);
  IEditController* e = inst.controller();
  // Three visible parameters and the adapter's bypass. The stub's fourth parameter is hidden and
  // takes no place in the list.
  ASSERT_EQ(e->getParameterCount(), 4);
  const struct {
    ParamID id;
    const char* title;
    int32_t flags, steps;
  } expected[] = {{0, "Gain", kCanAutomate, 0},
                  {1, "Mode", kCanAutomate, 0},
                  {2, "Freeze", kCanAutomate, 0},
                  {Vst3Adapter::kBypassId, "Bypass", kCanAutomate | kIsBypass | kIsList, 1}};
  for (int32_t i = 0; i < 4; ++i) {
    ParameterInfo info{};
    ASSERT_EQ(e->getParameterInfo(i, &info), kResultOk);
    EXPECT_EQ(info.id, expected[i].id) << i;
    EXPECT_EQ(utf16ToUtf8(info.title, 128), expected[i].title) << i;
    EXPECT_EQ(info.flags, expected[i].flags) << i;
    EXPECT_EQ(info.stepCount, expected[i].steps) << i;
  }
  ParameterInfo gain{};
  e->getParameterInfo(0, &gain);
  // Exact equality is possible because makeInfo widens the same f32 default to double.
  EXPECT_DOUBLE_EQ(gain.defaultNormalizedValue, inst.plugin(0)->getDefaultNormalizedFloat());
  // Host indexes follow the published order; the hidden parameter has none.
  const struct {
    int index;
    int32_t hostIndex;
  } indexes[] = {{0, 0}, {1, 1}, {2, 2}, {3, -1}};
  for (const auto& k : indexes) {
    // The host index is kept in ParameterProperty, not in the interface, hence the cast. -1 marks
    // a parameter the host does not know.
    auto* property = dynamic_cast<Framework::ParameterProperty*>(inst.plugin(k.index));
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->hostIndex.load(), k.hostIndex) << k.index;
  }
}

TEST_F(Vst3AdapterTest, APluginParameterKeyedBypassBecomesTheHostBypass) {
  ParameterInstance inst(true);
  IEditController* e = inst.controller();
  // Still four: the plug-in's bypass is published under its own index 3 and the adapter adds none,
  // so the host does not see two bypass switches.
  ASSERT_EQ(e->getParameterCount(), 4);
  ParameterInfo info{};
  ASSERT_EQ(e->getParameterInfo(3, &info), kResultOk);
  EXPECT_EQ(info.id, 3u);
  EXPECT_EQ(info.stepCount, 1);
  EXPECT_EQ(info.flags, kCanAutomate | kIsBypass);
  EXPECT_EQ(info.defaultNormalizedValue, 0.0);
  for (int32_t i = 0; i < 4; ++i) {
    e->getParameterInfo(i, &info);
    EXPECT_NE(info.id, Vst3Adapter::kBypassId);
  }
  // A plug-in parameter that is the bypass travels in the plug-in's own
  // state: no trailer.
  MemoryStream plain;
  ASSERT_EQ(inst.component()->getState(&plain), kResultOk);
  ASSERT_GE(plain.bytes().size(), 8u);
  // Bytes 0 and 1 are the low half of the size word, so a body of 300 bytes reads as 44 + 256 * 1.
  // The stream must end right after the body; a trailer would make it eight bytes longer.
  EXPECT_EQ(plain.bytes().size(), 8u + plain.bytes()[0] + 256u * plain.bytes()[1]);
}

// The host must read what the plug-in holds, also after a state restore,
// and must be told to read again.
TEST_F(Vst3AdapterTest, HostReadsThePluginParametersCurrentValues) {
  ParameterInstance inst;
  IEditController* e = inst.controller();
  EXPECT_DOUBLE_EQ(e->getParamNormalized(0), inst.plugin(0)->getNormalized());
  MemoryStream saved;
  ASSERT_EQ(inst.component()->getState(&saved), kResultOk);
  // Set on the plug-in directly, past the controller. The host can see the new value only if the
  // read goes to the plug-in parameter, not to a stored copy.
  inst.plugin(0)->setNormalized(0.9, Framework::kSourceHost);
  inst.plugin(2)->setNormalized(1.0, Framework::kSourceHost);
  EXPECT_NEAR(e->getParamNormalized(0), 0.9, 1e-6);
  EXPECT_EQ(e->getParamNormalized(2), 1.0);
  inst.handler.restarts.clear();
  saved.rewind();
  ASSERT_EQ(inst.component()->setState(&saved), kResultOk);
  // The state was saved before the changes, so the start values 0.5 and 0.0 come back. Gain is
  // compared with a tolerance because the plug-in stores f32.
  EXPECT_NEAR(e->getParamNormalized(0), 0.5, 1e-6);
  EXPECT_EQ(e->getParamNormalized(2), 0.0);
  EXPECT_EQ(inst.handler.restarts, (std::vector<int32_t>{kParamValuesChanged}));
  // An unknown id has no error channel in this call, so it reads as 0.
  EXPECT_EQ(e->getParamNormalized(12345), 0.0);
}

// A host that sets a value on the controller reads it back, and a state it
// saves right away restores that value.
TEST_F(Vst3AdapterTest, TheControllerTakesTheHostsValues) {
  ParameterInstance inst;
  IEditController* e = inst.controller();
  // The rows build on each other. 1.7 is limited to 1.0, the refused NaN leaves that 1.0 in place,
  // and -0.5 is limited to 0.0. An unknown id is refused and reads as 0.
  const struct {
    ParamID id;
    double value;
    tresult result;
    double readBack;
  } cases[] = {
      {0, 0.1, kResultOk, 0.1},
      {2, 1.0, kResultOk, 1.0},
      {0, 1.7, kResultOk, 1.0},
      {0, NAN, kInvalidArgument, 1.0},
      {0, -0.5, kResultOk, 0.0},
      {12345, 0.3, kResultFalse, 0.0},
      {Vst3Adapter::kBypassId, 1.0, kResultOk, 1.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(e->setParamNormalized(c.id, c.value), c.result) << c.id << " " << c.value;
    EXPECT_NEAR(e->getParamNormalized(c.id), c.readBack, 1e-6) << c.id << " " << c.value;
    // For the plug-in's parameters the host id equals the index, so the value can also be read on
    // the plug-in's side; the other ids have no counterpart there.
    if (c.id < 3) {
      EXPECT_NEAR(inst.plugin(static_cast<int>(c.id))->getNormalized(), c.readBack, 1e-6);
    }
  }
  ASSERT_EQ(e->setParamNormalized(0, 0.3), kResultOk);
  MemoryStream saved;
  ASSERT_EQ(inst.component()->getState(&saved), kResultOk);
  // Moved away from 0.3 after saving, so reading 0.3 at the end proves the restore and not a
  // leftover.
  ASSERT_EQ(e->setParamNormalized(0, 0.8), kResultOk);
  saved.rewind();
  ASSERT_EQ(inst.component()->setState(&saved), kResultOk);
  EXPECT_NEAR(e->getParamNormalized(0), 0.3, 1e-6);
}

TEST_F(Vst3AdapterTest, TextConversionsConvertOnly) {
  ParameterInstance inst;
  IEditController* e = inst.controller();
  const double before = inst.plugin(0)->getNormalized();
  // Gain runs from 0 to 2, so 1.5 gives 1.5 / 2 = 0.75. Leading blanks and a unit after the number
  // are accepted, while a text that does not begin with a number is refused.
  const struct {
    const char16_t* text;
    tresult result;
    double normalized;
  } cases[] = {
      {u"1.5", kResultOk, 0.75}, {u" 0.5 dB", kResultOk, 0.25}, {u"dB", kResultFalse, 0}, {u"", kResultFalse, 0}};
  for (const auto& k : cases) {
    char16_t text[128] = {};
    // copy writes no terminator. The zero-filled buffer and the limit of 127 leave one behind the
    // text.
    std::u16string(k.text).copy(text, 127);
    double v = -1;
    EXPECT_EQ(e->getParamValueByString(0, text, &v), k.result);
    if (k.result == kResultOk) {
      EXPECT_NEAR(v, k.normalized, 1e-6);
    }
  }
  EXPECT_EQ(inst.plugin(0)->getNormalized(), before) << "a text query must not set the parameter";
  EXPECT_EQ(inst.changes(), 0);
  // Value texts are the plug-in's own display texts of the plain value.
  char own[Framework::kParameterTextSize] = {};
  inst.plugin(2)->formatValue(1.0f, own, 0);
  EXPECT_EQ(Text(e, 2, 1.0), own);
  EXPECT_EQ(Text(e, 99, 0.5), "(refused)");
  // The plain conversions agree with the text ones: the middle of Gain is 1.0, and 1.5 is the
  // middle of Mode.
  EXPECT_NEAR(e->normalizedParamToPlain(0, 0.5), 1.0, 1e-6);
  EXPECT_NEAR(e->plainParamToNormalized(1, 1.5), 0.5, 1e-6);
}

TEST_F(Vst3AdapterTest, ProcessAppliesTheLastPointOfChangedParameters) {
  ParameterInstance inst;
  inst.stub->recorder().clear();
  // One queue for each way a change can go: several points, an unchanged value, no point at all
  // and an unknown id.
  ParameterChanges changes;
  changes.add(0, 0, 0.1);
  changes.add(0, 64, 0.2);
  changes.add(0, 128, 0.8);
  changes.add(2, 0, inst.plugin(2)->getNormalized());  // unchanged: no call
  changes.addEmpty(1);
  changes.add(77, 0, 0.5);  // no such parameter
  inst.processChanges(changes);
  EXPECT_NEAR(inst.plugin(0)->getNormalized(), 0.8, 1e-6);
  // One notification in total: the two earlier points of parameter 0 are skipped, not applied in
  // turn, and the other queues cause no call.
  EXPECT_EQ(inst.changes(), 1);
}

TEST_F(Vst3AdapterTest, EditGesturesGoToTheHostAndHoldOffHostChanges) {
  ParameterInstance inst;
  Framework::HostServices* host = inst.stub->hostCallback;
  // The cast selects the HostServices base of the adapter, since base pointers of one object may
  // differ in address.
  ASSERT_EQ(host, static_cast<Framework::HostServices*>(inst.adapter));
  EXPECT_EQ(host->getHostKind(), Framework::kHostKindVst3);
  EXPECT_FALSE(host->beginEdit(-1));
  // Index 3 exists in the plug-in but is hidden from the host, so a gesture on it is refused just
  // like one on -1.
  EXPECT_FALSE(host->beginEdit(3));
  ASSERT_TRUE(host->beginEdit(1));
  // The editor's order: it sets the parameter itself and then reports the value through automate,
  // which does not set it again.
  inst.plugin(1)->setNormalized(0.25, Framework::kSourceControl);
  host->automate(1, 0.25f);
  ParameterChanges changes;
  changes.add(1, 0, 1.0);
  inst.processChanges(changes);
  EXPECT_NEAR(inst.plugin(1)->getNormalized(), 0.25, 1e-6) << "host change during the gesture must be ignored";
  ASSERT_TRUE(host->endEdit(1));
  // The same change that was dropped during the gesture now applies, so ending the gesture really
  // lifts the block.
  inst.processChanges(changes);
  EXPECT_NEAR(inst.plugin(1)->getNormalized(), 1.0, 1e-6);
  // Ids the host was not given send nothing: the value would land in the
  // lane of whatever the host knows under that id, or of nothing.
  for (int32_t unknown : {3, -1, 2080, int32_t(Vst3Adapter::kBypassId)}) {
    EXPECT_FALSE(host->beginEdit(unknown));
    host->automate(unknown, 0.5f);
    EXPECT_FALSE(host->endEdit(unknown));
  }
  // Begin, perform and end of the one valid gesture. The refused calls have left no entry.
  ASSERT_EQ(inst.handler.edits.size(), 3u);
  EXPECT_EQ(inst.handler.edits[0].kind, 'b');
  EXPECT_EQ(inst.handler.edits[1].kind, 'p');
  EXPECT_NEAR(inst.handler.edits[1].value, 0.25, 1e-6);
  EXPECT_EQ(inst.handler.edits[2].kind, 'e');
  EXPECT_EQ(inst.handler.edits[2].id, 1u);
  // Host services that restart the component.
  inst.handler.restarts.clear();
  host->ioChanged();
  host->parametersChanged(0);
  // In VST 3 restart flags 0x1A is 2 + 8 + 16: buses, latency and parameter titles. 0x14 is 4 +
  // 16: parameter values and titles.
  EXPECT_EQ(inst.handler.restarts, (std::vector<int32_t>{0x1A, 0x14}));
  EXPECT_TRUE(host->setLatency(64));
  EXPECT_EQ(inst.processor()->getLatencySamples(), 64u);
  EXPECT_TRUE(host->updateDisplay());
  // The program index -1 means the whole list, so the host reads all its names again.
  EXPECT_EQ(inst.handler.programListChanges,
            (std::vector<std::pair<int32_t, int32_t>>{{Vst3Adapter::kProgramListId, -1}}));
}

namespace {

// A frame that offers no run loop, as some hosts' frames do.
class BareFrame : public IPlugFrame {
 public:
  // Knows just its own two interfaces. A query for IRunLoop gets a null object and kNoInterface,
  // which sends the view to its other source.
  tresult queryInterface(const char* iid16, void** obj) override {
    if (uidEquals(iid16, FUnknown::iid) || uidEquals(iid16, IPlugFrame::iid)) {
      *obj = this;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  // The count is constant because the object lives on the test's stack and is not deleted through
  // its references.
  uint32_t addRef() override { return 1; }
  uint32_t release() override { return 1; }
  tresult resizeView(IPlugView*, ViewRect*) override { return kResultOk; }
};

}  // namespace

TEST_F(Vst3AdapterTest, RunLoopFromTheHostContextWhenTheFrameHasNone) {
  void* parent = reinterpret_cast<void*>(uintptr_t{0x2a00004});
  Testing::FakeWindowEvents windowEvents(parent);
  // A PlugFrame stands in as the host context because it also implements a run loop and counts
  // what is registered with it.
  PlugFrame contextWithLoop;
  auto* adapter = static_cast<Vst3Adapter*>(static_cast<IAudioProcessor*>(Vst3Adapter::create(nullptr)));
  ASSERT_NE(adapter, nullptr);
  // Done by hand and not through Instance, which would pass its own HostApplication as the
  // context. The null context given to create above means description index 0.
  ASSERT_EQ(adapter->initialize(static_cast<IRunLoop*>(&contextWithLoop)), kResultOk);
  IPlugView* view = adapter->createView("editor");
  ASSERT_NE(view, nullptr);
  BareFrame frame;
  view->setFrame(&frame);
  ASSERT_EQ(view->attached(parent, "X11EmbedWindowID"), kResultOk);
  EXPECT_EQ(contextWithLoop.timerCount(), 1u);
  EXPECT_EQ(contextWithLoop.eventHandlerCount(), 1u);
  view->removed();
  // Unregistering has to reach the loop that took the registrations, here the context's and not
  // the frame's.
  EXPECT_EQ(contextWithLoop.timerCount() + contextWithLoop.eventHandlerCount(), 0u);
  view->setFrame(nullptr);
  view->release();
  adapter->terminate();
  adapter->release();
}

// Host calls are outside input: null records, out-of-range indexes and
// absurd set-ups answer an error and change nothing.
TEST_F(Vst3AdapterTest, BadHostArgumentsAnswerErrors) {
  Instance inst;
  IComponent* c = inst.component();
  IAudioProcessor* a = inst.processor();
  IEditController* e = inst.controller();
  ParameterInfo info{};
  BusInfo bus{};
  EXPECT_NE(e->getParameterInfo(-1, &info), kResultOk);
  EXPECT_NE(e->getParameterInfo(999, &info), kResultOk);
  EXPECT_NE(e->getParameterInfo(0, nullptr), kResultOk);
  EXPECT_NE(c->getBusInfo(kAudio, kInput, 0, nullptr), kResultOk);
  EXPECT_NE(c->getBusInfo(kAudio, kInput, -1, &bus), kResultOk);
  EXPECT_NE(c->getBusInfo(5, kInput, 0, &bus), kResultOk);
  EXPECT_NE(c->activateBus(kAudio, kOutput, 3, 1), kResultOk);
  EXPECT_NE(e->getParamStringByValue(Vst3Adapter::kBypassId, 0.5, nullptr), kResultOk);
  double v = 0;
  EXPECT_NE(e->getParamValueByString(Vst3Adapter::kBypassId, nullptr, &v), kResultOk);
  char16_t on[] = u"On";
  EXPECT_NE(e->getParamValueByString(Vst3Adapter::kBypassId, on, nullptr), kResultOk);
  EXPECT_NE(a->setupProcessing(nullptr), kResultOk);
  // One bad field in each row. NaN needs a row of its own because comparisons with it are false,
  // so a test for a rate of zero or less would not catch it; infinity in turn passes a test for a
  // positive rate.
  const ProcessSetup bad[] = {{kRealtime, kSample32, 0, 44100.0},
                              {kRealtime, kSample32, -1, 44100.0},
                              {kRealtime, kSample32, 1 << 30, 44100.0},
                              {kRealtime, kSample32, 512, 0.0},
                              {kRealtime, kSample32, 512, std::numeric_limits<double>::quiet_NaN()},
                              {kRealtime, kSample32, 512, std::numeric_limits<double>::infinity()},
                              {kRealtime, 7, 512, 44100.0}};
  for (ProcessSetup s : bad) {
    EXPECT_NE(a->setupProcessing(&s), kResultOk) << s.maxSamplesPerBlock << " " << s.sampleRate;
  }
  // After the whole series the adapter and the plug-in still have their start values, so no row
  // was applied in part.
  EXPECT_EQ(inst.adapter->processSetup().maxSamplesPerBlock, 1024);
  EXPECT_EQ(inst.stub->sampleRate(), 44100.0);
  EXPECT_NE(a->process(nullptr), kResultOk);
  // The counts claim one arrangement each, but there is no array to read.
  EXPECT_NE(a->setBusArrangements(nullptr, 1, nullptr, 1), kResultOk);
  SpeakerArrangement arr = 0;
  EXPECT_NE(a->getBusArrangement(kOutput, 4, &arr), kResultOk);
  EXPECT_NE(a->getBusArrangement(kOutput, 0, nullptr), kResultOk);

  void* q = nullptr;
  ASSERT_EQ(c->queryInterface(IUnitInfo::iid.bytes, &q), kResultOk);
  auto* units = static_cast<IUnitInfo*>(q);
  EXPECT_NE(units->getUnitInfo(0, nullptr), kResultOk);
  ProgramListInfo list{};
  // This plug-in has no program list, so even index 0 is out of range.
  EXPECT_NE(units->getProgramListInfo(0, &list), kResultOk);
  EXPECT_NE(units->getProgramName(Vst3Adapter::kProgramListId, 0, nullptr), kResultOk);
  char16_t text[128];
  EXPECT_NE(units->getProgramInfo(0, 0, nullptr, text), kResultOk);
  // The attribute is answered although no program list exists; with a null attribute the same call
  // is refused.
  EXPECT_EQ(units->getProgramInfo(0, 0, "MusicalInstrument", text), kResultOk);
  EXPECT_EQ(utf16ToUtf8(text, 128), "Musical FX|Other");
  EXPECT_EQ(units->selectUnit(3), kResultFalse);
  units->release();
  ASSERT_EQ(c->queryInterface(IMidiMapping::iid.bytes, &q), kResultOk);
  EXPECT_NE(static_cast<IMidiMapping*>(q)->getMidiControllerAssignment(0, 0, 1, nullptr), kResultOk);
  static_cast<IMidiMapping*>(q)->release();

  // Buses that claim channels they do not carry.
  Block block(64, 1, 1);
  block.inBus[0].numChannels = 2;
  // The bus refers to the elements of inPtrs, so changing one after construction changes what the
  // adapter finds. The bus claims two channels, but the second has no buffer.
  block.inPtrs[1] = nullptr;
  block.outBus[0].numChannels = 8;  // only two pointers exist: the adapter writes two at most
  ASSERT_EQ(a->process(&block.data), kResultOk);
  EXPECT_EQ(block.out[0], block.in[0]);
  EXPECT_EQ(block.out[1], std::vector<float>(64, 0.0f)) << "a missing input channel is silence";
}

// Hosts differ in order: the frame (and with it the run loop) may come after
// attached; ticks must start then and stop with removed().
TEST_F(Vst3AdapterTest, FrameAfterAttachedStillTicks) {
  void* parent = reinterpret_cast<void*>(uintptr_t{0x2a00005});
  Instance inst;
  IPlugView* view = inst.controller()->createView("editor");
  ASSERT_NE(view, nullptr);
  // There is no run loop yet, so attaching succeeds without a timer being registered.
  ASSERT_EQ(view->attached(parent, "X11EmbedWindowID"), kResultOk);
  PlugFrame frame;
  // The view is already attached, so receiving the frame must by itself register the timer; no
  // second attached call follows.
  view->setFrame(&frame);
  EXPECT_EQ(frame.timerCount(), 1u);
  const int64_t idles = inst.stub->editor()->idleCount();
  frame.run(80);
  EXPECT_GT(inst.stub->editor()->idleCount(), idles);
  view->removed();
  EXPECT_EQ(frame.timerCount() + frame.eventHandlerCount(), 0u);
  // The idle list is shared by the whole process. A list that still believed its timer was running
  // could refuse to ask the next view for ticks.
  EXPECT_FALSE(Framework::IdleList::instance().timerRunning());
  view->setFrame(nullptr);
  view->release();
}
