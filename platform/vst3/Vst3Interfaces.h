/*
 * Declares the records and virtual call tables through which a host and a plug-in exchange data.
 * An IPluginFactory describes its classes in the PClassInfo records and makes objects by 16-byte
 * id; from an object, queryInterface with an interface's iid reaches its other interfaces. For an
 * audio block the host fills a ProcessData, whose pointers lead to audio buffers, parameter
 * queues, events and transport, and passes it to IAudioProcessor::process. State travels as bytes
 * through an IBStream, while IPlugView and IPlugFrame carry the editor's side. Both sides are
 * compiled separately, so a changed order, type or width breaks calls at run time without a
 * compiler error, except where a static_assert catches it.
 */
#pragma once
// Our own declarations of the VST 3 binary interface, as a Linux x86-64 host
// sees it. Everything here is laid out for the Itanium C++ ABI that Linux
// hosts use:
//  - an interface pointer points at one vtable pointer; slots are in the
//    declaration order below, base interface first; interfaces have no
//    destructor and no data (a virtual destructor would shift every slot);
//  - methods are plain System V calls (no calling-convention marker);
//  - records use natural alignment;
//  - result codes are the small non-COM values, identifiers are 16 bytes
//    written as four 32-bit words, each stored most significant byte first.
// The static_asserts at the end pin the record sizes and field offsets that
// hosts compiled elsewhere rely on.

#include <cstddef>
#include <cstdint>

namespace Vst3 {

using tresult = int32_t;
using TBool = uint8_t;
using ParamID = uint32_t;
using ParamValue = double;
using TSamples = int64_t;
using SpeakerArrangement = uint64_t;
using String128 = char16_t[128];

// Result codes of the non-Windows platforms.
enum : tresult {
  // Zero is success, so a result must be compared with a code: a bare `if (result)` is taken for
  // kResultFalse and for the errors. kResultOk and kResultTrue are the same value and cannot be
  // told apart.
  kNoInterface = -1,
  kResultOk = 0,
  kResultTrue = 0,
  kResultFalse = 1,
  kInvalidArgument = 2,
  kNotImplemented = 3,
  kInternalError = 4,
  kNotInitialized = 5,
  kOutOfMemory = 6,
};

// A 16-byte class or interface identifier.
struct Uid {
  // Raw bytes without a terminator. Zero bytes occur inside (FUnknown's iid starts with four), so
  // string functions would stop early; compare all 16.
  char bytes[16];
};

// Splits each word by shifts, so the byte order does not depend on the machine. For example
// 0xC3BF6EA2 as l1 gives bytes[0..3] = C3 BF 6E A2, where copying the word on little-endian x86-64
// would give A2 6E BF C3. Being constexpr, it lets the iids be built at compile time.
constexpr Uid makeUid(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4) {
  Uid u{};
  const uint32_t words[4] = {l1, l2, l3, l4};
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) {
      // Word 1, byte 2 lands in bytes[6] with a shift of 8: 0x30994752 yields 0x47.
      u.bytes[w * 4 + b] = static_cast<char>((words[w] >> (24 - 8 * b)) & 0xFF);
    }
  }
  return u;
}

// Compares 16 identifier bytes; a null pointer matches nothing.
bool uidEquals(const char* a, const Uid& b);

// These three methods take vtable slots 0 to 2 of every interface below, so a method added here
// would move all the others. Without a virtual destructor, objects must not be deleted through an
// interface pointer; lifetime goes through release.
class FUnknown {
 public:
  // Each derived interface hides this with its own iid. An interface that left it out would still
  // compile, and its T::iid would silently name the base. Being static, it adds no data to the
  // objects.
  static constexpr Uid iid = makeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
  // The void** result gets no conversion from the compiler. An object with several interface bases
  // has a vtable pointer for each, so an implementation must cast to the requested interface
  // before storing the address.
  virtual tresult queryInterface(const char* iid16, void** obj) = 0;
  // Callers cannot build logic on the returned count: ParamValueQueue, for one, returns a constant
  // 1.
  virtual uint32_t addRef() = 0;
  virtual uint32_t release() = 0;
};

// ---- Records ------------------------------------------------------------

