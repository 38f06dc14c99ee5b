// The VST 2 adapter driven through its real entry point and effect record,
// as a host drives it, over the stub plug-in linked into this program; the
// stub's recordings show what reached the plug-in.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host_adapters/vst2/Vst2Adapter.h"
#include "plugin_framework/IdleList.h"
#include "plugin_framework/stub/StubPlugin.h"
#include "testing/RandomChannels.h"
#include "testing/FakeWindowEvents.h"
#include "platform/vst2/Vst2Plugin.h"

// Plays the host against the adapter: a fake host whose answers a test sets attaches to
// VSTPluginMain, sends opcodes and audio blocks through the effect record, and the tests compare
// what comes back with what the stub recorded. The order matters: configure() has to come before
// load(), because loading creates the plug-in from the stub's current configuration, and stub()
// has to come after it, because it looks up the latest instance. That configuration is shared by
// the whole program, so the fixture resets it after a test.
extern "C" Vst2::AEffect* VSTPluginMain(Vst2::HostCallback host);

namespace {

using Vst2Host::Vst2HostAnswers;
using Vst2Host::Vst2Plugin;

// Converted to a signed value because the effect record's uniqueID is a signed 32-bit field.
constexpr int32_t kStubCode = static_cast<int32_t>(ZovStub::kDefaultCode);

// Shared steps of the tests: set up the stub, load it through the entry point, then read what the
// latest instance recorded. Tests that need no special stub skip configure() and get the default
// description.
class Vst2AdapterTest : public ::testing::Test {
 protected:
  // Without this reset a test that loads the default stub would inherit the descriptions or
  // parameters of the test that ran before it.
  void TearDown() override { ZovStub::ResetConfiguration(); }

  // Descriptions in the stub's text form; empty = the default description.
  void configure(const char* descriptions, bool bypass = false, bool editor = true) {
    // Starts from a fresh Config, so nothing of an earlier configure() call in the same test
    // survives; tests that loop over descriptions rely on this.
    ZovStub::Config config;
    // Parameters come together with the bypass parameter: without the flag the effect reports 0
    // parameters, with it 4 host-visible ones.
    config.withParameters = bypass;
    if (descriptions) {
      // A failed ASSERT leaves just this helper, before Configure() is reached. The test itself
      // carries on with the configuration that was in force before.
      ASSERT_TRUE(ZovStub::ParseDescriptions(descriptions, config.descriptions));
    }
    config.bypassParameter = bypass;
    config.withEditor = editor;
    ZovStub::Configure(config);
  }

  // Loads one more instance with the given host answers; the caller owns it. The check is an
  // EXPECT because gtest's ASSERT cannot be used in a function that returns a value.
  std::unique_ptr<Vst2Plugin> load(const Vst2HostAnswers& answers = {}) {
    std::string error;
    auto plugin = Vst2Plugin::attach(&VSTPluginMain, error, answers);
    EXPECT_TRUE(plugin) << error;
    return plugin;
  }

  // The most recently created plug-in, whichever test variable holds it. With two instances alive,
  // as in the shell test, this is the one loaded last.
  static ZovStub::StubPlugin& stub() {
    ZovStub::StubPlugin* last = ZovStub::LastInstance();
    EXPECT_NE(last, nullptr);
    return *last;
  }

