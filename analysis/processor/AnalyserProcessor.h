#pragma once
// AnalyserProcessor: the analyser's processor. Passes the host's stereo audio
// through unchanged, copies it into fixed-length block records and analyses
// each full record (meters on every page; scope, spectrum and correlation for
// the page the editor shows), on the audio thread or on its worker thread.
// Owns the 26 parameters, the editor object and the plug-in state.
//
// Threads:
//   audio thread   process (copies, one record swap per completed record;
//                  with threading on it triggers the worker once per record,
//                  a system call only when the worker sleeps without
//                  expecting it; a call that completes no record makes
//                  none; otherwise it analyses inline)
//   worker thread  onThreadWork: analyses the ready record, then naps until
//                  the next one is due (and half a record more); a record
//                  that is late ends the nap without it, and the worker
//                  sleeps until a trigger wakes it (no wake-up without audio)
//   host threads   construction, destruction, setSampleRate, setBlockSize,
//                  reset, setBypass, parameter changes, state calls
//   GUI thread     the editor (page, threading switch, over reset, reading
//                  results through its display objects)
// setSampleRate and setBlockSize re-size the records: hosts call them only
// while no process call runs (the adapters rely on that order).
// Its locks nest in the program's lock order (core/LockRanks.h).
// analysisLock guards the record swap, every analysis run, the effect of
// every parameter change, sample-rate and block-size changes and reset.
// In real time process never waits for it: the swap try-locks, and a record
// that cannot be handed over (the lock is busy, or the worker has not yet
// taken the ready record) keeps growing into its buffer's spare room until a
// later call hands it over, longer. When the room would overflow, the
// pending record is analysed on the audio thread if the lock is free; a
// host that renders offline or delivers audio faster than real time may
// wait for the lock (nothing is lost then). Only frames that find no room
// in real time are lost, and counted. With threading on a record holds at
// least kMinRecordMs of audio, whatever the host block; inline (and
// offline), one host block. The analysis cuts every record at the host
// block grid, so its chunks are those of inline records.
// stateLock serialises getState, setState and copyState.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/ScopeDataProvider.h"
#include "analysis/InputFilterEngine.h"
#include "analysis/LevelMeters.h"
#include "analysis/PeakHoldEnvelope.h"
#include "analysis/SpectrumFrames.h"
#include "analysis/StereoCorrelation.h"
#include "analysis/TransientDetector.h"
#include "analysis/processor/EditorSeam.h"
#include "analysis/processor/AnalyserParameters.h"
#include "core/CriticalSectionLock.h"
#include "core/DataStore.h"
#include "core/Threads.h"
#include "platform/TickClock.h"
#include "plugin_framework/ChannelBuffer.h"
#include "plugin_framework/PluginInterfaces.h"
#include "plugin_framework/PropertyManager.h"

// The hand-over record between process and the analysis (a cache line of
// its own).
struct alignas(64) BlockRecord {
  float* samples[2] = {nullptr, nullptr};
  int32_t length = 0;  // frames; 0 for an emptied record
  uint8_t playing = 0;
  float tempo = 0.0f;
  double ppq = 0.0;
  // Frames between the host block grid's last boundary and the record's
  // first frame (0 for a record that starts on the grid).
  int32_t phase = 0;
};

