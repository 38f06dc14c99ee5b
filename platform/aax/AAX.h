// Our AAX layer: the plug-in side base classes (effect parameters, effect
// GUI, parameters with taper and display delegates, parameter manager,
// packet dispatcher) and the host-side interfaces that a host implements
// (collection, effect and component descriptors, property map, controller,
// automation, transport, MIDI nodes, view container), plus the ACF entry
// points of the plug-in module. The plug-in module and our AAX test host
// both build against this one header; no real AAX host runs on Linux, so
// this is our own binary interface between the two.
//
// Binary rules of the interface:
// - Every object crosses the module border only as a pointer to one of the
//   abstract interfaces below; calls go through their vtables. Nothing is
//   dynamic_cast across the border and no exception crosses it: every call
//   into the plug-in answers a result code.
// - Objects created by the host (descriptors, nodes, strings, chunk
//   records) are owned by the host; objects created by the plug-in's
//   factory procedures are deleted by the host through their virtual
//   destructor and live in the module until then.
// - An algorithm context is an array of pointer-sized fields. A component
//   declares what every field index holds; the host fills each field before
//   calling the component's process procedure.
//
// Threads: description calls run once at scan time; instance calls run on
// the host's threads of its choice; process procedures run on the host's
// audio thread; GUI calls on the host's GUI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Scalars and result codes

using AAX_Result = int32_t;
using AAX_CTypeID = uint32_t;
using AAX_CFieldIndex = int32_t;
using AAX_CParamID = const char*;
using AAX_CPropertyValue = int32_t;
using AAX_CProcPtrID = int32_t;

constexpr AAX_Result AAX_SUCCESS = 0;
constexpr AAX_Result AAX_ERROR_INVALID_PARAMETER_ID = -20001;
constexpr AAX_Result AAX_ERROR_NULL_OBJECT = -20004;
constexpr AAX_Result AAX_ERROR_INVALID_CHUNK_INDEX = -20006;
constexpr AAX_Result AAX_ERROR_INVALID_CHUNK_ID = -20007;
constexpr AAX_Result AAX_ERROR_INCORRECT_CHUNK_SIZE = -20008;
constexpr AAX_Result AAX_ERROR_UNIMPLEMENTED = -20009;
constexpr AAX_Result AAX_ERROR_NOT_INITIALIZED = -20011;
constexpr AAX_Result AAX_ERROR_INVALID_FIELD_INDEX = -20016;
constexpr AAX_Result AAX_ERROR_INVALID_ARGUMENT = -20024;
// A call into the plug-in ended by an exception (caught at the border).
constexpr AAX_Result AAX_ERROR_UNKNOWN_EXCEPTION = -20027;
// The plug-in object of an instance could not be created.
constexpr AAX_Result AAX_ERROR_PLUGIN_CREATION_FAILED = -20030;
// The module still has live instances (ACFCanUnloadNow).
constexpr AAX_Result AAX_ERROR_MODULE_IN_USE = -20031;

// Four-character code, first character in the most significant byte.
constexpr AAX_CTypeID AAX_FourCC(const char (&c)[5]) {
  return (AAX_CTypeID(uint8_t(c[0])) << 24) | (AAX_CTypeID(uint8_t(c[1])) << 16) | (AAX_CTypeID(uint8_t(c[2])) << 8) |
         AAX_CTypeID(uint8_t(c[3]));
}

// Version of this interface, answered by ACFGetSDKVersion. A host refuses
// a module built against another major version (upper 32 bits).
constexpr uint64_t AAX_LAYER_VERSION = (uint64_t(1) << 32) | 0;

// ---------------------------------------------------------------------------
// Enumerations

// Component properties.
enum AAX_EProperty : int32_t {
  AAX_eProperty_ManufacturerID = 11,
  AAX_eProperty_ProductID = 12,
  AAX_eProperty_PlugInID_Native = 13,
  AAX_eProperty_InputStemFormat = 51,
  AAX_eProperty_OutputStemFormat = 52,
  AAX_eProperty_CanBypass = 60,
  AAX_eProperty_SupportsSideChainInput = 116,
};