struct PFactoryInfo {
  // The array sizes include the terminator. 64 + 256 + 128 = 448 is a multiple of 4, so flags
  // follows without padding.
  char vendor[64];
  char url[256];
  char email[128];
  int32_t flags;
};

enum : int32_t { kFactoryUnicode = 1 << 4 };
// The largest int32_t, used as a cardinality that sets no practical limit on instances.
enum : int32_t { kManyInstances = 0x7FFFFFFF };

// The 8-bit form of a class description, 16 + 4 + 32 + 64 = 116 bytes without padding.
struct PClassInfo {
  char cid[16];
  int32_t cardinality;
  char category[32];
  char name[64];
};

// Starts with the same four fields as PClassInfo, so the first 116 bytes of both records agree and
// classFlags begins right after them.
struct PClassInfo2 {
  char cid[16];
  int32_t cardinality;
  char category[32];
  char name[64];
  uint32_t classFlags;
  char subCategories[128];
  char vendor[64];
  char version[64];
  char sdkVersion[64];
};

// Only name, vendor, version and sdkVersion are UTF-16; category and subCategories stay 8-bit. The
// wider name takes 128 bytes instead of 64, which moves classFlags from offset 116 to 180, so from
// name on this record cannot be read as a PClassInfo2.
struct PClassInfoW {
  char cid[16];
  int32_t cardinality;
  char category[32];
  char16_t name[64];
  uint32_t classFlags;
  char subCategories[128];
  char16_t vendor[64];
  char16_t version[64];
  char16_t sdkVersion[64];
};

