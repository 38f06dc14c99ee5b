/*
 * Exercises the plug-in side of the protocol the way a host would: query an interface, use it,
 * release it, and compare the counts. A small effect with known buses and one parameter stands
 * behind the effect and factory tests, and its static destruction counter shows whether references
 * were balanced. Output pointers are often preset to a non-null value, so that a null afterwards
 * proves the call wrote it. The counter runs on across tests, so they compare differences and do
 * not depend on their order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/vst3/Vst3Effect.h"
#include "platform/vst3/Vst3Factory.h"
#include "platform/vst3/Vst3HostObjects.h"
#include "platform/vst3/Vst3Strings.h"
#include "platform/vst3/Vst3View.h"

using namespace Vst3;

namespace {

// Writes two digits per byte in storage order, so the result shows the memory layout and not the
// value of the words.
std::string hex(const Uid& u) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (char c : u.bytes) {
    // Plain char may be signed; without the cast a byte such as 0xC0 would be negative and its
    // shifted value would index before the digits.
    const auto b = static_cast<unsigned char>(c);
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// A minimal effect with one stereo bus each way and one parameter.
class TestEffect : public SingleComponentEffect {
 public:
  TestEffect() {
    // The tests below rely on these exact numbers: one input, one output, and one parameter.
    addAudioInput("In", kSpeakerStereo, kMain, kDefaultActive);
    addAudioOutput("Out", kSpeakerStereo, kMain, kDefaultActive);
    parameters_.addParameter(std::make_unique<Parameter>(7, "Gain", "dB", 0, 0.5, kCanAutomate));
  }
  // Counting in the destructor lets a test see a deletion without touching the deleted object.
  ~TestEffect() override { ++destroyed; }
  static inline int destroyed = 0;
};

}  // namespace

// Identifiers must be stored word by word, most significant byte first, or
// hosts find none of our interfaces.
TEST(Vst3Uid, BytesFollowTheProtocolOrder) {
  const struct {
    Uid uid;
    const char* bytes;
  } cases[] = {
      {FUnknown::iid, "0000000000000000C000000000000046"},
      {IComponent::iid, "E831FF31F2D54301928EBBEE25697802"},
      {IAudioProcessor::iid, "42043F99B7DA453CA569E79D9AAEC33D"},
      {IPluginFactory3::iid, "4555A2ABC1234E579B12291036878931"},
      {IRunLoop::iid, "18C3536697764F1A9C5B83857A871389"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(c.uid), c.bytes);
}

// Each interface must come back as its own sub-object: a host calling slot n
// of IEditController through an IComponent vtable would call the wrong code.
TEST(Vst3Effect, QueryInterfaceReturnsTheMatchingSubObject) {
  auto* effect = new TestEffect;
  void* p = nullptr;
  // Each successful query adds a reference, so each is paired with a release through the interface
  // that was returned.
  ASSERT_EQ(effect->queryInterface(IEditController::iid.bytes, &p), kResultOk);
  EXPECT_EQ(p, static_cast<IEditController*>(effect));
  // Calling through the returned pointer checks that its vtable really belongs to this interface;
  // comparing addresses alone would not show that.
  EXPECT_EQ(static_cast<IEditController*>(p)->getParameterCount(), 1);
  static_cast<IEditController*>(p)->release();

  ASSERT_EQ(effect->queryInterface(IAudioProcessor::iid.bytes, &p), kResultOk);
  EXPECT_EQ(p, static_cast<IAudioProcessor*>(effect));
  // The interfaces sit at different addresses inside one object, so a query that returned the same
  // pointer for each of them would fail here.
  EXPECT_NE(p, static_cast<void*>(static_cast<IComponent*>(effect)));
  EXPECT_EQ(static_cast<IAudioProcessor*>(p)->canProcessSampleSize(kSample64), kResultFalse);
  static_cast<IAudioProcessor*>(p)->release();

  p = reinterpret_cast<void*>(1);
  EXPECT_EQ(effect->queryInterface(IPlugView::iid.bytes, &p), kNoInterface);
  EXPECT_EQ(p, nullptr);
  // Back at one: the two successful queries were released, and the refused one must not have added
  // a reference.
  EXPECT_EQ(effect->referenceCount(), 1u);

  const int before = TestEffect::destroyed;
  // This drops the creation reference, so effect must not be used after this line.
  EXPECT_EQ(effect->release(), 0u);
  EXPECT_EQ(TestEffect::destroyed, before + 1);
}

TEST(Vst3Effect, RefusedSampleSizeIsNotStored) {
  TestEffect effect;
  ProcessSetup setup{kRealtime, kSample64, 4096, 96000.0};
  EXPECT_EQ(effect.setupProcessing(&setup), kResultFalse);
  // These are the values the effect held before the call. The refused request carried 4096 and
  // 96000, so a partly stored setup would show up in one of the two checks.
  EXPECT_EQ(effect.processSetup().maxSamplesPerBlock, 1024);
  EXPECT_EQ(effect.processSetup().sampleRate, 44100.0);
  // Only the sample size changes, which pins the earlier refusal on that field alone.
  setup.symbolicSampleSize = kSample32;
  EXPECT_EQ(effect.setupProcessing(&setup), kResultOk);
  EXPECT_EQ(effect.processSetup().maxSamplesPerBlock, 4096);
}

TEST(Vst3Effect, BusQueriesAndArrangements) {
  TestEffect effect;
  BusInfo info{};
  ASSERT_EQ(effect.getBusInfo(kAudio, kOutput, 0, &info), kResultOk);
  EXPECT_EQ(info.channelCount, 2);
  EXPECT_EQ(utf16ToUtf8(info.name, 128), "Out");
  // With one bus in each direction, index 1 is the first invalid one. The next two checks try a
  // media type without buses and a direction that does not exist.
  EXPECT_EQ(effect.getBusInfo(kAudio, kOutput, 1, &info), kInvalidArgument);
  EXPECT_EQ(effect.getBusInfo(kEvent, kInput, 0, &info), kInvalidArgument);
  EXPECT_EQ(effect.getBusInfo(kAudio, 7, 0, &info), kInvalidArgument);

  SpeakerArrangement mono = kSpeakerMono, stereo = kSpeakerStereo, surround = 0x3F;
  // The two directions need not match. This also sets the input to mono, the state that the
  // refusals below must leave in place.
  EXPECT_EQ(effect.setBusArrangements(&mono, 1, &stereo, 1), kResultTrue);
  SpeakerArrangement got = 0;
  ASSERT_EQ(effect.getBusArrangement(kInput, 0, &got), kResultOk);
  EXPECT_EQ(got, kSpeakerMono);
  // Only mono and stereo: other layouts, of one or two channels too, are
  // refused and the current arrangement stays.
  const SpeakerArrangement refused[] = {surround, 0x30 /* Ls Rs */, 0x8 /* LFE */, 0x1 /* L */, kSpeakerEmpty};
  for (SpeakerArrangement other : refused) {
    // Here the input offered is acceptable and only the output is not. The input must still read
    // mono after the loop, so a refusal has to apply neither side.
    EXPECT_EQ(effect.setBusArrangements(&stereo, 1, &other, 1), kResultFalse) << other;
    EXPECT_EQ(effect.setBusArrangements(&other, 1, &stereo, 1), kResultFalse) << other;
  }
  // The bus count must match as well: no output arrangement is offered for an effect that has one
  // output.
  EXPECT_EQ(effect.setBusArrangements(&stereo, 1, &stereo, 0), kResultFalse);
  ASSERT_EQ(effect.getBusArrangement(kInput, 0, &got), kResultOk);
  EXPECT_EQ(got, kSpeakerMono);
  EXPECT_EQ(effect.getBusArrangement(kOutput, 0, &got), kResultOk);
  EXPECT_EQ(got, kSpeakerStereo);
}