  // The snapshot of the last process call the plug-in saw. When the adapter walks a long block in
  // slices this is the final slice, so frame counts, positions and MIDI offsets read from it are
  // those of that slice and not of the whole host block.
  static ZovStub::ProcessSnapshot lastBlock() {
    ZovStub::ProcessSnapshot snapshot;
    EXPECT_TRUE(stub().lastProcess(snapshot));
    return snapshot;
  }
};

// Channels of a host block with a known signal per channel.
using HostBuffers = ZovTest::RandomChannels;

// Largest absolute sample of a channel, 0 for an empty one; the side-chain test compares it with
// the peak the stub measured.
float peak(const std::vector<float>& channel) {
  float p = 0.0f;
  for (float s : channel) p = std::max(p, std::fabs(s));
  return p;
}

// Two separate refusals in createEffect: a version answer of 0 fails the audioMasterVersion query,
// and a null callback is turned away before it could be called at all.
TEST_F(Vst2AdapterTest, HostWithoutVersionGetsNoEffect) {
  Vst2HostAnswers answers;
  answers.version = 0;
  std::string error;
  EXPECT_EQ(Vst2Plugin::attach(&VSTPluginMain, error, answers), nullptr);
  EXPECT_EQ(VSTPluginMain(nullptr), nullptr);
}

TEST_F(Vst2AdapterTest, EffectRecordDescribesTheStub) {
  auto plugin = load();
  Vst2::AEffect* effect = plugin->effect();
  EXPECT_EQ(effect->uniqueID, kStubCode);
  EXPECT_EQ(effect->numInputs, 2);
  EXPECT_EQ(effect->numOutputs, 2);
  EXPECT_EQ(effect->numParams, 0);
  EXPECT_EQ(effect->numPrograms, 1);
  EXPECT_EQ(effect->object != nullptr, true);
  // Comparing the masked flags with the whole mask demands that the three bits are set together;
  // testing for non-zero would pass with just one of them.
  const int32_t required = Vst2::effFlagsCanReplacing | Vst2::effFlagsProgramChunks | Vst2::effFlagsHasEditor;
  EXPECT_EQ(effect->flags & required, required);
  EXPECT_EQ(effect->flags & (Vst2::effFlagsIsSynth | Vst2::effFlagsCanDoubleReplacing), 0);
  EXPECT_NE(effect->processReplacing, nullptr);
  EXPECT_NE(effect->processReplacing, effect->process);  // Carla needs them to differ
  EXPECT_EQ(effect->processDoubleReplacing, nullptr);
  EXPECT_EQ(plugin->dispatch(Vst2::effGetPlugCategory), 0);
  EXPECT_EQ(plugin->dispatch(Vst2::effGetVstVersion), 2400);
  EXPECT_EQ(plugin->effectName(), "ZOV Stub");
  EXPECT_EQ(plugin->dispatch(Vst2::effGetVendorVersion),
            static_cast<intptr_t>(ZovStub::DefaultDescription().versionNumber));
  // Before any sample-rate or block-size call the plug-in knows 44100 / 1024.
  EXPECT_EQ(stub().sampleRate(), 44100.0);
  // No opcode has set a rate or block size here, so these values come from the adapter's
  // kInitialSampleRate and kInitialBlockSize.
  EXPECT_EQ(stub().blockSize(), 1024);
}

// The fifth field of the description text is the type. The rows show the MIDI features answered
// with 1 for types 1001 and 1002 and with 0 for 1000 and the default, and that feature names are
// compared with their letter case: "bypass" gives 1, "Bypass" gives 0.
TEST_F(Vst2AdapterTest, CanDoAnswersByDescriptionType) {
  struct Case {
    const char* description;
    const char* feature;
    intptr_t answer;
  };
  const Case cases[] = {
      {nullptr, "receiveVstTimeInfo", 1},
      {nullptr, "bypass", 1},
      {nullptr, "Bypass", 0},
      {nullptr, "sendVstMidiEvent", 0},
      {nullptr, "receiveVstMidiEvent", 0},
      {nullptr, "receiveVstEvents", 0},
      {nullptr, "hasCockosExtensions", 0},
      {nullptr, "", 0},
      {"StbI,Instrument,1,1,1002", "sendVstMidiEvent", 1},
      {"StbI,Instrument,1,1,1002", "receiveVstEvents", 1},
      {"StbM,Midi,1,1,1001", "receiveVstMidiEvent", 1},
      {"StbE,Effect,1,1,1000", "sendVstMidiEvent", 0},
  };
  for (const Case& c : cases) {
    configure(c.description);
    auto plugin = load();
    EXPECT_EQ(plugin->canDo(c.feature), c.answer) << c.feature << " / " << (c.description ? c.description : "default");
  }
  // The configuration of the last row is still in force here. A null feature name has to answer 0
  // without being read as text.
  auto plugin = load();
  EXPECT_EQ(plugin->canDo(nullptr), 0);
}

// The seventh description field is the number of MIDI channels: the 16 given here comes back from
// effGetNumMidiInputChannels.
TEST_F(Vst2AdapterTest, InstrumentIsASynth) {
  configure("StbI,Instrument,1,1,1002,0,16");
  auto plugin = load();
  EXPECT_NE(plugin->effect()->flags & Vst2::effFlagsIsSynth, 0);
  EXPECT_EQ(plugin->dispatch(Vst2::effGetPlugCategory), Vst2::kPlugCategSynth);
  EXPECT_EQ(plugin->dispatch(Vst2::effGetNumMidiInputChannels), 16);
}

// The sixth description field asks for a side chain, which adds a second input pair and so makes 4
// inputs out of 2. The rows 6999 and 7000 pin the boundary for the Cubase name in either letter
// case: below it the extra pair is not announced. The other products keep the pair whatever
// version they report, even 0 or -1.
TEST_F(Vst2AdapterTest, SideChainInputsDependOnTheHost) {
  struct Case {
    const char* product;
    int32_t version;
    int32_t inputs;
  };
  const Case cases[] = {
      {"Cubase", 6500, 2}, {"cUBASE", 6999, 2}, {"Cubase", 7000, 4}, {"Cubase 12", 0, 4}, {"Ardour", 0, 4}, {"", -1, 4},
  };
  configure("StbS,Side,1,1,1000,1");
  // The input count is settled while the effect is created, so a different host answer needs a new
  // instance.
  for (const Case& c : cases) {
    Vst2HostAnswers answers;
    answers.product = c.product;
    answers.vendorVersion = c.version;
    auto plugin = load(answers);
    EXPECT_EQ(plugin->effect()->numInputs, c.inputs) << c.product << " " << c.version;
    EXPECT_EQ(plugin->effect()->numOutputs, 2);
  }
}

TEST_F(Vst2AdapterTest, SideChainPairOnlyWithFourHostInputs) {
  configure("StbS,Side,1,1,1000,1");
  auto plugin = load();
  plugin->open(48000.0f, 256);
  HostBuffers in(4, 256);
  HostBuffers out(2, 256);
  plugin->processReplacing(in.get(), out.get(), 256);
  ZovStub::ProcessSnapshot block = lastBlock();
  EXPECT_TRUE(block.hasSideChain);
  // The side chain is the second host pair, channels 2 and 3. Channels 0 and 1 are the main pair
  // and must not count towards this peak.
  EXPECT_EQ(block.sideChainPeak, std::max(peak(in.data[2]), peak(in.data[3])));
  EXPECT_EQ(block.inputPairs, 2);

  // Three channels: the fourth host channel does not exist, so no pair.
  Vst2::VstSpeakerArrangement three{};
  // Three inputs fit within the four announced, so the host may ask for them, but they leave the
  // side-chain pair half filled.
  three.numChannels = 3;
  Vst2::VstSpeakerArrangement stereo{};
  stereo.numChannels = 2;
  // The opcode carries two pointers: the input arrangement travels in the integer value argument,
  // the output arrangement in the pointer argument.
  EXPECT_EQ(plugin->dispatch(Vst2::effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&three), &stereo), 1);
  HostBuffers in3(3, 256);
  plugin->processReplacing(in3.get(), out.get(), 256);
  EXPECT_FALSE(lastBlock().hasSideChain);
  // Losing the side chain must not disturb the main pair, which the stub copies from input to
  // output.
  EXPECT_EQ(out.data[0], in3.data[0]);
  EXPECT_EQ(out.data[1], in3.data[1]);
}