// Stem formats: the channel count is the low 16 bits.
enum AAX_EStemFormat : int32_t {
  AAX_eStemFormat_None = 0,
  AAX_eStemFormat_Mono = 1,
  AAX_eStemFormat_Stereo = 0x10002,
};
constexpr int32_t AAX_STEM_FORMAT_CHANNEL_COUNT(int32_t format) { return format & 0xFFFF; }

// Effect categories.
constexpr uint32_t AAX_ePlugInCategory_None = 0;
constexpr uint32_t AAX_ePlugInCategory_SWGenerators = 0x800;

// Procedure IDs of an effect descriptor's factory procedures.
constexpr AAX_CProcPtrID kAAX_ProcPtrID_Create_EffectParameters = 0;
constexpr AAX_CProcPtrID kAAX_ProcPtrID_Create_EffectGUI = 1;

// Where a parameter update comes from.
enum AAX_EUpdateSource : int32_t {
  AAX_eUpdateSource_Unspecified = 0,
  AAX_eUpdateSource_Parameter = 1,  // the answer to the plug-in's own set request
  AAX_eUpdateSource_Chunk = 2,      // a chunk restore
  AAX_eUpdateSource_Delay = 3,      // delayed automation playback
};

enum AAX_EParameterType : int32_t {
  AAX_eParameterType_Discrete = 0,
  AAX_eParameterType_Continuous = 1,
};

enum AAX_EMIDINodeType : int32_t {
  AAX_eMIDINodeType_LocalInput = 0,
  AAX_eMIDINodeType_LocalOutput = 1,
  AAX_eMIDINodeType_Global = 2,
  AAX_eMIDINodeType_Transport = 3,
};

enum AAX_EDataInPortType : int32_t {
  AAX_eDataInPortType_Unbuffered = 0,
  AAX_eDataInPortType_Buffered = 1,
};

// View container kinds; 3 is a native window handle (an X11 window here).
enum AAX_EViewContainer_Type : int32_t {
  AAX_eViewContainer_Type_NULL = 0,
  AAX_eViewContainer_Type_NativeWindow = 3,
};

// Identifier of the master-bypass parameter an effect may add.
constexpr const char* cDefaultMasterBypassID = "MasterBypassID";

// Number of steps a continuous parameter reports unless told otherwise.
constexpr int32_t kAAX_DefaultParameterSteps = 128;
// Longest parameter identifier or chunk name, without the terminator.
constexpr uint32_t kAAX_MaxIdentifierLength = 31;

// ---------------------------------------------------------------------------
// Strings handed across the border

class AAX_IString {
 public:
  virtual ~AAX_IString() = default;
  virtual const char* Get() const = 0;
  virtual void Set(const char* text) = 0;
  virtual uint32_t Length() const = 0;
  // Largest length the string keeps; longer texts are cut.
  virtual uint32_t MaxLength() const = 0;
};

class AAX_CString final : public AAX_IString {
 public:
  AAX_CString() = default;
  explicit AAX_CString(const char* text, uint32_t maxLength = 0xFFFF) : max_(maxLength) { Set(text); }
  const char* Get() const override { return text_.c_str(); }
  void Set(const char* text) override {
    text_ = text ? text : "";
    if (text_.size() > max_) text_.resize(max_);
  }
  uint32_t Length() const override { return uint32_t(text_.size()); }
  uint32_t MaxLength() const override { return max_; }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
  uint32_t max_ = 0xFFFF;
};

// ---------------------------------------------------------------------------
// Records

struct AAX_Point {
  float vert = 0.0f;
  float horz = 0.0f;
};

struct AAX_Rect {
  float top = 0.0f, left = 0.0f, width = 0.0f, height = 0.0f;
};

// A state chunk record. The host allocates kAAX_ChunkHeaderSize bytes plus
// the data capacity it learnt from GetChunkSize.
// GetChunk: fSize holds the capacity of fData on entry and the number of
//   bytes written on return; nothing is written when the data does not fit.
// SetChunk: fSize is the number of data bytes the record carries.
struct AAX_SPlugInChunk {
  int32_t fSize;
  int32_t fVersion;
  AAX_CTypeID fManufacturerID;
  AAX_CTypeID fProductID;
  AAX_CTypeID fPlugInID;
  AAX_CTypeID fChunkID;
  char fName[32];
  char fData[1];  // fSize bytes follow the header
};
constexpr size_t kAAX_ChunkHeaderSize = offsetof(AAX_SPlugInChunk, fData);