// The records and methods carry these values as plain int32_t, so the compiler does not stop a
// caller from passing a number outside the enum.
enum MediaType : int32_t { kAudio = 0, kEvent = 1 };
enum BusDirection : int32_t { kInput = 0, kOutput = 1 };
enum BusType : int32_t { kMain = 0, kAux = 1 };
enum : uint32_t { kDefaultActive = 1u << 0 };
enum : int32_t { kSample32 = 0, kSample64 = 1 };
enum : int32_t { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
// One bit stands for one speaker, so the channel count is the number of set bits: 0x3 has two, 1
// << 19 has one. Mono is a speaker bit of its own, not the left half of stereo.
enum : SpeakerArrangement { kSpeakerEmpty = 0, kSpeakerStereo = 0x3, kSpeakerMono = 1ull << 19 };
// The infinite tail is the largest uint32_t, so test for it before adding to a tail length; the
// sum would wrap to a small number.
enum : uint32_t { kNoTail = 0, kInfiniteTail = 0xFFFFFFFFu };

// The name fills 128 * 2 = 256 bytes from offset 12, which puts busType at 268.
struct BusInfo {
  int32_t mediaType;
  int32_t direction;
  int32_t channelCount;
  char16_t name[128];
  int32_t busType;
  uint32_t flags;
};

struct RoutingInfo {
  int32_t mediaType;
  int32_t busIndex;
  int32_t channel;
};

// Bits combined in ParameterInfo::flags. The numbering jumps from bit 4 to bit 15, so a new flag
// cannot simply take the next value.
enum : int32_t {
  kCanAutomate = 1 << 0,
  kIsReadOnly = 1 << 1,
  kIsWrapAround = 1 << 2,
  kIsList = 1 << 3,
  kIsHidden = 1 << 4,
  kIsProgramChange = 1 << 15,
  kIsBypass = 1 << 16,
};

// A stepCount of n > 0 means n + 1 discrete values, so 4 steps give plain values 0 to 4; 0 means
// continuous. The id is what the other calls use, while paramIndex serves only to enumerate.
struct ParameterInfo {
  ParamID id;
  char16_t title[128];
  char16_t shortTitle[128];
  char16_t units[128];
  int32_t stepCount;
  double defaultNormalizedValue;
  int32_t unitId;
  int32_t flags;
};

// Bits for restartComponent; several changes can be reported in one call by combining them.
enum : int32_t {
  kReloadComponent = 1 << 0,
  kIoChanged = 1 << 1,
  kParamValuesChanged = 1 << 2,
  kLatencyChanged = 1 << 3,
  kParamTitlesChanged = 1 << 4,
};

// The three integers end at byte 12, and four bytes of padding bring sampleRate to its 8-byte
// boundary at 16.
struct ProcessSetup {
  int32_t processMode;
  int32_t symbolicSampleSize;
  int32_t maxSamplesPerBlock;
  double sampleRate;
};

struct AudioBusBuffers {
  int32_t numChannels;
  uint64_t silenceFlags;
  // Both members share one pointer, and nothing in this record says which is meant:
  // ProcessData::symbolicSampleSize decides. It points to an array of numChannels channel
  // pointers, not to samples.
  union {
    float** channelBuffers32;
    double** channelBuffers64;
  };
};

struct Chord {
  uint8_t keyNote;
  uint8_t rootNote;
  int16_t chordMask;
};

struct FrameRate {
  uint32_t framesPerSecond;
  uint32_t flags;
};

// Bits 1 to 3 describe the transport, while bits 9 and 10 say whether a field holds a usable
// value. Test kTempoValid before reading tempo and kProjectTimeMusicValid before projectTimeMusic.
enum : uint32_t {
  kPlaying = 1u << 1,
  kCycleActive = 1u << 2,
  kRecording = 1u << 3,
  kProjectTimeMusicValid = 1u << 9,
  kTempoValid = 1u << 10,
};

// Four bytes of padding follow state, and four more end the record, since samplesToNextClock stops
// at 108 and the doubles require a multiple of 8.
struct ProcessContext {
  uint32_t state;
  double sampleRate;
  TSamples projectTimeSamples;
  int64_t systemTime;
  TSamples continousTimeSamples;
  double projectTimeMusic;
  double barPositionMusic;
  double cycleStartMusic;
  double cycleEndMusic;
  double tempo;
  int32_t timeSigNumerator;
  int32_t timeSigDenominator;
  Chord chord;
  int32_t smpteOffsetSubframes;
  FrameRate frameRate;
  int32_t samplesToNextClock;
};

// Tuning comes before velocity here, but NoteOffEvent has velocity first and tuning last. Velocity
// therefore sits at offset 8 in one and 4 in the other, and reading the wrong union member gives a
// plausible but false number.
struct NoteOnEvent {
  int16_t channel;
  int16_t pitch;
  float tuning;
  float velocity;
  int32_t length;
  int32_t noteId;
};

struct NoteOffEvent {
  int16_t channel;
  int16_t pitch;
  float velocity;
  int32_t noteId;
  float tuning;
};

// Carries a pointer, so copying an Event does not copy the bytes; their owner must keep them alive
// for as long as the copy is read.
struct DataEvent {
  uint32_t size;
  uint32_t type;
  const uint8_t* bytes;
};

enum : uint16_t { kNoteOnEvent = 0, kNoteOffEvent = 1, kDataEvent = 2 };

// The type field names the valid union member and must be checked before one is read.
struct Event {
  int32_t busIndex;
  int32_t sampleOffset;
  double ppqPosition;
  uint16_t flags;
  uint16_t type;
  union {
    NoteOnEvent noteOn;
    NoteOffEvent noteOff;
    DataEvent data;
    // Fixes the union at 24 bytes, more than the 20 of the largest named member. With the union
    // starting at 24, the record is 48 bytes, the stride at which an array of events is walked.
    alignas(8) unsigned char payload[24];
  };
};

struct UnitInfo {
  int32_t id;
  int32_t parentUnitId;
  char16_t name[128];
  int32_t programListId;
};

struct ProgramListInfo {
  int32_t id;
  char16_t name[128];
  int32_t programCount;
};

// Unit and list ids are not indices: -1 means none for both, and 0 is the root unit.
enum : int32_t { kRootUnitId = 0, kNoParentUnitId = -1, kNoProgramListId = -1 };

// Holds edges, so the width is right - left and the height bottom - top.
struct ViewRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// ProcessData only stores pointers to these, so a forward declaration is enough and the records
// can stay ahead of the interfaces.
class IParameterChanges;
class IEventList;

// One call's worth of work. The five integers end at byte 20, and padding moves the first pointer
// to 24. inputs and outputs point to arrays of numInputs and numOutputs buses, each with its own
// channel count.
struct ProcessData {
  int32_t processMode;
  int32_t symbolicSampleSize;
  int32_t numSamples;
  int32_t numInputs;
  int32_t numOutputs;
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  ProcessContext* processContext;
};

// ---- Interfaces ---------------------------------------------------------

class IBStream : public FUnknown {
 public:
  static constexpr Uid iid = makeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
  // Says what pos is counted from: the start, the current position or the end.
  enum : int32_t { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
  // The count actually moved comes back through the last argument and may be smaller than
  // requested, so a reader needs to check it as well as the result code.
  virtual tresult read(void* buffer, int32_t numBytes, int32_t* numBytesRead) = 0;
  virtual tresult write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) = 0;
  virtual tresult seek(int64_t pos, int32_t mode, int64_t* result) = 0;
  virtual tresult tell(int64_t* pos) = 0;
};

// Takes slots 3 and 4, so the methods of IComponent and IEditController start at slot 5. In the
// protocol, initialize comes before other use of the object and terminate ends it.
class IPluginBase : public FUnknown {
 public:
  static constexpr Uid iid = makeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
  virtual tresult initialize(FUnknown* context) = 0;
  virtual tresult terminate() = 0;
};

class IPluginFactory : public FUnknown {
 public:
  static constexpr Uid iid = makeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
  virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
  virtual int32_t countClasses() = 0;
  virtual tresult getClassInfo(int32_t index, PClassInfo* info) = 0;
  // cid picks the class and iid16 the interface of the new object that is returned in obj. The
  // caller receives a reference and must release it.
  virtual tresult createInstance(const char* cid, const char* iid16, void** obj) = 0;
};

// Each newer factory derives from the previous one and appends its slots, so a pointer to it also
// works for callers that know only the older interface.
class IPluginFactory2 : public IPluginFactory {
 public:
  static constexpr Uid iid = makeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
  virtual tresult getClassInfo2(int32_t index, PClassInfo2* info) = 0;
};

class IPluginFactory3 : public IPluginFactory2 {
 public:
  static constexpr Uid iid = makeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
  virtual tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) = 0;
  virtual tresult setHostContext(FUnknown* context) = 0;
};