TEST(Vst3Effect, InitializeTwiceKeepsTheFirstContextAndTerminateReleasesIt) {
  HostApplication host;
  ComponentHandler handler;
  {
    TestEffect effect;
    EXPECT_EQ(effect.initialize(&host), kResultOk);
    HostApplication other;
    EXPECT_EQ(effect.initialize(&other), kResultFalse);
    EXPECT_EQ(effect.hostContext(), &host);
    EXPECT_EQ(effect.setComponentHandler(&handler), kResultOk);
    // One reference belongs to the local object itself and one to the effect. The same holds for
    // the handler.
    EXPECT_EQ(host.referenceCount(), 2u);
    EXPECT_EQ(handler.referenceCount(), 2u);
    EXPECT_EQ(effect.terminate(), kResultOk);
    // Terminating empties the parameters and buses. They were added in the constructor, so the
    // second initialize below does not run on the same set.
    EXPECT_EQ(effect.getParameterCount(), 0);
    EXPECT_EQ(effect.getBusCount(kAudio, kInput), 0);
    EXPECT_EQ(effect.initialize(&host), kResultOk);
    EXPECT_EQ(effect.setComponentHandler(&handler), kResultOk);
  }
  // Destruction without terminate gives the references back too.
  EXPECT_EQ(host.referenceCount(), 1u);
  EXPECT_EQ(handler.referenceCount(), 1u);
}