// One MIDI packet of a block: time stamp in frames from the block start.
struct AAX_CMidiPacket {
  uint32_t mTimestamp;
  uint32_t mLength;
  uint8_t mData[4];
  bool mIsImmediate;
};

struct AAX_CMidiStream {
  uint32_t mBufferSize;  // number of packets
  AAX_CMidiPacket* mBuffer;
};

// ---------------------------------------------------------------------------
// Host-side interfaces (implemented by the host, called by the plug-in)

class AAX_ITransport {
 public:
  virtual ~AAX_ITransport() = default;
  virtual AAX_Result GetCurrentTempo(double* bpm) const = 0;
  virtual AAX_Result IsTransportPlaying(bool* playing) const = 0;
  virtual AAX_Result GetCurrentNativeSampleLocation(int64_t* location) const = 0;
};

// Field of an algorithm context declared as a MIDI node.
class AAX_IMIDINode {
 public:
  virtual ~AAX_IMIDINode() = default;
  virtual AAX_CMidiStream* GetNodeBuffer() = 0;
  // Transport nodes answer the host transport; other nodes answer null.
  virtual AAX_ITransport* GetTransport() = 0;
};

// The host's record of a plug-in's parameter gestures and automation.
class AAX_IAutomationDelegate {
 public:
  virtual ~AAX_IAutomationDelegate() = default;
  virtual AAX_Result RegisterParameter(AAX_CParamID id) = 0;
  virtual AAX_Result UnregisterParameter(AAX_CParamID id) = 0;
  // The host answers a set request by calling the effect's
  // UpdateParameterNormalizedValue, possibly from inside this call.
  virtual AAX_Result PostSetValueRequest(AAX_CParamID id, double normalizedValue) = 0;
  virtual AAX_Result PostTouchRequest(AAX_CParamID id) = 0;
  virtual AAX_Result PostReleaseRequest(AAX_CParamID id) = 0;
};

// The host services of one instance.
class AAX_IController {
 public:
  virtual ~AAX_IController() = default;
  virtual AAX_Result GetSampleRate(float* rate) const = 0;
  virtual AAX_Result GetHostName(AAX_IString* name) const = 0;
  virtual AAX_Result SetSignalLatency(int32_t samples) = 0;
  // Copies size bytes into the data-in port of the given field.
  virtual AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) = 0;
  virtual AAX_IAutomationDelegate* GetAutomationDelegate() = 0;
  virtual AAX_ITransport* GetTransport() = 0;
};

class AAX_IViewContainer {
 public:
  virtual ~AAX_IViewContainer() = default;
  virtual int32_t GetType() = 0;
  virtual void* GetPtr() = 0;
  virtual AAX_Result SetViewSize(AAX_Point& size) = 0;
};

class AAX_IPropertyMap {
 public:
  virtual ~AAX_IPropertyMap() = default;
  virtual AAX_Result AddProperty(int32_t property, AAX_CPropertyValue value) = 0;
  virtual bool GetProperty(int32_t property, AAX_CPropertyValue* value) const = 0;
};

// Process procedure: called with the first and one-past-last entries of an
// array of algorithm contexts, one per instance.
using AAX_CProcessProc = void (*)(void* const inInstancesBegin[], const void* inInstancesEnd);
using AAX_CInstanceInitProc = int32_t (*)(const void* instance, int32_t action);
using AAX_CBackgroundProc = int32_t (*)();
// Factory procedure: answers an AAX_IEffectParameters* (ID 0) or an
// AAX_IEffectGUI* (ID 1), or null.
using AAX_CCreateObjectProc = void* (*)();