// The default stub announces two inputs and two outputs, and a layout is accepted up to those
// counts. Negative and huge counts are refused like a count that is one too high.
TEST_F(Vst2AdapterTest, SpeakerArrangementsBeyondTheAnnouncedPinsAreRefused) {
  auto plugin = load();
  plugin->open(44100.0f, 64);
  struct Case {
    int32_t inputs;
    int32_t outputs;
    intptr_t answer;
  };
  // The order matters for the check after the loop: {1, 2} is the last row that is accepted, so
  // mono input must still be in force after the five refusals that follow it.
  const Case cases[] = {{2, 2, 1}, {1, 2, 1}, {3, 2, 0}, {2, 3, 0}, {-1, 2, 0}, {2, -5, 0}, {1000000, 2, 0}};
  for (const Case& c : cases) {
    Vst2::VstSpeakerArrangement in{};
    in.numChannels = c.inputs;
    Vst2::VstSpeakerArrangement out{};
    out.numChannels = c.outputs;
    EXPECT_EQ(plugin->dispatch(Vst2::effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out), c.answer)
        << c.inputs << " / " << c.outputs;
  }
  // A refused layout changed nothing: the mono input accepted above still
  // feeds both outputs, and stereo output still works.
  HostBuffers in(2, 64);
  HostBuffers out(2, 64, 9);
  plugin->processReplacing(in.get(), out.get(), 64);
  EXPECT_EQ(out.data[0], in.data[0]);
  EXPECT_EQ(out.data[1], in.data[0]);
}

TEST_F(Vst2AdapterTest, LongBlocksAreWalkedInSlicesWithoutGrowingOnTheAudioThread) {
  // Block size 64 announced, blocks of 1000 arrive; also none announced.
  for (int32_t announced : {64, 0}) {
    auto plugin = load();
    // effOpen is sent on its own because the helper open() also takes a block size, which would
    // spoil the case where none is announced.
    plugin->dispatch(Vst2::effOpen);
    if (announced) plugin->dispatch(Vst2::effSetBlockSize, 0, announced);
    const int32_t limit = announced ? announced : Framework::Vst2Adapter::kInitialBlockSize;
    // Cleared after the block size was announced, so a setBlockSize line found later can only come
    // from the audio call itself.
    stub().recorder().clear();
    HostBuffers in(2, 5000, 3);
    HostBuffers out(2, 5000, 4);
    plugin->processReplacing(in.get(), out.get(), 5000);
    // Equality over the 5000 frames shows that the slices join without a gap, an overlap or a
    // wrong offset.
    EXPECT_EQ(out.data, in.data);
    ZovStub::ProcessSnapshot block = lastBlock();
    // The remainder is the length of the last slice. With 64 frames, 78 full slices cover 4992 and
    // leave 8; with 1024 frames, 4 full slices cover 4096 and leave 904.
    EXPECT_EQ(block.frameCount, 5000 % limit);
    // rfind with position 0 tests whether the line starts with the text. The plug-in must not be
    // told a new block size while a block runs, since that could allocate on the audio thread.
    for (const std::string& line : stub().recorder().lines())
      EXPECT_EQ(line.rfind("setBlockSize", 0), std::string::npos) << line;
  }
}

// Every slice of a long block is told where it starts: the host's sample
// and musical position advanced by the slice's offset into the block.
TEST_F(Vst2AdapterTest, EachSliceOfALongBlockStartsAtItsOwnPosition) {
  struct Case {
    int32_t announced;
    int32_t frames;
    int32_t lastOffset;  // where the last slice starts
  };
  // 150 frames at 64 give slices at 0, 64 and 128, the last 22 frames long. 250 at 100 give slices
  // at 0, 100 and 200, the last 50 long. A block of exactly 64 is one slice at offset 0, with no
  // empty slice after it.
  for (const Case& c : {Case{64, 150, 128}, Case{100, 250, 200}, Case{64, 64, 0}}) {
    Vst2HostAnswers answers;
    answers.time.sampleRate = 44100.0;
    answers.time.tempo = 140.0;
    answers.time.flags = Vst2::kVstTransportPlaying;
    answers.time.samplePos = 4410.0;
    answers.time.ppqPos = 2.5;
    auto plugin = load(answers);
    plugin->open(44100.0f, c.announced);
    HostBuffers in(2, c.frames);
    HostBuffers out(2, c.frames);
    plugin->processReplacing(in.get(), out.get(), c.frames);
    const ZovStub::ProcessSnapshot block = lastBlock();
    EXPECT_EQ(block.frameCount, c.frames - c.lastOffset) << c.frames;
    EXPECT_EQ(block.samplePosition, 4410.0 + c.lastOffset) << c.frames;
    // The musical position counts quarter notes, so frames are converted by tempo / (60 * sample
    // rate). In the first row 128 frames at 140 BPM and 44100 Hz add about 0.00677 to 2.5. The
    // tolerance allows for rounding in a different order of operations; sample positions are whole
    // numbers and compare exactly.
    EXPECT_NEAR(block.ppqPosition, 2.5 + c.lastOffset * 140.0 / (60.0 * 44100.0), 1e-12) << c.frames;
  }
}