TEST(Vst3Parameter, StringListTextsAndSteps) {
  StringListParameter bypass(1, "Bypass", kCanAutomate | kIsBypass);
  bypass.appendString("Off");
  bypass.appendString("On");
  // Two entries make one step, from index 0 to index 1.
  EXPECT_EQ(bypass.getInfo().stepCount, 1);
  char16_t text[128];
  const struct {
    double normalized;
    const char* text;
  } cases[] = {{0.0, "Off"}, {0.4, "Off"}, {0.6, "On"}, {1.0, "On"}, {7.0, "On"}, {-1.0, "Off"}};
  // The text changes somewhere between 0.4 and 0.6, and values outside 0..1 take the nearest end:
  // 7.0 reads as the last entry and -1.0 as the first.
  for (const auto& c : cases) {
    bypass.toString(c.normalized, text);
    EXPECT_EQ(utf16ToUtf8(text, 128), c.text) << c.normalized;
  }
  double v = -1;
  EXPECT_TRUE(bypass.fromString(u"On", v));
  EXPECT_EQ(v, 1.0);
  // The lookup is case-sensitive.
  EXPECT_FALSE(bypass.fromString(u"on", v));
}

TEST(Vst3Strings, Utf8ToUtf16IsBoundedAndNeverSplitsACharacter) {
  const struct {
    const char* in;
    size_t capacity;
    std::u16string out;
  } cases[] = {
      {"abc", 8, u"abc"},
      {"abcdef", 4, u"abc"},
      {"\xC3\xA9t\xC3\xA9", 8, u"\u00E9t\u00E9"},
      {"\xF0\x9F\x8E\xB5x", 3, u"\U0001F3B5"},
      {"a\xF0\x9F\x8E\xB5", 3, u"a"},  // the pair would not fit with the terminator
      {"\xC3(", 8, u"\uFFFD("},        // cut sequence
      {"\xED\xA0\x80", 8, u"\uFFFD"},  // encoded surrogate
      {"\xC0\xAF", 8, u"\uFFFD"},      // overlong
      {"\xFF", 8, u"\uFFFD"},
  };
  for (const auto& c : cases) {
    char16_t buf[16];
    // Every unit starts as 0x5555, so the checks can tell a written zero from an untouched unit.
    // The largest capacity is 8, which keeps the guard unit at buf[capacity] inside the array of
    // 16.
    std::memset(buf, 0x55, sizeof buf);
    copyUtf8ToUtf16(c.in, buf, c.capacity);
    EXPECT_EQ(std::u16string(buf), c.out) << c.in;
    // The whole tail must be zero, not just the first unit after the text.
    for (size_t i = c.out.size(); i < c.capacity; ++i) EXPECT_EQ(buf[i], 0) << c.in;
    EXPECT_EQ(buf[c.capacity], 0x5555) << "wrote past the capacity: " << c.in;
  }
}