class AAX_IComponentDescriptor {
 public:
  virtual ~AAX_IComponentDescriptor() = default;
  // Forgets every field, stem and process procedure (the same descriptor
  // describes the next component).
  virtual AAX_Result Clear() = 0;
  virtual AAX_Result AddAudioIn(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAudioOut(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddSampleRate(AAX_CFieldIndex field) = 0;
  // The field holds a pointer to the i32 index of the side-chain channel in
  // the input array (0: none connected).
  virtual AAX_Result AddSideChainIn(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAuxOutputStem(AAX_CFieldIndex field, int32_t stemFormat, const char* name) = 0;
  virtual AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t dataSize, int32_t options) = 0;
  virtual AAX_Result AddDataInPort(AAX_CFieldIndex field, uint32_t packetSize, int32_t portType) = 0;
  virtual AAX_Result AddMIDINode(AAX_CFieldIndex field, int32_t nodeType, const char* name, uint32_t channelMask) = 0;
  // A new property map owned by the descriptor, or null.
  virtual AAX_IPropertyMap* NewPropertyMap() = 0;
  virtual AAX_Result AddProcessProc_Native(AAX_CProcessProc process, AAX_IPropertyMap* properties,
                                           AAX_CInstanceInitProc instanceInit, AAX_CBackgroundProc background) = 0;
};

class AAX_IEffectDescriptor {
 public:
  virtual ~AAX_IEffectDescriptor() = default;
  // A component descriptor owned by the effect descriptor, or null.
  virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
  // Copies what the component descriptor holds now.
  virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
  virtual AAX_Result AddName(const char* name) = 0;
  virtual AAX_Result AddCategory(uint32_t category) = 0;
  virtual AAX_Result AddProcPtr(AAX_CCreateObjectProc proc, AAX_CProcPtrID id) = 0;
};

class AAX_ICollection {
 public:
  virtual ~AAX_ICollection() = default;
  // A new effect descriptor owned by the collection, or null.
  virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
  virtual AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) = 0;
  virtual AAX_Result SetManufacturerName(const char* name) = 0;
  virtual AAX_Result AddPackageName(const char* name) = 0;
  virtual AAX_Result SetPackageVersion(uint32_t version) = 0;
};

// The host as the module entry points see it.
class AAX_IHost {
 public:
  virtual ~AAX_IHost() = default;
  virtual const char* Name() const = 0;
};

// ---------------------------------------------------------------------------
// Plug-in-side interfaces (implemented by the plug-in, called by the host)

class AAX_IEffectParameters {
 public:
  virtual ~AAX_IEffectParameters() = default;
  virtual AAX_Result Initialize(AAX_IController* controller) = 0;
  virtual AAX_Result Uninitialize() = 0;
  virtual AAX_Result GetNumberOfParameters(int32_t* count) const = 0;
  virtual AAX_Result GetParameterIDFromIndex(int32_t index, AAX_IString* id) const = 0;
  virtual AAX_Result GetParameterIndex(AAX_CParamID id, int32_t* index) const = 0;
  virtual AAX_Result GetParameterName(AAX_CParamID id, AAX_IString* name) const = 0;
  virtual AAX_Result GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) const = 0;
  virtual AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps) const = 0;
  virtual AAX_Result GetParameterType(AAX_CParamID id, int32_t* type) const = 0;
  virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const = 0;
  virtual AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const = 0;
  virtual AAX_Result GetParameterValueString(AAX_CParamID id, AAX_IString* text, int32_t maxLength) const = 0;
  virtual AAX_Result GetParameterStringFromValue(AAX_CParamID id, double normalizedValue, AAX_IString* text,
                                                 int32_t maxLength) const = 0;
  virtual AAX_Result GetMasterBypassParameter(AAX_IString* id) const = 0;
  // A request to change a parameter; goes through the host's automation.
  virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) = 0;
  // The host's change of a parameter.
  virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) = 0;
  virtual AAX_Result TouchParameter(AAX_CParamID id) = 0;
  virtual AAX_Result ReleaseParameter(AAX_CParamID id) = 0;
  // Posts the packets of parameters that changed since the last call.
  virtual AAX_Result GenerateCoefficients() = 0;
  // Fills a private-data field of the algorithm context of size bytes.
  virtual AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const = 0;
  virtual AAX_Result GetNumberOfChunks(int32_t* count) const = 0;
  virtual AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const = 0;
  virtual AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) = 0;
  virtual AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) = 0;
  virtual AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) = 0;
  virtual AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) const = 0;
  virtual AAX_Result GetNumberOfChanges(int32_t* count) = 0;
};