// A class that implements both this and IEditController contains two IPluginBase parts, so a plain
// conversion to FUnknown is ambiguous and has to go through one of the two. As setState and
// getState have the same signatures in both, one override would serve both interfaces.
class IComponent : public IPluginBase {
 public:
  static constexpr Uid iid = makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
  virtual tresult getControllerClassId(char classId[16]) = 0;
  virtual tresult setIoMode(int32_t mode) = 0;
  virtual int32_t getBusCount(int32_t type, int32_t dir) = 0;
  virtual tresult getBusInfo(int32_t type, int32_t dir, int32_t index, BusInfo* bus) = 0;
  virtual tresult getRoutingInfo(RoutingInfo* inInfo, RoutingInfo* outInfo) = 0;
  virtual tresult activateBus(int32_t type, int32_t dir, int32_t index, TBool state) = 0;
  virtual tresult setActive(TBool state) = 0;
  virtual tresult setState(IBStream* state) = 0;
  virtual tresult getState(IBStream* state) = 0;
};

// Derives straight from FUnknown, so a host gets it from the component by queryInterface and not
// by a cast. In the protocol, setupProcessing comes while the component is inactive, then
// setActive, setProcessing and process.
class IAudioProcessor : public FUnknown {
 public:
  static constexpr Uid iid = makeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
  virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32_t numIns, SpeakerArrangement* outputs,
                                     int32_t numOuts) = 0;
  virtual tresult getBusArrangement(int32_t dir, int32_t index, SpeakerArrangement* arr) = 0;
  virtual tresult canProcessSampleSize(int32_t symbolicSampleSize) = 0;
  virtual uint32_t getLatencySamples() = 0;
  virtual tresult setupProcessing(ProcessSetup* setup) = 0;
  virtual tresult setProcessing(TBool state) = 0;
  virtual tresult process(ProcessData* data) = 0;
  virtual uint32_t getTailSamples() = 0;
};

// Implemented by the host and called by the plug-in. An edit by the user is bracketed: beginEdit,
// any number of performEdit calls, then endEdit for the same id.
class IComponentHandler : public FUnknown {
 public:
  static constexpr Uid iid = makeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
  virtual tresult beginEdit(ParamID id) = 0;
  virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
  virtual tresult endEdit(ParamID id) = 0;
  virtual tresult restartComponent(int32_t flags) = 0;
};