TEST_F(Vst2AdapterTest, InPlaceAndAccumulatingProcessing) {
  auto plugin = load();
  plugin->open(44100.0f, 128);
  HostBuffers shared(2, 128, 5);
  // A copy of the signal, because the call below reads and writes the same channel arrays. Output
  // written before the input has been taken would destroy samples still to be read.
  const auto original = shared.data;
  plugin->processReplacing(shared.get(), shared.get(), 128);
  EXPECT_EQ(shared.data, original);

  HostBuffers in(2, 128, 6);
  HostBuffers out(2, 128, 7);
  // process adds to what the output already holds, so its old content must be kept for the
  // expected sum.
  const auto before = out.data;
  // Called through the record's own process pointer, the accumulating entry, where
  // processReplacing would overwrite the output.
  plugin->effect()->process(plugin->effect(), in.get(), out.get(), 128);
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < 128; ++i) EXPECT_EQ(out.data[c][i], before[c][i] + in.data[c][i]);
}

TEST_F(Vst2AdapterTest, HostTimeReachesTheContext) {
  struct Case {
    bool giveTime;
    double tempo;
    int32_t flags;
    double samplePos;
    double ppq;
    float wantTempo;
    bool wantPlaying;
  };
  // A missing, NaN or negative tempo falls back to 120, and a position that is not finite becomes
  // 0, while the playing flag is still taken from the same record. No row sets a flag other than
  // the playing one, so tempo and positions have to be accepted on their values alone.
  const Case cases[] = {
      {false, 0.0, 0, 0.0, 0.0, 120.0f, false},  {true, 140.0, Vst2::kVstTransportPlaying, 4410.0, 2.5, 140.0f, true},
      {true, 90.0, 0, 100.0, 1.0, 90.0f, false}, {true, NAN, Vst2::kVstTransportPlaying, NAN, INFINITY, 120.0f, true},
      {true, -3.0, 0, 0.0, 0.0, 120.0f, false},
  };
  // A new instance for each row keeps a good tempo from one row, such as 140, from being carried
  // into the next.
  for (const Case& c : cases) {
    Vst2HostAnswers answers;
    answers.giveTime = c.giveTime;
    answers.time.sampleRate = 44100.0;
    answers.time.tempo = c.tempo;
    answers.time.flags = c.flags;
    answers.time.samplePos = c.samplePos;
    answers.time.ppqPos = c.ppq;
    auto plugin = load(answers);
    HostBuffers in(2, 32);
    HostBuffers out(2, 32);
    plugin->processReplacing(in.get(), out.get(), 32);
    ZovStub::ProcessSnapshot block = lastBlock();
    EXPECT_EQ(block.tempo, c.wantTempo) << c.tempo;
    EXPECT_EQ(block.playing, c.wantPlaying);
    EXPECT_EQ(block.samplePosition, std::isfinite(c.samplePos) ? c.samplePos : 0.0);
    EXPECT_EQ(block.ppqPosition, std::isfinite(c.ppq) ? c.ppq : 0.0);
    EXPECT_FALSE(block.offline);
  }
  // The host's process level tells an offline render from real time.
  for (const int32_t level : {2, 4, 0}) {
    Vst2HostAnswers answers;
    answers.processLevel = level;
    auto plugin = load(answers);
    HostBuffers in(2, 32);
    HostBuffers out(2, 32);
    plugin->processReplacing(in.get(), out.get(), 32);
    EXPECT_EQ(lastBlock().offline, level == 4) << level;
  }
}

TEST_F(Vst2AdapterTest, MidiEventsOfTheMidiTypeAreQueuedForTheNextBlock) {
  configure("StbM,Midi,1,1,1001,0,16");
  auto plugin = load();
  plugin->open(44100.0f, 64);
  // Status byte 0x93 is a note-on for the fourth MIDI channel. The stub is expected to receive the
  // byte unchanged, with the kind reduced to 0x90 by dropping the channel, and velocity 127 scaled
  // to 1.0.
  Vst2::VstMidiEvent note{};
  note.type = Vst2::kVstMidiType;
  note.byteSize = sizeof note;
  note.deltaFrames = 5;
  note.midiData[0] = static_cast<char>(0x93);
  note.midiData[1] = 60;
  note.midiData[2] = 127;
  Vst2::VstEvent sysex{};
  sysex.type = Vst2::kVstSysExType;
  // Lays out an event list as the host would, a count, a reserved word and then the pointers, with
  // room for three entries.
  struct {
    int32_t numEvents;
    intptr_t reserved;
    Vst2::VstEvent* events[3];
  } list{3, 0, {reinterpret_cast<Vst2::VstEvent*>(&note), &sysex, nullptr}};
  // The list mixes a usable note with a system-exclusive event and a null pointer. The last two
  // must be passed over without losing the note, hence the midiCount of 1 below.
  EXPECT_EQ(plugin->dispatch(Vst2::effProcessEvents, 0, 0, &list), 1);
  HostBuffers in(2, 64);
  HostBuffers out(2, 64);
  plugin->processReplacing(in.get(), out.get(), 64);
  ZovStub::ProcessSnapshot block = lastBlock();
  ASSERT_EQ(block.midiCount, 1);
  EXPECT_EQ(block.midi[0].frameOffset, 5);
  EXPECT_EQ(block.midi[0].bytes[0], 0x93);
  EXPECT_EQ(block.midi[0].bytes[1], 60);
  EXPECT_EQ(block.midi[0].bytes[2], 127);
  EXPECT_EQ(block.midi[0].bytes[3], 0);
  EXPECT_EQ(block.midi[0].kind, 0x90u);
  EXPECT_EQ(block.midi[0].value, 1.0f);
  // The next block starts without events.
  plugin->processReplacing(in.get(), out.get(), 64);
  // Processing a block has to empty the queue, otherwise the note would sound again in each later
  // block.
  EXPECT_EQ(lastBlock().midiCount, 0);

  // An event late in a long block reaches the slice that holds its frame.
  note.deltaFrames = 130;
  // The list still points at the same note, so changing its deltaFrames is enough to send it again
  // at frame 130.
  EXPECT_EQ(plugin->dispatch(Vst2::effProcessEvents, 0, 0, &list), 1);
  HostBuffers longIn(2, 150);
  HostBuffers longOut(2, 150);
  plugin->processReplacing(longIn.get(), longOut.get(), 150);
  block = lastBlock();  // the third slice: frames 128..149
  ASSERT_EQ(block.midiCount, 1);
  // Offsets are relative to the slice: frame 130 lies in the slice that starts at 128, which
  // leaves 2.
  EXPECT_EQ(block.midi[0].frameOffset, 2);
}