class AAX_IEffectGUI {
 public:
  virtual ~AAX_IEffectGUI() = default;
  virtual AAX_Result Initialize(AAX_IController* controller, AAX_IEffectParameters* parameters) = 0;
  virtual AAX_Result Uninitialize() = 0;
  // Null removes the current container.
  virtual AAX_Result SetViewContainer(AAX_IViewContainer* container) = 0;
  virtual AAX_Result GetViewSize(AAX_Point* size) const = 0;
  virtual AAX_Result Draw(AAX_Rect* area) const = 0;
  virtual AAX_Result TimerWakeup() = 0;
  virtual AAX_Result ParameterUpdated(AAX_CParamID id) = 0;
};

// ---------------------------------------------------------------------------
// Module entry points. Every one answers a result code and lets no
// exception out.

#define AAX_EXPORT __attribute__((visibility("default")))

extern "C" {
AAX_EXPORT AAX_Result ACFStartup(AAX_IHost* host);
AAX_EXPORT AAX_Result ACFShutdown(AAX_IHost* host);
// Describes every effect of the module into the host's collection.
AAX_EXPORT AAX_Result ACFRegisterPlugin(AAX_IHost* host, AAX_ICollection* collection);
// Our modules carry no further components: every index answers
// AAX_ERROR_UNIMPLEMENTED and *component becomes null.
AAX_EXPORT AAX_Result ACFRegisterComponent(AAX_IHost* host, uint32_t index, void** component);
// Objects are created through the factory procedures of the descriptions;
// no class is reachable by identifier: answers AAX_ERROR_UNIMPLEMENTED.
AAX_EXPORT AAX_Result ACFGetClassFactory(AAX_IHost* host, const char* classID, void** factory);
// AAX_SUCCESS when no instance of the module is alive.
AAX_EXPORT AAX_Result ACFCanUnloadNow(AAX_IHost* host);
AAX_EXPORT AAX_Result ACFGetSDKVersion(uint64_t* version);
}

using AAX_ACFStartupProc = AAX_Result (*)(AAX_IHost*);
using AAX_ACFShutdownProc = AAX_Result (*)(AAX_IHost*);
using AAX_ACFRegisterPluginProc = AAX_Result (*)(AAX_IHost*, AAX_ICollection*);
using AAX_ACFRegisterComponentProc = AAX_Result (*)(AAX_IHost*, uint32_t, void**);
using AAX_ACFGetClassFactoryProc = AAX_Result (*)(AAX_IHost*, const char*, void**);
using AAX_ACFCanUnloadNowProc = AAX_Result (*)(AAX_IHost*);
using AAX_ACFGetSDKVersionProc = AAX_Result (*)(uint64_t*);

// ===========================================================================
// Plug-in-side base classes (built into the plug-in module, not used by
// hosts). Implemented in platform/aax/AAX.cpp.

// The module's effect description function, defined by the adapter and
// called by ACFRegisterPlugin.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);

// Counts live plug-in objects for ACFCanUnloadNow.
void AAX_ModuleObjectCreated();
void AAX_ModuleObjectDestroyed();
int AAX_ModuleLiveObjects();

// --- taper delegates: normalised 0..1 <-> real value

template <typename T>
class AAX_ITaperDelegate {
 public:
  virtual ~AAX_ITaperDelegate() = default;
  virtual T NormalizedToReal(double normalized) const = 0;
  virtual double RealToNormalized(T real) const = 0;
  virtual T ConstrainRealValue(T real) const = 0;
  virtual AAX_ITaperDelegate* Clone() const = 0;
};