class IUnitHandler : public FUnknown {
 public:
  static constexpr Uid iid = makeUid(0x4B5147F8, 0x4654486B, 0x8DAB30BA, 0x163A3C56);
  virtual tresult notifyUnitSelection(int32_t unitId) = 0;
  virtual tresult notifyProgramListChange(int32_t listId, int32_t programIndex) = 0;
};

// Needed here because createView returns a pointer to it before its definition.
class IPlugView;

class IEditController : public IPluginBase {
 public:
  static constexpr Uid iid = makeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
  // Receives the state written by the component, whereas setState and getState below carry the
  // controller's own. The controller must therefore be able to read the component's format.
  virtual tresult setComponentState(IBStream* state) = 0;
  virtual tresult setState(IBStream* state) = 0;
  virtual tresult getState(IBStream* state) = 0;
  virtual int32_t getParameterCount() = 0;
  virtual tresult getParameterInfo(int32_t paramIndex, ParameterInfo* info) = 0;
  // The buffer comes without a length; by the protocol it is a String128, so at most 127 units and
  // a terminator fit.
  virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, char16_t* string) = 0;
  virtual tresult getParamValueByString(ParamID id, char16_t* string, ParamValue* valueNormalized) = 0;
  // This and the next two return the value itself, so they have no way to report an unknown id.
  virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
  virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
  virtual ParamValue getParamNormalized(ParamID id) = 0;
  virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
  virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
  virtual IPlugView* createView(const char* name) = 0;
};

class IEditController2 : public FUnknown {
 public:
  static constexpr Uid iid = makeUid(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);
  virtual tresult setKnobMode(int32_t mode) = 0;
  virtual tresult openHelp(TBool onlyCheck) = 0;
  virtual tresult openAboutBox(TBool onlyCheck) = 0;
};

// Mixes two kinds of number: getUnitInfo and getProgramListInfo take a position below the matching
// count, while the program calls take the id found in ProgramListInfo.
class IUnitInfo : public FUnknown {
 public:
  static constexpr Uid iid = makeUid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
  virtual int32_t getUnitCount() = 0;
  virtual tresult getUnitInfo(int32_t unitIndex, UnitInfo* info) = 0;
  virtual int32_t getProgramListCount() = 0;
  virtual tresult getProgramListInfo(int32_t listIndex, ProgramListInfo* info) = 0;
  virtual tresult getProgramName(int32_t listId, int32_t programIndex, char16_t* name) = 0;
  virtual tresult getProgramInfo(int32_t listId, int32_t programIndex, const char* attributeId,
                                 char16_t* attributeValue) = 0;
  virtual tresult hasProgramPitchNames(int32_t listId, int32_t programIndex) = 0;
  virtual tresult getProgramPitchName(int32_t listId, int32_t programIndex, int16_t midiPitch, char16_t* name) = 0;
  virtual int32_t getSelectedUnit() = 0;
  virtual tresult selectUnit(int32_t unitId) = 0;
  virtual tresult getUnitByBus(int32_t type, int32_t dir, int32_t busIndex, int32_t channel, int32_t* unitId) = 0;
  virtual tresult setUnitProgramData(int32_t listOrUnitId, int32_t programIndex, IBStream* data) = 0;
};

class IProgramListData : public FUnknown {
 public:
  static constexpr Uid iid = makeUid(0x8683B01F, 0x7B354F70, 0xA2651DEC, 0x353AF4FF);
  virtual tresult programDataSupported(int32_t listId) = 0;
  virtual tresult getProgramData(int32_t listId, int32_t programIndex, IBStream* data) = 0;
  virtual tresult setProgramData(int32_t listId, int32_t programIndex, IBStream* data) = 0;
};

class IMidiMapping : public FUnknown {
 public:
  static constexpr Uid iid = makeUid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
  virtual tresult getMidiControllerAssignment(int32_t busIndex, int16_t channel, int16_t midiControllerNumber,
                                              ParamID* id) = 0;
};

// Has just the iid and the three FUnknown slots, so nothing else can be called through this type.
class IConnectionPoint : public FUnknown {
 public:
  static constexpr Uid iid = makeUid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
};