// Host indexes run over the host-visible parameters, not the plug-in's own list, so a hidden
// parameter has no index here. Valid indexes are 0 to 3; outside them reads give 0 or empty text
// and writes do nothing.
TEST_F(Vst2AdapterTest, HostParameterIndexesAreChecked) {
  configure(nullptr, /*bypass=*/true);
  auto plugin = load();
  Vst2::AEffect* effect = plugin->effect();
  // Gain, Mode, Freeze and Bypass are host-visible; Hidden is not.
  ASSERT_EQ(effect->numParams, 4);
  EXPECT_EQ(plugin->paramName(0), "Gain");
  EXPECT_EQ(plugin->paramLabel(0), "dB");
  EXPECT_EQ(plugin->paramName(2), "Freeze");
  EXPECT_EQ(plugin->paramName(3), "Bypass");
  EXPECT_EQ(plugin->paramDisplay(2), "Off");
  effect->setParameter(effect, 2, 1.0f);
  EXPECT_EQ(effect->getParameter(effect, 2), 1.0f);
  EXPECT_EQ(plugin->paramDisplay(2), "On");
  EXPECT_EQ(plugin->dispatch(Vst2::effCanBeAutomated, 3), 1);
  Vst2::VstParameterProperties properties;
  // Filled with a non-zero pattern so that fields the adapter forgets to write show up as garbage
  // and do not pass as zero.
  std::memset(&properties, 0x55, sizeof properties);
  EXPECT_EQ(plugin->dispatch(Vst2::effGetParameterProperties, 2, 0, &properties), 1);
  EXPECT_STREQ(properties.label, "Freeze");
  EXPECT_STREQ(properties.shortLabel, "Freeze");
  EXPECT_EQ(properties.displayIndex, 2);
  EXPECT_EQ(properties.flags, 0);
  // 4 is the first index past the end, and the extremes catch index arithmetic that overflows or a
  // check that misses negative values.
  for (int32_t index : {-1, 4, 9, 1 << 20, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(index);
    effect->setParameter(effect, index, 0.5f);
    EXPECT_EQ(effect->getParameter(effect, index), 0.0f);
    EXPECT_EQ(plugin->paramName(index), "");
    EXPECT_EQ(plugin->paramLabel(index), "");
    EXPECT_EQ(plugin->paramDisplay(index), "");
    EXPECT_EQ(plugin->dispatch(Vst2::effCanBeAutomated, index), 0);
    std::memset(&properties, 0x55, sizeof properties);
    // An index outside the map still answers 1 here, but with an empty label and no flags, unlike
    // effCanBeAutomated, which answers 0.
    EXPECT_EQ(plugin->dispatch(Vst2::effGetParameterProperties, index, 0, &properties), 1);
    EXPECT_EQ(properties.label[0], 0);
    EXPECT_EQ(properties.flags, 0);
  }
  // Nothing outside the map moved, and a value that is not a number never
  // reaches a parameter.
  EXPECT_EQ(effect->getParameter(effect, 2), 1.0f);
  effect->setParameter(effect, 2, NAN);
  EXPECT_EQ(effect->getParameter(effect, 2), 1.0f);
}

// An 80-character name is longer than the text fields of the protocol, so each answer has to be
// cut to its buffer, the terminating zero included.
TEST_F(Vst2AdapterTest, TextsFitTheHostBuffers) {
  const std::string longName(80, 'n');
  configure(("StbL," + longName).c_str());
  auto plugin = load();
  // Starts as true, so the checks below pass only when the helper has really reported that nothing
  // was written past the limit.
  bool overrun = true;
  // A 32-byte buffer holds 31 characters and the terminator; the pin label further down has 64
  // bytes and so keeps 63.
  EXPECT_EQ(plugin->text(Vst2::effGetEffectName, 0, 32, &overrun), longName.substr(0, 31));
  EXPECT_FALSE(overrun);
  plugin->text(Vst2::effGetVendorString, 0, 64, &overrun);
  EXPECT_FALSE(overrun);
  plugin->text(Vst2::effGetProductString, 0, 64, &overrun);
  EXPECT_FALSE(overrun);
  plugin->text(Vst2::effGetProgramName, 0, 24, &overrun);
  EXPECT_FALSE(overrun);
  Vst2::VstPinProperties pin;
  std::memset(&pin, 0x7f, sizeof pin);
  EXPECT_EQ(plugin->dispatch(Vst2::effGetOutputProperties, 0, 0, &pin), 1);
  EXPECT_EQ(std::string(pin.label), longName.substr(0, 63));
  EXPECT_EQ(pin.flags, Vst2::kVstPinIsActive | Vst2::kVstPinIsStereo);
  EXPECT_EQ(pin.arrangementType, Vst2::kSpeakerArrStereo);
  // The stub has two output pins, 0 and 1, so 2 is the first that does not exist.
  EXPECT_EQ(plugin->dispatch(Vst2::effGetOutputProperties, 2, 0, &pin), 0);
  EXPECT_EQ(plugin->dispatch(Vst2::effGetInputProperties, 1, 0, &pin), 1);
  EXPECT_EQ(plugin->dispatch(Vst2::effGetInputProperties, 2, 0, &pin), 0);
  EXPECT_EQ(plugin->dispatch(Vst2::effGetInputProperties, -1, 0, &pin), 0);
}

TEST_F(Vst2AdapterTest, OutputPinsTakeThePluginsNames) {
  configure("StbO,Outs,1,2");
  auto plugin = load();
  EXPECT_EQ(plugin->effect()->numOutputs, 4);
  // The fourth description field asks for two output pairs, hence four pins. The first pair
  // carries the effect's name; later pins take the name the plug-in gives them, counted from 0
  // over the pins and not over the pairs.
  const char* labels[] = {"Outs", "Outs", "Stub Out 2", "Stub Out 3"};
  for (int32_t pin = 0; pin < 4; ++pin) {
    Vst2::VstPinProperties properties{};
    ASSERT_EQ(plugin->dispatch(Vst2::effGetOutputProperties, pin, 0, &properties), 1);
    EXPECT_STREQ(properties.label, labels[pin]);
  }
  Vst2::VstPinProperties properties{};
  EXPECT_EQ(plugin->dispatch(Vst2::effGetOutputProperties, 4, 0, &properties), 0);
}

TEST_F(Vst2AdapterTest, HostileSetupValuesAreIgnored) {
  auto plugin = load();
  // Rates that are not finite or not positive must leave the 44100 in place; passed on, they would
  // break anything the plug-in divides by the rate.
  for (float rate : {NAN, -1.0f, 0.0f, INFINITY}) {
    plugin->dispatch(Vst2::effSetSampleRate, 0, 0, nullptr, rate);
    EXPECT_EQ(stub().sampleRate(), 44100.0) << rate;
  }
  for (intptr_t size : {intptr_t{0}, intptr_t{-5}, INTPTR_MIN}) {
    plugin->dispatch(Vst2::effSetBlockSize, 0, size);
    EXPECT_EQ(stub().blockSize(), 1024) << size;
  }
  // A huge block size is held to what the buffers may hold; blocks still pass.
  plugin->dispatch(Vst2::effSetBlockSize, 0, intptr_t{1} << 40);
  EXPECT_EQ(stub().blockSize(), Framework::Vst2Adapter::kMaxBufferFrames);
  HostBuffers in(2, 100);
  HostBuffers out(2, 100, 3);
  plugin->processReplacing(in.get(), out.get(), 100);
  EXPECT_EQ(out.data, in.data);
  // Null channel arrays (Carla for zero channels) and null channels.
  plugin->processReplacing(nullptr, nullptr, 100);
  // A null pointer inside a valid array counts as a silent channel, so the second output becomes
  // zeros while the first is processed as usual.
  float* partial[2] = {in.pointers[0], nullptr};
  plugin->processReplacing(partial, out.get(), 100);
  EXPECT_EQ(out.data[0], in.data[0]);
  EXPECT_EQ(out.data[1], std::vector<float>(100, 0.0f));
}

TEST_F(Vst2AdapterTest, ChunkStaysValidUntilTheHostsNextChunkCall) {
  auto plugin = load();
  const std::vector<uint8_t> saved = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(plugin->setChunk(saved.data(), static_cast<intptr_t>(saved.size())), 7);
  void* data = nullptr;
  const intptr_t size = plugin->dispatch(Vst2::effGetChunk, 0, 0, &data);
  ASSERT_EQ(size, 7);
  ASSERT_NE(data, nullptr);
  // The editor loads and saves a preset meanwhile: the plug-in's own state
  // buffer is rebuilt, the host's pointer still shows what it was given.
  const uint8_t other[64] = {9};
  // Goes straight to the plug-in, as its editor would, and not through the adapter. The new state
  // is longer than the 7 bytes handed out, so a pointer into the plug-in's own buffer would no
  // longer show the saved bytes.
  stub().setState(other, sizeof other);
  void* pluginState = nullptr;
  stub().getState(&pluginState);
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size), saved);
  // The next chunk request refreshes the adapter's copy, which now has the 64 bytes of the new
  // state.
  EXPECT_EQ(plugin->getChunk().size(), sizeof other);
}