// Linear between min and max; RealPrecision 0 keeps the value unrounded,
// else the real value is rounded to multiples of 1/RealPrecision.
template <typename T, int RealPrecision = 0>
class AAX_CLinearTaperDelegate final : public AAX_ITaperDelegate<T> {
 public:
  AAX_CLinearTaperDelegate(T minValue, T maxValue) : min_(minValue), max_(maxValue) {}
  AAX_ITaperDelegate<T>* Clone() const override { return new AAX_CLinearTaperDelegate(*this); }
  T NormalizedToReal(double n) const override {
    if (!(n >= 0.0)) n = 0.0;  // also NaN
    if (n > 1.0) n = 1.0;
    return ConstrainRealValue(T(double(min_) + n * (double(max_) - double(min_))));
  }
  double RealToNormalized(T real) const override {
    const double span = double(max_) - double(min_);
    if (span == 0.0) return 0.0;
    return (double(ConstrainRealValue(real)) - double(min_)) / span;
  }
  T ConstrainRealValue(T real) const override {
    const T lo = min_ < max_ ? min_ : max_, hi = min_ < max_ ? max_ : min_;
    if (!(real >= lo)) real = lo;
    if (real > hi) real = hi;
    if constexpr (RealPrecision > 0) {
      const double p = double(RealPrecision);
      const double r = double(real) * p;
      real = T((r < 0 ? double(int64_t(r - 0.5)) : double(int64_t(r + 0.5))) / p);
    }
    return real;
  }

 private:
  T min_, max_;
};

template <typename T>
class AAX_CBinaryTaperDelegate final : public AAX_ITaperDelegate<T> {
 public:
  AAX_ITaperDelegate<T>* Clone() const override { return new AAX_CBinaryTaperDelegate(*this); }
  T NormalizedToReal(double n) const override { return T(n >= 0.5); }
  double RealToNormalized(T real) const override { return real ? 1.0 : 0.0; }
  T ConstrainRealValue(T real) const override { return real; }
};

// --- display delegates: real value <-> text

template <typename T>
class AAX_IDisplayDelegate {
 public:
  virtual ~AAX_IDisplayDelegate() = default;
  virtual bool ValueToString(T value, AAX_CString* text) const = 0;
  virtual bool StringToValue(const AAX_CString& text, T* value) const = 0;
  virtual AAX_IDisplayDelegate* Clone() const = 0;
};

// Fixed-point text with Precision decimals; SpaceAfter blanks follow.
template <typename T, int Precision = 2, int SpaceAfter = 0>
class AAX_CNumberDisplayDelegate final : public AAX_IDisplayDelegate<T> {
 public:
  AAX_IDisplayDelegate<T>* Clone() const override { return new AAX_CNumberDisplayDelegate(*this); }
  bool ValueToString(T value, AAX_CString* text) const override;
  bool StringToValue(const AAX_CString& text, T* value) const override;
};

template <typename T>
class AAX_CBinaryDisplayDelegate final : public AAX_IDisplayDelegate<T> {
 public:
  AAX_CBinaryDisplayDelegate(const char* falseString, const char* trueString)
      : false_(falseString ? falseString : ""), true_(trueString ? trueString : "") {}
  AAX_IDisplayDelegate<T>* Clone() const override { return new AAX_CBinaryDisplayDelegate(*this); }
  bool ValueToString(T value, AAX_CString* text) const override {
    text->Set(value ? true_.c_str() : false_.c_str());
    return true;
  }
  bool StringToValue(const AAX_CString& text, T* value) const override {
    if (text.str() == true_) {
      *value = T(true);
      return true;
    }
    if (text.str() == false_) {
      *value = T(false);
      return true;
    }
    return false;
  }

 private:
  std::string false_, true_;
};

// --- parameters

class AAX_IParameter {
 public:
  virtual ~AAX_IParameter() = default;
  virtual const char* Identifier() const = 0;
  virtual const char* Name() const = 0;
  virtual double GetNormalizedValue() const = 0;
  virtual double GetNormalizedDefaultValue() const = 0;
  // Through the automation delegate when there is one, else directly.
  virtual void SetNormalizedValue(double value) = 0;
  // Stores the value the host reports.
  virtual void UpdateNormalizedValue(double value) = 0;
  virtual bool GetNormalizedValueAsString(double value, AAX_CString* text) const = 0;
  virtual int32_t GetNumberOfSteps() const = 0;
  virtual void SetNumberOfSteps(int32_t steps) = 0;
  virtual int32_t GetType() const = 0;
  virtual void SetType(int32_t type) = 0;
  virtual bool Automatable() const = 0;
  virtual void SetAutomationDelegate(AAX_IAutomationDelegate* delegate) = 0;
  virtual AAX_IAutomationDelegate* AutomationDelegate() const = 0;
};