// The points of one parameter within one block; sampleOffset counts from the start of that block.
class IParamValueQueue : public FUnknown {
 public:
  static constexpr Uid iid = makeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
  virtual ParamID getParameterId() = 0;
  virtual int32_t getPointCount() = 0;
  virtual tresult getPoint(int32_t index, int32_t* sampleOffset, ParamValue* value) = 0;
  virtual tresult addPoint(int32_t sampleOffset, ParamValue value, int32_t* index) = 0;
};

// Holds one queue per parameter. index is a position in this list, not a ParamID; the id comes
// from the queue's getParameterId.
class IParameterChanges : public FUnknown {
 public:
  static constexpr Uid iid = makeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
  virtual int32_t getParameterCount() = 0;
  virtual IParamValueQueue* getParameterData(int32_t index) = 0;
  virtual IParamValueQueue* addParameterData(const ParamID* id, int32_t* index) = 0;
};

class IEventList : public FUnknown {
 public:
  static constexpr Uid iid = makeUid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
  virtual int32_t getEventCount() = 0;
  virtual tresult getEvent(int32_t index, Event* e) = 0;
  virtual tresult addEvent(Event* e) = 0;
};

class IHostApplication : public FUnknown {
 public:
  static constexpr Uid iid = makeUid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
  virtual tresult getName(char16_t* name) = 0;
  // Unlike IPluginFactory::createInstance, both identifiers are non-const here, and an override
  // has to repeat that to match.
  virtual tresult createInstance(char* cid, char* iid16, void** obj) = 0;
};

// Which fields of ProcessContext a processor reads; hosts that honour it
// may leave the others invalid.
class IProcessContextRequirements : public FUnknown {
 public:
  static constexpr Uid iid = makeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
  // These bits are numbered differently from ProcessContext::state: tempo is bit 6 here but
  // kTempoValid is bit 10, which here asks for the transport state. The two sets must not be
  // mixed.
  enum : uint32_t {
    kNeedProjectTimeMusic = 1u << 2,
    kNeedTempo = 1u << 6,
    kNeedTransportState = 1u << 10,
  };
  virtual uint32_t getProcessContextRequirements() = 0;
};

class IPlugFrame;

// The yes-or-no questions, such as isPlatformTypeSupported and canResize, answer with a tresult,
// where yes is kResultTrue, that is 0.
class IPlugView : public FUnknown {
 public:
  static constexpr Uid iid = makeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
  virtual tresult isPlatformTypeSupported(const char* type) = 0;
  virtual tresult attached(void* parent, const char* type) = 0;
  virtual tresult removed() = 0;
  virtual tresult onWheel(float distance) = 0;
  virtual tresult onKeyDown(char16_t key, int16_t keyCode, int16_t modifiers) = 0;
  virtual tresult onKeyUp(char16_t key, int16_t keyCode, int16_t modifiers) = 0;
  virtual tresult getSize(ViewRect* size) = 0;
  virtual tresult onSize(ViewRect* newSize) = 0;
  virtual tresult onFocus(TBool state) = 0;
  virtual tresult setFrame(IPlugFrame* frame) = 0;
  virtual tresult canResize() = 0;
  // The rectangle is passed by pointer so that the view can adjust it to a size it accepts.
  virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
};

class IPlugFrame : public FUnknown {
 public:
  static constexpr Uid iid = makeUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
  virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
};

// onTimer gets no argument, so a handler registered for two timers cannot tell which one fired;
// onFDIsSet below does name its descriptor.
class ITimerHandler : public FUnknown {
 public:
  static constexpr Uid iid = makeUid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
  virtual void onTimer() = 0;
};

class IEventHandler : public FUnknown {
 public:
  static constexpr Uid iid = makeUid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
  virtual void onFDIsSet(int fd) = 0;
};

// Unregistering identifies an entry by the handler pointer alone. Pass the same interface pointer
// as at registration, since other bases of one object can have other addresses.
class IRunLoop : public FUnknown {
 public:
  static constexpr Uid iid = makeUid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
  virtual tresult registerEventHandler(IEventHandler* handler, int fd) = 0;
  virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
  virtual tresult registerTimer(ITimerHandler* handler, uint64_t milliseconds) = 0;
  virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
};