TEST_F(Vst2AdapterTest, BadChunkArgumentsNeverReachThePlugin) {
  auto plugin = load();
  const uint8_t bytes[4] = {1, 2, 3, 4};
  stub().recorder().clear();
  EXPECT_EQ(plugin->setChunk(nullptr, 4), 0);
  EXPECT_EQ(plugin->setChunk(bytes, 0), 0);
  EXPECT_EQ(plugin->setChunk(bytes, -4), 0);
  // The size claims far more than the four bytes behind the pointer, and its low 32 bits are zero,
  // so it must be judged at full width before anything is read.
  EXPECT_EQ(plugin->setChunk(bytes, intptr_t{1} << 40), 0);
  EXPECT_EQ(plugin->dispatch(Vst2::effGetChunk, 0, 0, nullptr), 0);
  EXPECT_TRUE(stub().recorder().lines().empty());
}

TEST_F(Vst2AdapterTest, ShellEnumeratesItsDescriptions) {
  configure("StbA,Alpha;StbB,Beta;StbC,Gamma");
  Vst2HostAnswers answers;
  // The host's yes to shellCategory, together with several descriptions, makes the instance a
  // shell that lists its plug-ins.
  answers.canDo["shellCategory"] = 1;
  auto shell = load(answers);
  EXPECT_EQ(shell->effect()->uniqueID, 0);
  EXPECT_EQ(shell->dispatch(Vst2::effGetPlugCategory), Vst2::kPlugCategShell);
  EXPECT_EQ(shell->effect()->numParams, 0);
  // The enumerating instance has no plug-in; audio still comes back.
  HostBuffers in(2, 64);
  // With no plug-in to call, the adapter itself copies the input to the output.
  HostBuffers out(2, 64, 8);
  shell->processReplacing(in.get(), out.get(), 64);
  EXPECT_EQ(out.data, in.data);
  struct Expect {
    const char* code;
    const char* name;
  };
  // The shell keeps a cursor between calls. After the third entry it answers code 0 and an empty
  // name, which ends the list for the host, and the call after that starts again with the first.
  const Expect round[] = {{"StbA", "Alpha"}, {"StbB", "Beta"}, {"StbC", "Gamma"}, {nullptr, ""}, {"StbA", "Alpha"}};
  for (const Expect& e : round) {
    char name[64];
    std::memset(name, 0x7f, sizeof name);
    const intptr_t code = shell->dispatch(Vst2::effShellGetNextPlugin, 0, 0, name);
    EXPECT_EQ(code, e.code ? Vst2::fourCC(e.code[0], e.code[1], e.code[2], e.code[3]) : 0);
    EXPECT_STREQ(name, e.name);
  }

  // The host then creates the one it wants.
  answers.currentId = Vst2::fourCC('S', 't', 'b', 'B');
  auto beta = load(answers);
  EXPECT_EQ(beta->effect()->uniqueID, answers.currentId);
  EXPECT_EQ(beta->effectName(), "Beta");
  EXPECT_EQ(stub().code(), static_cast<uint32_t>(answers.currentId));
  EXPECT_EQ(beta->dispatch(Vst2::effGetPlugCategory), 0);
}