template <typename T>
class AAX_CParameter final : public AAX_IParameter {
 public:
  AAX_CParameter(AAX_CParamID identifier, const char* name, T defaultValue, const AAX_ITaperDelegate<T>& taper,
                 const AAX_IDisplayDelegate<T>& display, bool automatable);
  const char* Identifier() const override { return id_.c_str(); }
  const char* Name() const override { return name_.c_str(); }
  double GetNormalizedValue() const override { return taper_->RealToNormalized(value_); }
  double GetNormalizedDefaultValue() const override { return taper_->RealToNormalized(default_); }
  void SetNormalizedValue(double value) override;
  void UpdateNormalizedValue(double value) override { value_ = taper_->NormalizedToReal(value); }
  bool GetNormalizedValueAsString(double value, AAX_CString* text) const override {
    return display_->ValueToString(taper_->NormalizedToReal(value), text);
  }
  int32_t GetNumberOfSteps() const override { return steps_; }
  void SetNumberOfSteps(int32_t steps) override { steps_ = steps; }
  int32_t GetType() const override { return type_; }
  void SetType(int32_t type) override { type_ = type; }
  bool Automatable() const override { return automatable_; }
  void SetAutomationDelegate(AAX_IAutomationDelegate* delegate) override { delegate_ = delegate; }
  AAX_IAutomationDelegate* AutomationDelegate() const override { return delegate_; }
  T GetValue() const { return value_; }

 private:
  std::string id_, name_;
  T default_, value_;
  std::unique_ptr<AAX_ITaperDelegate<T>> taper_;
  std::unique_ptr<AAX_IDisplayDelegate<T>> display_;
  bool automatable_;
  int32_t steps_ = kAAX_DefaultParameterSteps;
  int32_t type_ = AAX_eParameterType_Continuous;
  AAX_IAutomationDelegate* delegate_ = nullptr;
};

// Owns the effect's parameters, in the order they were added.
class AAX_CParameterManager {
 public:
  AAX_CParameterManager() = default;
  AAX_CParameterManager(const AAX_CParameterManager&) = delete;
  AAX_CParameterManager& operator=(const AAX_CParameterManager&) = delete;
  void Initialize(AAX_IAutomationDelegate* delegate) { delegate_ = delegate; }
  // Takes ownership; a parameter whose identifier is already listed is
  // deleted and not added.
  void AddParameter(AAX_IParameter* parameter);
  AAX_IParameter* GetParameterByID(AAX_CParamID id) const;
  AAX_IParameter* GetParameter(int32_t index) const;
  int32_t GetParameterIndex(AAX_CParamID id) const;
  int32_t NumParameters() const { return int32_t(parameters_.size()); }

 private:
  std::vector<std::unique_ptr<AAX_IParameter>> parameters_;
  AAX_IAutomationDelegate* delegate_ = nullptr;
};

// Posts a parameter's value to a data-in port of the algorithm whenever the
// parameter changed.
class AAX_CPacketDispatcher {
 public:
  // The single-value generator: posts the parameter's normalised value as
  // one f32 (4 bytes).
  enum Generator { kSingleValue };
  void Initialize(AAX_IController* controller, const AAX_CParameterManager* parameters) {
    controller_ = controller;
    parameters_ = parameters;
  }
  AAX_Result RegisterPacket(AAX_CParamID id, AAX_CFieldIndex field, Generator generator = kSingleValue);
  void SetDirty(AAX_CParamID id);
  AAX_Result Dispatch();

 private:
  struct Entry {
    std::string id;
    AAX_CFieldIndex field;
    bool dirty;
  };
  std::vector<Entry> entries_;
  AAX_IController* controller_ = nullptr;
  const AAX_CParameterManager* parameters_ = nullptr;
};