// Texts the protocol fixes.
inline constexpr const char* kAudioEffectClass = "Audio Module Class";
// Compare these as text, not by address, since the other side has its own copy of the literal.
inline constexpr const char* kEditorViewType = "editor";
inline constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

// ---- Layout checks ------------------------------------------------------

static_assert(sizeof(PFactoryInfo) == 452 && alignof(PFactoryInfo) == 4);
// A failing check means the record no longer matches other binaries; correct the record, not the
// number.
static_assert(offsetof(PFactoryInfo, flags) == 448);
static_assert(sizeof(PClassInfo) == 116);
static_assert(sizeof(PClassInfo2) == 440 && offsetof(PClassInfo2, classFlags) == 116 &&
              offsetof(PClassInfo2, subCategories) == 120 && offsetof(PClassInfo2, vendor) == 248 &&
              offsetof(PClassInfo2, version) == 312 && offsetof(PClassInfo2, sdkVersion) == 376);
static_assert(sizeof(PClassInfoW) == 696 && offsetof(PClassInfoW, name) == 52 &&
              offsetof(PClassInfoW, classFlags) == 180 && offsetof(PClassInfoW, subCategories) == 184 &&
              offsetof(PClassInfoW, vendor) == 312 && offsetof(PClassInfoW, version) == 440 &&
              offsetof(PClassInfoW, sdkVersion) == 568);
static_assert(sizeof(BusInfo) == 276 && offsetof(BusInfo, name) == 12 && offsetof(BusInfo, busType) == 268 &&
              offsetof(BusInfo, flags) == 272);
static_assert(sizeof(RoutingInfo) == 12);
static_assert(sizeof(ParameterInfo) == 792 && alignof(ParameterInfo) == 8 && offsetof(ParameterInfo, title) == 4 &&
              offsetof(ParameterInfo, shortTitle) == 260 && offsetof(ParameterInfo, units) == 516 &&
              offsetof(ParameterInfo, stepCount) == 772 && offsetof(ParameterInfo, defaultNormalizedValue) == 776 &&
              offsetof(ParameterInfo, unitId) == 784 && offsetof(ParameterInfo, flags) == 788);
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, silenceFlags) == 8 &&
              offsetof(AudioBusBuffers, channelBuffers32) == 16);
static_assert(sizeof(ProcessData) == 80 && offsetof(ProcessData, inputs) == 24 &&
              offsetof(ProcessData, outputs) == 32 && offsetof(ProcessData, inputParameterChanges) == 40 &&
              offsetof(ProcessData, outputParameterChanges) == 48 && offsetof(ProcessData, inputEvents) == 56 &&
              offsetof(ProcessData, outputEvents) == 64 && offsetof(ProcessData, processContext) == 72);
static_assert(sizeof(Chord) == 4 && alignof(Chord) == 2 && sizeof(FrameRate) == 8);
static_assert(sizeof(ProcessContext) == 112 && offsetof(ProcessContext, sampleRate) == 8 &&
              offsetof(ProcessContext, projectTimeSamples) == 16 && offsetof(ProcessContext, systemTime) == 24 &&
              offsetof(ProcessContext, continousTimeSamples) == 32 &&
              offsetof(ProcessContext, projectTimeMusic) == 40 && offsetof(ProcessContext, tempo) == 72 &&
              offsetof(ProcessContext, timeSigNumerator) == 80 && offsetof(ProcessContext, chord) == 88 &&
              offsetof(ProcessContext, smpteOffsetSubframes) == 92 && offsetof(ProcessContext, frameRate) == 96 &&
              offsetof(ProcessContext, samplesToNextClock) == 104);
static_assert(sizeof(NoteOnEvent) == 20 && sizeof(NoteOffEvent) == 16 && sizeof(DataEvent) == 16);
static_assert(sizeof(Event) == 48 && offsetof(Event, flags) == 16 && offsetof(Event, type) == 18 &&
              offsetof(Event, noteOn) == 24);
static_assert(sizeof(UnitInfo) == 268 && offsetof(UnitInfo, programListId) == 264);
static_assert(sizeof(ProgramListInfo) == 264 && offsetof(ProgramListInfo, programCount) == 260);
static_assert(sizeof(ViewRect) == 16);

}  // namespace Vst3