TEST_F(Vst2AdapterTest, AutomationOnlyInsideAnEditGesture) {
  configure(nullptr, /*bypass=*/true);
  auto plugin = load();
  Framework::HostServices* host = stub().hostCallback;
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->getHostKind(), Framework::kHostKindVst2);
  // Throws away what the host recorded while the plug-in was loading, so the counts below start
  // from nothing.
  plugin->takeEvents();
  host->automate(0, 0.25f);
  EXPECT_TRUE(plugin->takeEvents().empty());
  EXPECT_TRUE(host->beginEdit(0));
  host->automate(0, 0.5f);
  host->automate(0, 0.75f);
  EXPECT_TRUE(host->endEdit(0));
  host->automate(0, 1.0f);
  EXPECT_FALSE(host->beginEdit(4));
  EXPECT_FALSE(host->beginEdit(-1));
  host->automate(4, 0.5f);
  host->automate(-1, 0.5f);
  const auto events = plugin->takeEvents();
  // Of the calls above, 0.25 comes before the gesture and 1.0 after it, and indexes 4 and -1 lie
  // outside the four parameters. What remains is begin, 0.5, 0.75 and end, in that order.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].opcode, Vst2::audioMasterBeginEdit);
  EXPECT_EQ(events[1].opcode, Vst2::audioMasterAutomate);
  EXPECT_EQ(events[1].opt, 0.5f);
  EXPECT_EQ(events[2].opt, 0.75f);
  EXPECT_EQ(events[3].opcode, Vst2::audioMasterEndEdit);
}

TEST_F(Vst2AdapterTest, HostServicesForThePlugin) {
  Vst2HostAnswers answers;
  answers.vendor = std::string(100, 'v');  // a host that ignores the 64-byte limit
  answers.product = "Ardour";
  answers.vendorVersion = 7003;
  answers.time.tempo = 133.0;
  auto plugin = load(answers);
  Framework::HostServices* host = stub().hostCallback;
  // The eight bytes beyond kHostTextSize are a guard area: they keep their 0x7f as long as the
  // 100-character vendor name is cut to the size the plug-in was promised.
  char text[Framework::kHostTextSize + 8];
  std::memset(text, 0x7f, sizeof text);
  EXPECT_TRUE(host->getHostVendor(text));
  EXPECT_EQ(std::strlen(text), static_cast<size_t>(Framework::kHostTextSize - 1));
  EXPECT_EQ(text[Framework::kHostTextSize], 0x7f);
  EXPECT_TRUE(host->getHostProduct(text));
  EXPECT_STREQ(text, "Ardour");
  EXPECT_EQ(host->getHostVersion(), 7003);
  EXPECT_EQ(host->getTempo(), 133.0f);
  plugin->answers().giveTime = false;
  // With no time record from the host the answer is the 120 default, not the 133 it gave a moment
  // ago.
  EXPECT_EQ(host->getTempo(), 120.0f);
  plugin->takeEvents();
  host->setLatency(64);
  EXPECT_EQ(plugin->effect()->initialDelay, 64);
  host->setOutputPairs(2);
  EXPECT_EQ(plugin->effect()->numOutputs, 4);
  EXPECT_FALSE(host->setInputPairs(-1));
  // 1000 pairs would be 2000 channels, far above kMaxChannels. A refused count must leave
  // numInputs as it was.
  EXPECT_FALSE(host->setInputPairs(1000));
  EXPECT_EQ(plugin->effect()->numInputs, 2);
  auto events = plugin->takeEvents();
  // The latency change and the accepted output pairs each notify the host once. The two refused
  // input requests must stay silent.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].opcode, Vst2::audioMasterIOChanged);
  EXPECT_EQ(events[1].opcode, Vst2::audioMasterIOChanged);
  // Fewer pins than before: only what the host still gives is touched.
  host->setInputPairs(0);
  host->setOutputPairs(0);
  // With no pins left in either direction a host may pass no arrays at all, and the call has to
  // return without touching them.
  plugin->processReplacing(nullptr, nullptr, 16);
}

TEST_F(Vst2AdapterTest, BypassAndMainsResetThePlugin) {
  auto plugin = load();
  stub().recorder().clear();
  plugin->resume();
  EXPECT_EQ(plugin->dispatch(Vst2::effSetBypass, 0, 1), 1);
  EXPECT_EQ(plugin->dispatch(Vst2::effSetBypass, 0, 0), 1);
  plugin->suspend();
  // One reset for each of the four calls: resume, bypass on, bypass off, suspend. Tails from
  // before a switch are thus not heard after it.
  EXPECT_EQ(stub().recorder().lines(), (std::vector<std::string>{"reset", "reset", "reset", "reset"}));
  // Audio keeps flowing while bypassed.
  plugin->dispatch(Vst2::effSetBypass, 0, 1);
  HostBuffers in(2, 16);
  HostBuffers out(2, 16, 2);
  plugin->processReplacing(in.get(), out.get(), 16);
  EXPECT_EQ(out.data, in.data);
}