TEST(Vst3Strings, Utf16ToUtf8HandlesLoneSurrogatesAndBounds) {
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  // The expected literal is in two pieces because a hex escape takes every hex digit that follows,
  // and b is one.
  EXPECT_EQ(utf16ToUtf8(lone, 128),
            "a\xEF\xBF\xBD"
            "b");
  const char16_t unterminated[4] = {u'w', u'x', u'y', u'z'};
  // The array has no zero, so only the limit of 2 can end the read.
  EXPECT_EQ(utf16ToUtf8(unterminated, 2), "wx");
}

TEST(Vst3Strings, LeadingNumberIgnoresLocaleAndTrailingText) {
  const struct {
    const char16_t* text;
    bool ok;
    double value;
  } cases[] = {
      {u"6", true, 6.0},      {u"  -3.5 dB", true, -3.5}, {u"+2", true, 2.0},   {u"1e3Hz", true, 1000.0},
      {u"dB 3", false, 0.0},  {u"", false, 0.0},          {u"nan", false, 0.0}, {u"inf", false, 0.0},
      {u"1e999", false, 0.0}, {u".5", true, 0.5},
  };
  for (const auto& c : cases) {
    // On refusal the content of v is not examined; only the return value counts.
    double v = -99;
    EXPECT_EQ(parseLeadingNumber(c.text, 128, v), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value);
    }
  }
}

namespace {

int createdCount = 0;
FUnknown* createEffect(void*) {
  ++createdCount;
  // The conversion goes through IComponent to pick one of the effect's interface bases. The new
  // object's single reference passes to the caller.
  return static_cast<IComponent*>(new TestEffect);
}
// Stands for a constructor that runs out of memory.
FUnknown* createThrowing(void*) { throw std::bad_alloc(); }

// cidText must supply at least 16 bytes; they are copied without a terminator because the class id
// is a fixed-size field.
PClassInfo2 classInfo(const char* cidText, const char* name) {
  PClassInfo2 c{};
  std::memcpy(c.cid, cidText, 16);
  c.cardinality = kManyInstances;
  copyText8(kAudioEffectClass, c.category, sizeof c.category);
  // A name that fills the whole field must still reach the host terminated.
  std::memset(c.name, 'n', sizeof c.name);
  // The terminator is deliberately not copied, so the letters n run on to the end of the field and
  // name is not a valid C string at this point.
  std::memcpy(c.name, name, std::strlen(name));
  copyText8("Fx", c.subCategories, sizeof c.subCategories);
  copyText8("Maker", c.vendor, sizeof c.vendor);
  copyText8("1.0", c.version, sizeof c.version);
  return c;
}

}  // namespace

TEST(Vst3Factory, ClassInfoIsConsistentAndTerminated) {
  PFactoryInfo fi{};
  copyText8("Maker", fi.vendor, sizeof fi.vendor);
  fi.flags = kFactoryUnicode;
  auto* factory = new CPluginFactory(fi);
  ASSERT_TRUE(factory->registerClass(classInfo("0123456789abcdef", "Effect"), createEffect, nullptr));
  EXPECT_EQ(factory->countClasses(), 1);
  PClassInfo c1{};
  PClassInfo2 c2{};
  PClassInfoW cw{};
  ASSERT_EQ(factory->getClassInfo(0, &c1), kResultOk);
  ASSERT_EQ(factory->getClassInfo2(0, &c2), kResultOk);
  ASSERT_EQ(factory->getClassInfoUnicode(0, &cw), kResultOk);
  EXPECT_EQ(factory->getClassInfo(1, &c1), kInvalidArgument);
  EXPECT_EQ(factory->getClassInfo(-1, &c1), kInvalidArgument);
  // The field was handed over full, so 63 characters means the last of its 64 bytes became the
  // terminator.
  EXPECT_EQ(std::strlen(c1.name), 63u);
  EXPECT_EQ(std::string(c1.name), std::string(c2.name));
  // The wide record must be cut at the same place as the narrow one.
  EXPECT_EQ(utf16ToUtf8(cw.name, 64), std::string(c2.name));
  EXPECT_EQ(utf16ToUtf8(cw.vendor, 64), "Maker");
  EXPECT_EQ(std::string(cw.category), kAudioEffectClass);
  EXPECT_EQ(std::memcmp(cw.cid, "0123456789abcdef", 16), 0);
  factory->release();
}