// The SDK-side base of an effect's parameter object: parameters, the
// packet dispatcher and a chunk of its own (ID kSdkChunkID) that stores the
// normalised values of every parameter not filtered from it.
class AAX_CEffectParameters : public AAX_IEffectParameters {
 public:
  static constexpr AAX_CTypeID kSdkChunkID = AAX_FourCC("AXpm");

  AAX_CEffectParameters();
  ~AAX_CEffectParameters() override;

  AAX_Result Initialize(AAX_IController* controller) override;
  AAX_Result Uninitialize() override { return AAX_SUCCESS; }
  AAX_Result GetNumberOfParameters(int32_t* count) const override;
  AAX_Result GetParameterIDFromIndex(int32_t index, AAX_IString* id) const override;
  AAX_Result GetParameterIndex(AAX_CParamID id, int32_t* index) const override;
  AAX_Result GetParameterName(AAX_CParamID id, AAX_IString* name) const override;
  AAX_Result GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) const override;
  AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps) const override;
  AAX_Result GetParameterType(AAX_CParamID id, int32_t* type) const override;
  AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const override;
  AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const override;
  AAX_Result GetParameterValueString(AAX_CParamID id, AAX_IString* text, int32_t maxLength) const override;
  AAX_Result GetParameterStringFromValue(AAX_CParamID id, double normalizedValue, AAX_IString* text,
                                         int32_t maxLength) const override;
  AAX_Result GetMasterBypassParameter(AAX_IString* id) const override;
  AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) override;
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override;
  AAX_Result TouchParameter(AAX_CParamID id) override;
  AAX_Result ReleaseParameter(AAX_CParamID id) override;
  AAX_Result GenerateCoefficients() override;
  AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const override;
  AAX_Result GetNumberOfChunks(int32_t* count) const override;
  AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const override;
  AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) override;
  AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) override;
  AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;
  AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) const override;
  AAX_Result GetNumberOfChanges(int32_t* count) override;

 protected:
  // Called once by Initialize after the controller is known.
  virtual AAX_Result EffectInit() { return AAX_SUCCESS; }
  // Keeps a parameter's value out of the SDK chunk.
  void FilterParameterIDOnSave(AAX_CParamID id) { filteredIds_.emplace_back(id ? id : ""); }
  AAX_IController* Controller() const { return controller_; }
  AAX_ITransport* Transport() const { return controller_ ? controller_->GetTransport() : nullptr; }

  AAX_CParameterManager parameterManager_;
  AAX_CPacketDispatcher packetDispatcher_;

 private:
  std::vector<uint8_t> BuildSdkChunk() const;
  bool IsFiltered(const char* id) const;

  AAX_IController* controller_ = nullptr;
  std::vector<std::string> filteredIds_;
  int32_t numChanges_ = 0;
};

// The SDK-side base of an effect's GUI object.
class AAX_CEffectGUI : public AAX_IEffectGUI {
 public:
  AAX_CEffectGUI();
  ~AAX_CEffectGUI() override;

  AAX_Result Initialize(AAX_IController* controller, AAX_IEffectParameters* parameters) override;
  AAX_Result Uninitialize() override { return AAX_SUCCESS; }
  AAX_Result SetViewContainer(AAX_IViewContainer* container) override;
  AAX_Result GetViewSize(AAX_Point*) const override { return AAX_SUCCESS; }
  AAX_Result Draw(AAX_Rect*) const override { return AAX_SUCCESS; }
  AAX_Result TimerWakeup() override { return AAX_SUCCESS; }
  AAX_Result ParameterUpdated(AAX_CParamID) override { return AAX_SUCCESS; }

 protected:
  virtual void CreateViewContents() {}
  virtual void CreateViewContainer() {}
  virtual void DeleteViewContainer() {}
  AAX_IEffectParameters* GetEffectParameters() const { return effectParameters_; }
  AAX_IViewContainer* GetViewContainer() const { return viewContainer_; }
  AAX_IController* GetController() const { return controller_; }

 private:
  AAX_IController* controller_ = nullptr;
  AAX_IEffectParameters* effectParameters_ = nullptr;
  AAX_IViewContainer* viewContainer_ = nullptr;
};