TEST_F(Vst2AdapterTest, WheelReachesTheEditor) {
  auto plugin = load();
  stub().recorder().clear();
  const intptr_t whee = Vst2::fourCC('W', 'h', 'e', 'e');
  // The wheel arrives as a vendor-specific call: the index holds one of two accepted codes that
  // differ in the case of the last letter, the value holds the action and the float the distance.
  EXPECT_EQ(plugin->dispatch(Vst2::effVendorSpecific, Vst2::fourCC('s', 't', 'C', 'a'), whee, nullptr, 1.5f), 1);
  EXPECT_EQ(plugin->dispatch(Vst2::effVendorSpecific, Vst2::fourCC('s', 't', 'C', 'A'), whee, nullptr, -2.0f), 1);
  EXPECT_EQ(plugin->dispatch(Vst2::effVendorSpecific, Vst2::fourCC('P', 'r', 'e', 'S'),
                             Vst2::fourCC('A', 'e', 'C', 's'), nullptr, 1.0f),
            0);
  // Just two lines, so the third call, with other codes, was answered 0 without reaching the
  // editor.
  EXPECT_EQ(stub().recorder().lines(), (std::vector<std::string>{"editor.wheel 1.5", "editor.wheel -2"}));
  configure(nullptr, false, /*editor=*/false);
  auto bare = load();
  EXPECT_EQ(bare->dispatch(Vst2::effVendorSpecific, Vst2::fourCC('s', 't', 'C', 'a'), whee, nullptr, 1.5f), 0);
  EXPECT_EQ(bare->effect()->flags & Vst2::effFlagsHasEditor, 0);
  Vst2::ERect* rect = nullptr;
  // Vst2Editor's getRect and open succeed even without an editor, so the 0 in these two calls has
  // to come from the adapter. The parent pointer is a made-up number and must not be followed.
  EXPECT_EQ(bare->dispatch(Vst2::effEditGetRect, 0, 0, &rect), 0);
  EXPECT_EQ(bare->dispatch(Vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(1)), 0);
}

// The editor opens in the host's window itself (its toolkit frame makes its
// own child there); the host's idle call dispatches the events of that
// window, then ticks the idle list.
TEST_F(Vst2AdapterTest, EditorOpensInTheHostWindowAndIdleDrivesIt) {
  // An X11 window id carried in a pointer, as a host passes it; it is a number and not an address
  // that can be read.
  void* parent = reinterpret_cast<void*>(uintptr_t{0x2c00001});
  Testing::FakeWindowEvents windowEvents(parent);

  auto plugin = load();
  Vst2::ERect* rect = nullptr;
  ASSERT_EQ(plugin->dispatch(Vst2::effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->right, ZovStub::kEditorWidth);
  EXPECT_EQ(rect->bottom, ZovStub::kEditorHeight);

  // A null parent is refused and leaves the shell closed, which is why the close and idle calls
  // that follow have nothing to act on.
  EXPECT_EQ(plugin->dispatch(Vst2::effEditOpen, 0, 0, nullptr), 0);
  plugin->dispatch(Vst2::effEditClose);  // close without open does nothing
  plugin->dispatch(Vst2::effEditIdle);   // idle without open does nothing
  EXPECT_EQ(windowEvents.dispatches, 0);

  // The second round shows that closing leaves the shell ready to be opened again in the same
  // window.
  for (int round = 0; round < 2; ++round) {
    stub().recorder().clear();
    ASSERT_EQ(plugin->dispatch(Vst2::effEditOpen, 0, 0, parent), 1);
    EXPECT_EQ(stub().editor()->parent(), parent);

    // The host's idle call dispatches the window's events and ticks the
    // idle list, which idles open editors.
    Framework::IdleList::instance().add(stub().editor());
    const int64_t idles = stub().editor()->idleCount();
    const int events = windowEvents.events;
    windowEvents.signal();
    plugin->dispatch(Vst2::effEditIdle);
    plugin->dispatch(Vst2::effEditIdle);
    EXPECT_GT(stub().editor()->idleCount(), idles);
    // One signal and two idle calls: the first call consumes the event and the second finds none,
    // so the count grows by one.
    EXPECT_EQ(windowEvents.events, events + 1);
    // Taken off the list before the editor closes, so the process-wide list holds no pointer to it
    // once the plug-in is gone.
    Framework::IdleList::instance().remove(stub().editor());

    // For key opcodes the index is the character, the value the virtual key and the float the
    // modifiers: 'a' with modifier 8 is recorded as "97 0 8".
    EXPECT_EQ(plugin->dispatch(Vst2::effEditKeyDown, 'a', 0, nullptr, 8.0f), 1);
    EXPECT_EQ(plugin->dispatch(Vst2::effEditKeyUp, 0, 17, nullptr, 1.0f), 1);
    plugin->dispatch(Vst2::effEditClose);
    EXPECT_EQ(stub().editor()->parent(), nullptr);
    const std::vector<std::string> lines = stub().recorder().lines();
    // An ASSERT, because the lines below index into the list and must not run when it is shorter.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("editor.open ", 0), 0u);
    EXPECT_EQ(lines[1], "editor.keyDown 97 0 8");
    EXPECT_EQ(lines[2], "editor.keyUp 0 17 1");
    EXPECT_EQ(lines[3], "editor.close");
  }
}

}  // namespace