TEST(Vst3Factory, CreateInstanceHandsOutTheRequestedInterface) {
  auto* factory = new CPluginFactory(PFactoryInfo{});
  factory->registerClass(classInfo("0123456789abcdef", "Effect"), createEffect, nullptr);
  factory->registerClass(classInfo("fedcba9876543210", "Broken"), createThrowing, nullptr);

  void* obj = nullptr;
  ASSERT_EQ(factory->createInstance("0123456789abcdef", IAudioProcessor::iid.bytes, &obj), kResultOk);
  auto* processor = static_cast<IAudioProcessor*>(obj);
  EXPECT_EQ(processor->canProcessSampleSize(kSample32), kResultTrue);
  const int destroyedBefore = TestEffect::destroyed;
  // A result of 0 shows that the factory gave up its own reference after the query. One left over
  // would keep each created effect alive for good.
  EXPECT_EQ(processor->release(), 0u) << "the creation reference must be the only one";
  EXPECT_EQ(TestEffect::destroyed, destroyedBefore + 1);

  obj = reinterpret_cast<void*>(1);
  // An unknown class id creates nothing, so the destruction count does not move here.
  EXPECT_EQ(factory->createInstance("xxxxxxxxxxxxxxxx", IComponent::iid.bytes, &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
  obj = reinterpret_cast<void*>(1);
  // The class exists, but the effect does not offer this interface. An instance is therefore built
  // and has to be destroyed again, which accounts for the second destruction counted below.
  EXPECT_EQ(factory->createInstance("0123456789abcdef", IPlugView::iid.bytes, &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(TestEffect::destroyed, destroyedBefore + 2) << "an unanswered instance must not leak";
  obj = reinterpret_cast<void*>(1);
  // The exception must end inside the factory and come out as an error code. Which code is left
  // open; the test only demands that it is not success.
  EXPECT_NE(factory->createInstance("fedcba9876543210", IComponent::iid.bytes, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);
  factory->release();
}

TEST(Vst3View, SizeFrameAndDefaults) {
  const ViewRect r{0, 0, 300, 200};
  auto* view = new CPluginView(&r);
  ViewRect got{};
  EXPECT_EQ(view->getSize(nullptr), kInvalidArgument);
  ASSERT_EQ(view->getSize(&got), kResultOk);
  EXPECT_EQ(got.right, 300);
  PlugFrame frame;
  EXPECT_EQ(view->setFrame(&frame), kResultOk);
  // The frame starts with its own reference, and the view adds the second while it holds it.
  EXPECT_EQ(frame.referenceCount(), 2u);
  // Passing null detaches the frame, and the view must then return its reference.
  EXPECT_EQ(view->setFrame(nullptr), kResultOk);
  EXPECT_EQ(frame.referenceCount(), 1u);
  EXPECT_EQ(view->canResize(), kResultFalse);
  EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kResultFalse);
  view->release();
}

TEST(Vst3HostObjects, StreamReadsShortAtTheEnd) {
  MemoryStream s(std::vector<uint8_t>{1, 2, 3});
  uint8_t buf[8] = {};
  int32_t got = -1;
  EXPECT_EQ(s.read(buf, 2, &got), kResultOk);
  EXPECT_EQ(got, 2);
  // Asking for 8 bytes with one left still succeeds; the caller learns of the end from the count
  // alone.
  EXPECT_EQ(s.read(buf, 8, &got), kResultOk);
  EXPECT_EQ(got, 1);
  EXPECT_EQ(s.read(buf, -1, &got), kInvalidArgument);
  int64_t pos = 0;
  // A position before the start is refused; the following seek is absolute, so its result does not
  // depend on where the reads stopped.
  EXPECT_EQ(s.seek(-1, IBStream::kIBSeekSet, &pos), kInvalidArgument);
  EXPECT_EQ(s.seek(1, IBStream::kIBSeekSet, &pos), kResultOk);
  EXPECT_EQ(s.tell(&pos), kResultOk);
  EXPECT_EQ(pos, 1);
}