class AnalyserProcessor : public Framework::IPluginBase,
                          public Framework::ParameterChangeListener,
                          public Core::Threads::IPersistentThreadCallback,
                          private ISpectrumFrameListener {
 public:
  static constexpr int32_t kDefaultBlockLength = 16384;
  static constexpr int32_t kMinBlockLength = 10;
  // A record never holds more frames than this; longer host blocks complete
  // several records in one call.
  static constexpr int32_t kMaxBlockLength = 1 << 20;
  static constexpr int32_t kLayerCount = kScopeLayerCount;
  // Shortest record in ms of audio with the worker (host blocks may be
  // shorter): while the editor is open its displays want fresh results
  // often (the GUI draws every 25 ms).
  static constexpr double kMinRecordMs = 20.0;
  // While the editor is closed nobody reads the results soon: the worker's
  // records are this long, so it wakes ten times a second (a wake-up costs
  // tens of microseconds of CPU on some systems).
  static constexpr double kClosedRecordMs = 100.0;
  // Spare room behind a record, in ms of audio (at least one record): what
  // the audio thread can keep while the worker is behind.
  static constexpr double kSpareRoomMs = 250.0;
  // The worker naps past the time its next record is due by half a record,
  // at least this much (the host's jitter), and never longer than kNapMaxNs.
  static constexpr int64_t kNapMarginMinNs = 2000000;
  static constexpr int64_t kNapMaxNs = 1000000000;
  // A process call fetches this many of the frames it will write into the
  // record ahead of its copies (the hardware's own prefetch takes over for
  // longer blocks).
  static constexpr int32_t kPrefetchFrames = 256;
  // The analysis of a record fetches the memory of this many of its first
  // frames at its start (a record with the editor open is shorter).
  static constexpr int32_t kPrefetchAnalysisFrames = 2048;

  // makeEditor: the editor's factory (null: no editor).
  AnalyserProcessor(Framework::HostServices* host, EditorFactory makeEditor);
  ~AnalyserProcessor() override;
  AnalyserProcessor(const AnalyserProcessor&) = delete;
  AnalyserProcessor& operator=(const AnalyserProcessor&) = delete;

  // Framework::IPluginBase.
  void process(Framework::IProcessContext* context) override;
  void onParameterChanged(Framework::IPluginParameter* parameter, double value, uint8_t flags) override;
  int32_t getParameterCount() override;
  Framework::IPluginParameter* getParameter(int32_t index) override;
  void setSampleRate(double hz) override;
  void setBlockSize(int32_t frames) override;
  int32_t getState(void** data) override;
  void setState(const void* data, int32_t size) override;
  int32_t copyState(std::vector<uint8_t>& into) override;
  void setBypass(bool on) override;
  void reset() override;
  Framework::IPluginEditor* getEditor() override;
  int32_t getLatency() override { return 0; }
  void processMidiEvents(std::vector<MidiEventRecord>*) override {}
  bool getInputName(int32_t, Core::IString&) override { return false; }
  bool getOutputName(int32_t, Core::IString&) override { return false; }

  // Framework::ParameterChangeListener.
  void parameterChanged(Framework::IPluginParameter* parameter) override;
  // Core::Threads::IPersistentThreadCallback.
  void onThreadWork(uint32_t argument) override;

  // Any thread: the sample rate and the host block size as last set.
  float currentSampleRate() const { return sampleRateShared_.load(std::memory_order_relaxed); }
  int32_t currentHostBlockSize() const { return hostBlockShared_.load(std::memory_order_relaxed); }
  // Editor side: the threading switch and the over-counter reset.
  void setThreadingEnabled(bool on);
  bool isThreadingEnabled() const { return threadingEnabled_.load(std::memory_order_relaxed); }
  void resetOverCounts();
  void setActivePage(int32_t page);
  int32_t getActivePage() const { return activePage_.load(std::memory_order_relaxed); }
  // True when no record waits for the analysis and none is being analysed
  // (for tests and benchmarks that pace a worker).
  bool analysisIdle();
  // Frames the analysis has taken in, and frames that were never recorded
  // because the room behind a record was full (0 unless the analysis stalls
  // for longer than kSpareRoomMs in real time).
  int64_t analysedFrames() const { return analysedFrames_.load(std::memory_order_relaxed); }
  int64_t lostFrames() const { return lostFrames_.load(std::memory_order_relaxed); }
  // The worker's wake-ups from sleep, and the wake-up system calls the
  // hand-over made (for tests and benchmarks).
  uint64_t workerWakeUps() const { return worker_ ? worker_->wakeUps() : 0; }
  uint64_t workerWakeCalls() const { return worker_ ? worker_->wakeCalls() : 0; }

  // What the analysis hands over (EditorSeam.h). results() only with
  // the analysis lock held (the hand-over calls run with it);
  // snapshotResults() takes the lock and copies.
  const AnalysisResults& results() const { return results_; }
  AnalysisResults snapshotResults();
  // No record is analysed, and no parameter takes effect, while the hold
  // lives (tests stand for a busy analysis with it; readers of results()
  // outside a hand-over take one). Never held long.
  [[nodiscard]] Core::ScopedLock holdAnalysis() { return Core::ScopedLock(analysisLock_); }

  // The scope's data as its display reads it (GUI thread): the display side
  // of the provider (layers under the provider's own lock, the point count);
  // clearing a layer, the analysis' side, takes the analysis lock.
  Analysis::IScopeDataProvider& scopeDisplay() { return scopeDisplay_; }
  // GUI thread: runs `change`, which shows or hides scope layers of the
  // display (showing one clears it in the provider), between two analysis
  // runs. With wait false it runs only if no analysis runs now, and answers
  // whether it ran.
  template <typename Change>
  bool changeScopeLayers(Change&& change, bool wait);
  // The scope's figures, read together under the analysis lock.
  struct ScopeFigures {
    float timeMs;        // the time the picture spans
    bool syncEnabled;    // restarts at every sync point
    float syncOffsetMs;  // the scope drag's offset
    float displayPhase;  // the picture's shift in points
    float sampleRate;
    double samplesPerPoint;
    int32_t pointCount;
    int32_t layerCount;
    int32_t writeIndex;  // the ring position of the next point
  };
  ScopeFigures scopeFigures();
  // GUI thread: the scope's sync position moved (the scope's Sync commit):
  // the drag offset in ms (under the analysis lock) and the picture's shift
  // in points (under the provider's lock; kept as it was while a reader
  // holds that).
  void setScopeSync(float offsetMs, float phasePoints);

  // GUI thread: every parameter back to its default with notifications held
  // back, then each listener told once per parameter (the processor itself,
  // the controls, the host).
  void resetParametersToDefaults();
  // GUI thread: the current preset name, at most kPresetNameLength
  // characters (a longer name is cut).
  static constexpr int32_t kPresetNameLength = 254;
  const char* presetName() const { return currentPresetName_; }
  void setPresetName(const char* name);

 private:
  void createParameters();
  void writeScopeLayerPointers();
  bool resizeBlockBuffers(int32_t frames);
  // The analysis of one record; analysisLock_ held.
  void analyseBlock(BlockRecord& record);
  void analyseChunk(const float* left, const float* right, int32_t n);
  // Starts fetching what the analysis of a record's first frames touches.
  void prefetchForRecord(const float* left, const float* right, int32_t length) const;
  void feedScope(int32_t frames);
  // The freeze switch to turn off when a scope setting changed while frozen
  // (analysis lock held; its caller turns it off), else null.
  Framework::IPluginParameter* unfreezeOnChange(bool changed);
  // The 'Ess' switch at index set to v (analysis lock held); a switch turned
  // on answers the other one, which its caller turns off.
  Framework::IPluginParameter* essSwitch(int32_t index, double v);
  // Under the analysis lock (handler, analysis).
  void updateScopeSync();
  int32_t samplesToSyncBoundary();
  void setupFFT();
  // Copies the histograms' largest counts into the results (after a reset
  // or a run of the histograms).
  void publishHistogramCounts();
  // Completes the full current record: swap and hand-over. False when the
  // analysis lock was busy or the ready record is still pending (the record
  // stays full and grows); roomFull: the next frames would not fit, so hand
  // over whatever it takes, short of waiting in real time.
  bool completeRecord(Framework::IProcessContext* context, bool roomFull);
  // Audio thread: copies a block into the records, completing every record
  // it fills.
  void record(Framework::IProcessContext* context, float* const* in, int32_t frames);
  // Audio thread: the frames since the last hand-over arrived in less than
  // half their duration.
  bool hostRunsAhead(int64_t now) const;
  // Audio thread: the time of a hand-over (ticks_), and when the next record
  // is due, for the worker's nap.
  void noteHandOver(int64_t now);
  // Audio thread, a full current record: hands it to the worker without a
  // lock, or analyses it in this call (inline, offline); false when it
  // stays full and grows (see completeRecord).
  bool handOverToWorker(bool roomFull);
  bool analyseHere(bool threaded, bool offline, bool roomFull);
  // The full current record becomes the ready one; the next record starts.
  void swapRecords(bool shortRecord);
  void onSpectrumFrame() override;
  bool analyseReady();
  bool analyseReadyLocked();
  // The record length for a host block: at least the given ms of audio.
  int32_t recordLengthFor(int32_t hostFrames, double minimumMs) const;
  int32_t recordCapacityFor(int32_t recordFrames) const;
  // Length of the next record (starting at the given grid phase) from the
  // long (worker) length.
  int32_t nextRecordLength(int32_t longLength, int32_t phase) const;
  bool editorOpen() const;
  // ticksPerFrame_ from the clock and the sample rate.
  void noteTickRate();
  // Records for the hand-over whether the editor shows the analysis'
  // results (open, on a page other than System: editorSeen_); the analysis
  // calls it under its lock, a page change without.
  void noteEditorState();

  std::unique_ptr<IAnalyserEditor> editor_;
  Framework::CPropertyManager propertyManager_;
  Framework::IPluginParameter* parameterByIndex_[kParameterCount] = {};
  Core::CDataStore stateStore_;
  Core::CriticalSectionLock stateLock_;
  std::atomic<bool> bypassed_{false};

  // The analysis' state, under analysisLock_. What the hand-over reads is in
  // results_ (sample rate, tempo, levels, sync figures and the rest).
  AnalysisResults results_;
  int32_t samplesPerMs_ = 44;
  double beatsPerSample_ = 0.0;
  double samplesPerBeat_ = 44100.0;
  bool wasPlaying_ = false;
  std::atomic<int32_t> activePage_{kPageRuriz};

  Framework::CNChannelBuffer channelBuffers_;
  float inputGain_ = 1.0f;
  int32_t meteringMode_ = 0;
  float rmsLengthMs_ = 500.0f;
  CSlidingRms rmsMeters_[kAnalysisChannels];
  bool histogramMode_ = false;
  CSlidingHistogram histograms_[kAnalysisChannels];

  Framework::CNChannelBuffer scopeFeedBuffers_;
  int32_t scopeChannelMode_ = 0;
  bool scopeFrozen_ = false;
  int32_t syncBeatIndex_ = 0;
  int32_t syncPitchNote_ = 0;
  float syncFrequencyHz_ = 0.0f;
  float visibleTimeMs_ = 0.25f;
  int32_t syncMultiplier_ = 4;
  CTransientDetector transientDetector_;
  int32_t samplesToTransient_ = -1;
  uint32_t essFlags_ = 0;
  Framework::CNChannelBuffer essBandBuffer_;
  CInputFilterEngine inputFilters_;
  PeakHoldEnvelope essEnvelope_;
  CScopeSync scopeDataProvider_;
  // The display side of scopeDataProvider_ (scopeDisplay()).
  class ScopeDisplaySide final : public Analysis::IScopeDataProvider {
   public:
    explicit ScopeDisplaySide(AnalyserProcessor& owner) : owner_(owner) {}
    int32_t getLayerCount() override { return owner_.scopeDataProvider_.getLayerCount(); }
    bool tryLock() override { return owner_.scopeDataProvider_.tryLock(); }
    void unlock() override { owner_.scopeDataProvider_.unlock(); }
    void clearLayer(int32_t layer) override;
    void setPointCount(int32_t points) override { owner_.scopeDataProvider_.setPointCount(points); }
    bool getLayerData(int32_t layer, float* out, int32_t count) override {
      return owner_.scopeDataProvider_.getLayerData(layer, out, count);
    }

   private:
    AnalyserProcessor& owner_;
  };
  ScopeDisplaySide scopeDisplay_{*this};
  Analysis::ScopeLayerInput layerInputs_[kLayerCount];
  Analysis::ScopeLayerInput* layerInputPointers_[kLayerCount] = {};

  bool spectrumFrozen_ = false;
  int32_t fftSizeIndex_ = 0;
  float updateSpeed_ = 1.0f;
  float projectorFrequency_ = 0.0f;  // Hz of the marker at the current rate
  double projectorPlain_ = 0.0;      // the marker parameter's value it follows
  CSpectrumFrames spectrum_;         // size, hop, rings, window, frame, output, magnitudes

  CStereoCorrelation correlationState_;

  Core::CriticalSectionLock analysisLock_;
  std::unique_ptr<Framework::CNChannelBuffer> recordBuffers_[2];
  std::vector<Framework::IPluginParameter*> parameters_;
  std::atomic<int32_t> hostBlockShared_{kDefaultBlockLength};
  std::atomic<bool> restoring_{false};
  char currentPresetName_[kPresetNameLength + 1] = "Default";
  std::atomic<bool> shuttingDown_{false};

  // The audio thread's side of the hand-over, on lines of their own, grouped
  // by who touches them: a process call that completes no record touches
  // only the first line (and the frames it copies), one that completes a
  // record the others as well. No other thread reads the first two lines
  // while audio runs (re-sizes write them under the analysis lock, between
  // process calls; lostFrames() is for tests), so the audio thread's writes
  // there do not wait for another core.
  //
  // Every call.
  alignas(64) int32_t framesToFill_ = 0;
  int32_t blockLength_ = 1024;
  // Frames written past blockLength while the analysis was busy; the
  // record buffers hold recordCapacity frames.
  int32_t overflowFrames_ = 0;
  int32_t recordCapacity_ = 0;
  // The current record's samples (currentRecord->samples).
  float* fillSamples_[2] = {nullptr, nullptr};
  BlockRecord* currentRecord_ = &records_[1];
  Core::Threads::CPersistentThread* worker_ = nullptr;
  // The block being processed is an offline render.
  std::atomic<bool> offline_{false};
  bool workerRunning_ = false;
  // A record-completing call.
  // Record length when the worker analyses with the editor closed, and with
  // it open (the buffers hold twice this, and the spare room).
  alignas(64) int32_t longRecordLength_ = kDefaultBlockLength;
  int32_t openRecordLength_ = kDefaultBlockLength;
  Framework::LastGoodTempo lastGoodTempo_{120.0f};
  double recordPpq_ = 0.0;
  // The time of the last hand-over (ticks_), and the clock's ticks per
  // frame at the current sample rate.
  int64_t handOverTicks_ = 0;
  std::atomic<double> ticksPerFrame_{1e9 / 44100.0};
  std::atomic<int64_t> lostFrames_{0};
  // Read by the audio thread and the analysis, rarely written: the
  // hand-over's clock (set before the worker starts), the host block length
  // (the analysis cuts records at its grid), the threading switch, the
  // sample rate as last set.
  alignas(64) Platform::TickClock ticks_;
  int32_t hostBlockLength_ = kDefaultBlockLength;
  std::atomic<bool> threadingEnabled_{true};
  std::atomic<float> sampleRateShared_{44100.0f};
  // The worker's side: set (release) by the audio thread when it hands over
  // a record, cleared (release, under analysisLock_) once the analysis has
  // read it: a record is analysed at most once, and its memory goes back to
  // the audio thread only then.
  alignas(64) std::atomic<bool> readyPending_{false};
  // Whether the editor showed the analysis' results at the last analysis,
  // re-size or page change: chooses the worker's record length. Kept here,
  // so the hand-over reads it on the line it reads anyway, and not from the
  // editor.
  std::atomic<bool> editorSeen_{false};
  // The record the analysis reads; swapped with currentRecord by the audio
  // thread only while readyPending_ is clear.
  BlockRecord* readyRecord_ = &records_[0];
  // Audio thread to worker: when the next record should be complete and its
  // length, in ticks_; the worker naps until then.
  std::atomic<int64_t> nextRecordDue_{0};
  std::atomic<int64_t> nextRecordPeriod_{0};
  std::atomic<int64_t> analysedFrames_{0};
  // The two records' headers, a line each: the audio thread writes the
  // completed record's, the analysis reads the ready one's.
  BlockRecord records_[2];
};

template <typename Change>
bool AnalyserProcessor::changeScopeLayers(Change&& change, bool wait) {
  if (wait)
    analysisLock_.enter();
  else if (!analysisLock_.tryEnter())
    return false;
  struct Leave {
    Core::CriticalSectionLock& lock;
    ~Leave() { lock.leave(); }
  } leave{analysisLock_};
  change();
  return true;
}

// Samples from the analysed position to the next scope sync boundary
// (ScopeSyncMode): the transient distance for kSyncTransient, the distance to
// the next multiple of the period (position plus offset, from 0) for the
// periodic modes, -1 (none) for kSyncFree.
int32_t SamplesToSyncBoundary(int32_t syncMode, int32_t samplesToTransient, double periodMs, double sampleRate,
                              int64_t samplePosition, float offsetMs);
