#include "analysis/processor/AnalyserProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "analysis/NoteValues.h"
#include "analysis/processor/ProductSettingsGlobal.h"
#include "core/VectorOps.h"
#include "platform/Prefetch.h"

Core::ProductSettings gProductSettings("RIZEVODER", "ZOV Azido");

namespace {

// The audio thread's copies of a host block: short ones inline (a call into
// the library finds its code cold in a thread that has slept), longer ones
// through the vector copy. The ranges do not overlap.
constexpr int32_t kInlineCopyFrames = 256;
[[gnu::always_inline]] inline void CopyFrames(const float* src, float* dst, int32_t n) {
  if (n > kInlineCopyFrames) {
    Core::VecCopy(src, dst, n);
    return;
  }
  int32_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) {
    const __m128 a = _mm_loadu_ps(src + i);
    const __m128 b = _mm_loadu_ps(src + i + 4);
    _mm_storeu_ps(dst + i, a);
    _mm_storeu_ps(dst + i + 4, b);
  }
#endif
  for (; i < n; ++i) dst[i] = src[i];
}

// The audio thread's own code (process, with the record hand-over inlined)
// lies in a section of its own, under three kilobytes, starting a page: a
// thread that has slept finds it cold, and then it costs one page look-up,
// not two.
#define ZOV_AUDIO_CODE [[gnu::hot, gnu::section("zov_audio_code"), gnu::aligned(4096)]]

constexpr float kMaxSampleRate = 1536000.0f;
// FFT sizes at 44.1 kHz and below, by "SpectrumFFTSize" value.
constexpr int32_t kFftBaseSizes[] = {2048, 4096, 8192, 16384};
static_assert(std::ssize(kFftBaseSizes) == RowValueCount(kParamFftSize), "one FFT size per value");
const char* const kThreadingSetting = "THREADING";

bool IsSwitchOn(double v) { return v > 0.5; }

// The transform tables of every size the FFT-size parameter can ask for at
// this rate, built (once per process and size) before the analysis lock is
// taken, so that no set-up under the lock, nor one on the audio thread,
// builds tables.
void PrepareSpectrumTables(float rate) {
  for (int32_t base : kFftBaseSizes) Platform::RealFft::PrepareTables(CSpectrumFrames::SizeForRate(base, rate));
}

// The largest of those sizes: the spectrum's buffers are reserved for it,
// so a change of FFT size allocates nothing.
int32_t LargestSpectrumSize(float rate) { return CSpectrumFrames::SizeForRate(kFftBaseSizes[3], rate); }

// The analysis channels of a chunk (Left and Right times the gain, Mid and
// Side as (L + R) / 2 and (L - R) / 2, Max the sample of the larger
// magnitude) and their peak magnitudes, in one pass. The peaks are those of
// Core::VecPeakMagnitude: eight running maxima seeded with the first value,
// combined in lane order, then the last n % 8 values.
void PrepareChannels(const float* inLeft, const float* inRight, float gain, float* const* ch, int32_t n,
                     float (&peaks)[kAnalysisChannels]) {
  float* l = ch[kChannelLeft];
  float* r = ch[kChannelRight];
  float* mid = ch[kChannelMid];
  float* side = ch[kChannelSide];
  float* mx = ch[kChannelMax];
  auto one = [&](int32_t i) {
    const float a = inLeft[i] * gain;
    const float b = inRight[i] * gain;
    l[i] = a;
    r[i] = b;
    mx[i] = std::fabs(a) > std::fabs(b) ? a : b;
    mid[i] = (a + b) * 0.5f;
    side[i] = (a - b) * 0.5f;
  };
  auto pick = [](float x, float m) {
    x = std::fabs(x);
    return x > m ? x : m;
  };
  if (n <= 0) return;
  float* const out[kAnalysisChannels] = {l, r, mid, side, mx};
#if defined(__SSE2__)
  constexpr int32_t kLanes = 8;
  const int32_t whole = n / kLanes * kLanes;
  if (whole > 0) {
    one(0);
    __m128 lo[kAnalysisChannels], hi[kAnalysisChannels];
    for (int32_t c = 0; c < kAnalysisChannels; ++c) lo[c] = hi[c] = _mm_set1_ps(out[c][0]);
    const __m128 g = _mm_set1_ps(gain), half = _mm_set1_ps(0.5f);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    for (int32_t i = 0; i < whole; i += kLanes) {
      for (int32_t part = 0; part < 2; ++part) {
        const int32_t k = i + 4 * part;
        const __m128 a = _mm_mul_ps(_mm_loadu_ps(inLeft + k), g);
        const __m128 b = _mm_mul_ps(_mm_loadu_ps(inRight + k), g);
        const __m128 absA = _mm_and_ps(a, magnitude), absB = _mm_and_ps(b, magnitude);
        // |a| > |b| ? a : b
        const __m128 larger = _mm_cmpgt_ps(absA, absB);
        const __m128 m = _mm_or_ps(_mm_and_ps(larger, a), _mm_andnot_ps(larger, b));
        const __m128 s = _mm_mul_ps(_mm_add_ps(a, b), half);
        const __m128 d = _mm_mul_ps(_mm_sub_ps(a, b), half);
        _mm_storeu_ps(l + k, a);
        _mm_storeu_ps(r + k, b);
        _mm_storeu_ps(mid + k, s);
        _mm_storeu_ps(side + k, d);
        _mm_storeu_ps(mx + k, m);
        // max(x, m) is x > m ? x : m: the pick of each lane.
        __m128* lanes = part == 0 ? lo : hi;
        lanes[kChannelLeft] = _mm_max_ps(absA, lanes[kChannelLeft]);
        lanes[kChannelRight] = _mm_max_ps(absB, lanes[kChannelRight]);
        lanes[kChannelMid] = _mm_max_ps(_mm_and_ps(s, magnitude), lanes[kChannelMid]);
        lanes[kChannelSide] = _mm_max_ps(_mm_and_ps(d, magnitude), lanes[kChannelSide]);
        lanes[kChannelMax] = _mm_max_ps(_mm_and_ps(m, magnitude), lanes[kChannelMax]);
      }
    }
    for (int32_t c = 0; c < kAnalysisChannels; ++c) {
      float lane[kLanes];
      _mm_storeu_ps(lane, lo[c]);
      _mm_storeu_ps(lane + 4, hi[c]);
      float m = lane[0];
      for (int32_t k = 1; k < kLanes; ++k) m = pick(lane[k], m);
      peaks[c] = m;
    }
    for (int32_t i = whole; i < n; ++i) {
      one(i);
      for (int32_t c = 0; c < kAnalysisChannels; ++c) peaks[c] = pick(out[c][i], peaks[c]);
    }
    return;
  }
#endif
  for (int32_t i = 0; i < n; ++i) one(i);
  for (int32_t c = 0; c < kAnalysisChannels; ++c) Core::VecPeakMagnitude(out[c], n, &peaks[c]);
}

int32_t ParameterIndex(Framework::IPluginParameter* parameter) {
  if (auto* property = dynamic_cast<Framework::ParameterProperty*>(parameter)) return property->id;
  return -1;
}

}  // namespace

AnalyserProcessor::AnalyserProcessor(Framework::HostServices* host, EditorFactory makeEditor) {
  hostCallback = host;
  stateLock_.init(Core::LockRank::kStateCalls);
  analysisLock_.init(Core::LockRank::kAnalysis);

  // Level meters: every window re-size takes the analysis lock.
  for (int32_t c = 0; c < kAnalysisChannels; ++c) {
    rmsMeters_[c].lock = &analysisLock_;
    rmsMeters_[c].sampleRate = results_.sampleRate;
    rmsMeters_[c].maximumWindow = std::max(1.0f, ParameterDefinitionTable()[kParamRmsLength].max);
    rmsMeters_[c].window = std::max(1.0f, rmsLengthMs_);
    rmsMeters_[c].configure();
    histograms_[c].lock = &analysisLock_;
    histograms_[c].sampleRate = results_.sampleRate;
    histograms_[c].window = 1000.0f;
    histograms_[c].configure();
  }

  // Transient detector: 75 ms apart at least, 10 ms maximum, a fast
  // envelope that takes rises at once and a slow one to compare with.
  transientDetector_.sensitivity = 0.4875f;
  transientDetector_.minimumDistance = 75.0f;
  transientDetector_.maximumEnvelope.window = 10.0f;
  transientDetector_.fastEnvelope.attackMs = 0.1f;
  transientDetector_.fastEnvelope.holdMs = 3.0f;
  transientDetector_.fastEnvelope.releaseMs = 50.0f;
  transientDetector_.slowEnvelope.attackMs = 100.0f;
  transientDetector_.slowEnvelope.holdMs = 0.0f;
  transientDetector_.slowEnvelope.releaseMs = 60.0f;
  transientDetector_.setSampleRate(results_.sampleRate);
  transientDetector_.reset();

  inputFilters_.setHighPassFrequency(0.0f);
  inputFilters_.setHighPassSlope(1);
  inputFilters_.setLowPassFrequency(22050.0f);
  inputFilters_.setLowPassSlope(1);
  results_.essHighPassHz = inputFilters_.highPassTarget;
  results_.essLowPassHz = inputFilters_.lowPassTarget;
  inputFilters_.setSampleRate(results_.sampleRate);
  inputFilters_.jumpToTargets();
  SetUpEssEnvelope(essEnvelope_, results_.sampleRate);
  correlationState_.setSampleRate(results_.sampleRate);
  PrepareSpectrumTables(results_.sampleRate);
  spectrum_.reserve(LargestSpectrumSize(results_.sampleRate));

  createParameters();

  if (makeEditor) editor_ = makeEditor(*this);

  scopeDataProvider_.setLayerCount(kLayerCount);
  writeScopeLayerPointers();
  for (int32_t i = 0; i < kLayerCount; ++i) layerInputPointers_[i] = &layerInputs_[i];

  // Exactly "TRUE" turns threading on; whatever was read is written back in
  // its canonical form.
  char text[1024] = {};
  gProductSettings.getString(kThreadingSetting, text, "TRUE");
  const bool threaded = std::strcmp(text, "TRUE") == 0;
  threadingEnabled_.store(threaded);
  gProductSettings.setString(kThreadingSetting, threaded ? "TRUE" : "FALSE");

  {
    Core::ScopedLock lock(analysisLock_);
    resizeBlockBuffers(kDefaultBlockLength);
  }
  ticks_ = Platform::TickClock::system();
  noteTickRate();
  // Started last, so that nothing after it can fail and leave a thread
  // calling into a half-built processor.
  worker_ = new Core::Threads::CPersistentThread(this);
  workerRunning_ = worker_->isRunning();
}

AnalyserProcessor::~AnalyserProcessor() {
  shuttingDown_.store(true);
  worker_->stop();
  // An analysis running inline on the audio thread ends before we go on.
  analysisLock_.enter();
  analysisLock_.leave();
  editor_.reset();
  for (Framework::IPluginParameter* parameter : parameters_) parameter->removeListener(this);
  for (int32_t i = 0; i < kParameterCount; ++i)
    if (parameterByIndex_[i]) parameterByIndex_[i]->removeListener(this);
  for (Framework::IPluginParameter* parameter : parameters_) delete parameter;
  parameters_.clear();
  delete worker_;
  worker_ = nullptr;
  analysisLock_.destroy();
  stateLock_.destroy();
}

void AnalyserProcessor::createParameters() {
  const ParameterDefinitionTableType& table = ParameterDefinitionTable();
  for (int32_t index = 0; index < kParameterCount; ++index) {
    const Framework::ParameterDefinition& row = table[static_cast<size_t>(index)];
    Framework::IPluginParameter* parameter = nullptr;
    int32_t optionCount = 0;
    const char* const* options = OptionTexts(index, &optionCount);
    if (options) {
      auto* indexed = new IndexedParameter(options, optionCount);
      parameters_.push_back(indexed);
      indexed->setup(row);
      propertyManager_.addParameter(indexed);
      parameter = indexed;
    } else if (index == kParamProjectorFrequency) {
      auto* frequency = new SampleRateFrequencyParameter(this);
      parameters_.push_back(frequency);
      frequency->setup(row);
      propertyManager_.addParameter(frequency);
      parameter = frequency;
    } else {
      parameter = propertyManager_.createParameter(row);
    }
    if (auto* property = dynamic_cast<Framework::ParameterProperty*>(parameter)) InstallTextHook(*property, index);
    parameterByIndex_[index] = parameter;
    parameter->addListener(this, true);
  }
}

// ---------------------------------------------------------------- host calls

int32_t AnalyserProcessor::getParameterCount() { return propertyManager_.getParameterCount(); }

Framework::IPluginParameter* AnalyserProcessor::getParameter(int32_t index) {
  return propertyManager_.getParameter(index);
}

Framework::IPluginEditor* AnalyserProcessor::getEditor() { return editor_ ? &editor_->pluginEditor() : nullptr; }

void AnalyserProcessor::noteTickRate() {
  ticksPerFrame_.store(ticks_.ticksPerSecond() / static_cast<double>(currentSampleRate()), std::memory_order_relaxed);
}

bool AnalyserProcessor::editorOpen() const { return editor_ && editor_->windowOpen(); }

void AnalyserProcessor::setSampleRate(double hz) {
  // Below 1 Hz (and NaN) counts as 1 Hz; absurd rates are capped so that
  // no window grows without bound.
  float rate = hz >= 1.0 ? static_cast<float>(std::min(hz, static_cast<double>(kMaxSampleRate))) : 1.0f;
  PrepareSpectrumTables(rate);
  Core::ScopedLock lock(analysisLock_);
  results_.sampleRate = rate;
  sampleRateShared_.store(rate, std::memory_order_relaxed);
  // The marker keeps its place relative to half the rate; its Hz follow, so
  // that a state saved after a rate change names the marker the parameter
  // holds.
  projectorFrequency_ = MarkerHz(projectorPlain_, rate);
  noteTickRate();
  samplesPerMs_ = std::max(1, static_cast<int32_t>(results_.sampleRate * 0.001f));
  for (int32_t c = 0; c < kAnalysisChannels; ++c) {
    rmsMeters_[c].sampleRate = std::max(1.0f, results_.sampleRate);
    rmsMeters_[c].configure();
    histograms_[c].sampleRate = std::max(1.0f, results_.sampleRate);
    histograms_[c].configure();
  }
  publishHistogramCounts();
  transientDetector_.setSampleRate(results_.sampleRate);
  inputFilters_.setSampleRate(results_.sampleRate);
  essEnvelope_.sampleRate = results_.sampleRate;
  essEnvelope_.updateCoefficients();
  scopeDataProvider_.setSampleRate(results_.sampleRate);
  samplesPerBeat_ = 60.0 / static_cast<double>(results_.tempo) * static_cast<double>(results_.sampleRate);
  beatsPerSample_ = 1.0 / samplesPerBeat_;
  spectrum_.reserve(LargestSpectrumSize(results_.sampleRate));
  setupFFT();
  correlationState_.setSampleRate(results_.sampleRate);
  const int32_t recordFrames = recordLengthFor(hostBlockLength_, kMinRecordMs);
  if (recordFrames != openRecordLength_ || recordCapacityFor(recordFrames) != recordCapacity_)
    resizeBlockBuffers(recordFrames);
  if (editorOpen()) editor_->setSampleRate(results_.sampleRate);
}

[[gnu::hot, gnu::always_inline]] inline int32_t AnalyserProcessor::nextRecordLength(int32_t longLength,
                                                                                    int32_t phase) const {
  const bool threaded =
      threadingEnabled_.load(std::memory_order_relaxed) && workerRunning_ && !offline_.load(std::memory_order_relaxed);
  // Inline records end on the host block grid; the worker's are short while
  // the editor shows their results (an analysis page is open).
  if (threaded)
    return editorSeen_.load(std::memory_order_relaxed) ? std::min(openRecordLength_, longLength) : longLength;
  return std::min(hostBlockLength_ - phase, longLength);
}

int32_t AnalyserProcessor::recordCapacityFor(int32_t recordFrames) const {
  const double spare = std::ceil(static_cast<double>(results_.sampleRate) * kSpareRoomMs * 0.001);
  return recordFrames + std::max(recordFrames, static_cast<int32_t>(std::min(spare, double{kMaxBlockLength})));
}

void AnalyserProcessor::noteEditorState() {
  // The System page shows no result of the analysis: behind it the worker
  // takes long records, as with the editor closed.
  const bool shows = editorOpen() && activePage_.load(std::memory_order_relaxed) != kPageSystem;
  if (shows != editorSeen_.load(std::memory_order_relaxed)) editorSeen_.store(shows, std::memory_order_relaxed);
}

bool AnalyserProcessor::resizeBlockBuffers(int32_t frames) {
  noteEditorState();
  const uint32_t doubled = static_cast<uint32_t>(frames) * 2u;
  const int32_t capacity = recordCapacityFor(frames);
  // The long records (editor closed) are whole host blocks, at least
  // kClosedRecordMs, and leave at least one short record of spare room.
  const int32_t grid = std::max(1, std::min(hostBlockLength_, frames));
  const int32_t wanted = std::max(frames, recordLengthFor(grid, kClosedRecordMs));
  const int32_t longFrames =
      std::max(frames, std::min((wanted + grid - 1) / grid * grid, (capacity - frames) / grid * grid));
  std::unique_ptr<Framework::CNChannelBuffer> fresh[2];
  for (auto& buffer : fresh) {
    buffer = std::make_unique<Framework::CNChannelBuffer>();
    if (!buffer->resize(static_cast<uint32_t>(capacity), 2)) return false;
  }
  if (!channelBuffers_.resize(doubled, kAnalysisChannels) || !scopeFeedBuffers_.resize(doubled, kAnalysisChannels) ||
      !essBandBuffer_.resize(doubled, 2)) {
    // Without analysis buffers no record is analysed (the records stay
    // empty); audio still passes through.
    channelBuffers_.resize(0, 0);
    scopeFeedBuffers_.resize(0, 0);
    essBandBuffer_.resize(0, 0);
    writeScopeLayerPointers();
    return false;
  }
  recordBuffers_[0] = std::move(fresh[0]);
  recordBuffers_[1] = std::move(fresh[1]);
  longRecordLength_ = longFrames;
  openRecordLength_ = frames;
  recordCapacity_ = capacity;
  overflowFrames_ = 0;
  blockLength_ = nextRecordLength(longFrames, 0);
  framesToFill_ = blockLength_;
  for (int32_t r = 0; r < 2; ++r) {
    records_[r] = BlockRecord();
    records_[r].samples[0] = recordBuffers_[r]->channels[0];
    records_[r].samples[1] = recordBuffers_[r]->channels[1];
  }
  readyRecord_ = &records_[0];
  currentRecord_ = &records_[1];
  fillSamples_[0] = currentRecord_->samples[0];
  fillSamples_[1] = currentRecord_->samples[1];
  readyPending_.store(false, std::memory_order_relaxed);
  writeScopeLayerPointers();
  return true;
}

int32_t AnalyserProcessor::recordLengthFor(int32_t hostFrames, double minimumMs) const {
  // A few ms of audio per record at least: the worker wakes at most once per
  // record, however short the host's blocks.
  const int32_t minimum = static_cast<int32_t>(
      std::min(static_cast<double>(kMaxBlockLength), static_cast<double>(results_.sampleRate) * minimumMs * 0.001));
  return std::clamp(std::max(hostFrames, minimum), kMinBlockLength, kMaxBlockLength);
}

void AnalyserProcessor::setBlockSize(int32_t frames) {
  const int32_t n = std::clamp(frames, kMinBlockLength, kMaxBlockLength);
  {
    Core::ScopedLock lock(analysisLock_);
    hostBlockLength_ = n;
    hostBlockShared_.store(n, std::memory_order_relaxed);
    if (!resizeBlockBuffers(recordLengthFor(n, kMinRecordMs))) return;
  }
  if (editorOpen()) editor_->setBlockSize(n);
}

void AnalyserProcessor::writeScopeLayerPointers() {
  float* feed[kAnalysisChannels] = {};
  for (uint32_t c = 0; c < kAnalysisChannels && c < scopeFeedBuffers_.channelCount; ++c)
    feed[c] = scopeFeedBuffers_.channels[c];
  WriteScopeLayerInputs(layerInputs_, feed);
}

void AnalyserProcessor::reset() {
  Core::ScopedLock lock(analysisLock_);
  channelBuffers_.clear();
  for (int32_t c = 0; c < kAnalysisChannels; ++c) {
    rmsMeters_[c].reset();
    results_.rmsLevels[c] = 0.0f;
    histograms_[c].reset();
  }
  publishHistogramCounts();
  spectrum_.reset();
  scopeFeedBuffers_.clear();
  transientDetector_.reset();
  essBandBuffer_.clear();
  inputFilters_.jumpToTargets();
  essEnvelope_.clearState();
  scopeDataProvider_.resetCounters();
}

void AnalyserProcessor::setBypass(bool on) {
  if (bypassed_.load() && !on) reset();
  bypassed_.store(on);
}

// ----------------------------------------------------------- block hand-over

ZOV_AUDIO_CODE void AnalyserProcessor::process(Framework::IProcessContext* context) {
  if (!context) return;
  const int32_t frames = context->getFrameCount();
  float** in = context->getInputs();
  float** out = context->getOutputs();
  if (frames <= 0 || !in || !out || context->getInputPairCount() < 1 || context->getOutputPairCount() < 1) return;
  // A short block's frames (read) and its outputs (written) are fetched
  // first, all at once: after a sleep they are often out of the caches.
  if (frames <= kPrefetchFrames) {
    const size_t bytes = sizeof(float) * static_cast<size_t>(frames);
    for (int32_t ch = 0; ch < 2; ++ch) {
      Platform::PrefetchRange(in[ch], bytes, false);
      Platform::PrefetchRange(out[ch], bytes, true);
    }
  }
  // This call completes a record: what the hand-over touches (lines the
  // worker has had since the last one) is fetched while the copies run.
  // Their addresses need no load, and lines the hand-over writes are asked
  // for as the writer's (one trip to the other core, not two).
  if (frames >= framesToFill_ && worker_) {
    Platform::PrefetchForWrite(&longRecordLength_);
    __builtin_prefetch(&ticks_, 0);
    Platform::PrefetchForWrite(&readyPending_);
    Platform::PrefetchForWrite(&records_[0]);
    Platform::PrefetchForWrite(&records_[1]);
    worker_->prefetchTrigger();
  }
  if (fillSamples_[0]) record(context, in, frames);  // without buffers: pass-through only
  // The outputs last: a hand-over above waits for its own writes only, not
  // for these.
  for (int32_t ch = 0; ch < 2; ++ch)
    if (in[ch] && out[ch] && in[ch] != out[ch]) {
      if (in[ch] + frames <= out[ch] || out[ch] + frames <= in[ch])
        CopyFrames(in[ch], out[ch], frames);
      else
        Core::VecMove(in[ch], out[ch], frames);
    }
}

[[gnu::always_inline]] inline void AnalyserProcessor::record(Framework::IProcessContext* context, float* const* in,
                                                             int32_t frames) {
  // The first frames this call writes into the record (the worker read them
  // last): fetched for writing meanwhile as well.
  if (framesToFill_ > 0 && framesToFill_ <= blockLength_) {
    const int32_t write = blockLength_ - framesToFill_;
    const int32_t ahead = std::min({frames, framesToFill_, kPrefetchFrames});
    const size_t bytes = sizeof(float) * static_cast<size_t>(ahead);
    for (int32_t ch = 0; ch < 2; ++ch) Platform::PrefetchRange(fillSamples_[ch] + write, bytes, true);
  }
  offline_.store(context->isOffline(), std::memory_order_relaxed);
  framesToFill_ = std::clamp(framesToFill_, 0, blockLength_);
  int32_t read = 0;
  int32_t remaining = frames;
  while (remaining > 0 || framesToFill_ <= 0) {
    if (framesToFill_ <= 0) {
      const int32_t room = recordCapacity_ - blockLength_ - overflowFrames_;
      if (completeRecord(context, remaining > room)) continue;
      // Not handed over: the frames go on into the full record's spare
      // room, and a later call hands it over, longer. What finds no room is
      // lost (only in real time, with the analysis stalled).
      const int32_t n = std::min(remaining, room);
      if (n > 0) {
        for (int32_t ch = 0; ch < 2; ++ch) {
          float* dst = fillSamples_[ch] + blockLength_ + overflowFrames_;
          if (in[ch])
            Core::VecCopy(in[ch] + read, dst, n);
          else
            Core::VecClear(dst, n);
        }
        overflowFrames_ += n;
      }
      if (remaining > n) lostFrames_.fetch_add(remaining - n, std::memory_order_relaxed);
      break;
    }
    const int32_t n = std::min(remaining, framesToFill_);
    const int32_t write = blockLength_ - framesToFill_;
    for (int32_t ch = 0; ch < 2; ++ch) {
      float* dst = fillSamples_[ch] + write;
      if (in[ch])
        CopyFrames(in[ch] + read, dst, n);
      else
        Core::VecClear(dst, n);
    }
    read += n;
    remaining -= n;
    framesToFill_ -= n;
  }
}

[[gnu::hot, gnu::always_inline]] inline bool AnalyserProcessor::hostRunsAhead(int64_t now) const {
  const double audio =
      static_cast<double>(blockLength_ + overflowFrames_) * ticksPerFrame_.load(std::memory_order_relaxed);
  return static_cast<double>(now - handOverTicks_) < 0.5 * audio;
}

[[gnu::hot, gnu::always_inline]] inline void AnalyserProcessor::noteHandOver(int64_t now) {
  handOverTicks_ = now;
  // When the next record should be complete, for the worker's nap.
  const double ticks = static_cast<double>(blockLength_) * ticksPerFrame_.load(std::memory_order_relaxed);
  const int64_t period = static_cast<int64_t>(std::min(ticks, 10.0 * ticks_.ticksPerSecond()));
  nextRecordPeriod_.store(period, std::memory_order_relaxed);
  nextRecordDue_.store(now + period, std::memory_order_relaxed);
}

[[gnu::always_inline]] inline bool AnalyserProcessor::completeRecord(Framework::IProcessContext* context,
                                                                     bool roomFull) {
  currentRecord_->tempo = lastGoodTempo_.update(context->getTempo());
  currentRecord_->playing = context->isPlaying() ? 1 : 0;
  currentRecord_->length = blockLength_ + overflowFrames_;
  currentRecord_->ppq = recordPpq_;

  const bool offline = offline_.load(std::memory_order_relaxed);
  const bool threaded = threadingEnabled_.load(std::memory_order_relaxed) && workerRunning_;
  if (!(threaded && !offline ? handOverToWorker(roomFull) : analyseHere(threaded, offline, roomFull))) return false;
  const double ppq = context->getPpqPosition();
  if (std::isfinite(ppq)) recordPpq_ = ppq;
  return true;
}

[[gnu::hot, gnu::always_inline]] inline void AnalyserProcessor::swapRecords(bool shortRecord) {
  const int32_t nextPhase = static_cast<int32_t>(
      (static_cast<int64_t>(currentRecord_->phase) + currentRecord_->length) % std::max(1, hostBlockLength_));
  std::swap(readyRecord_, currentRecord_);
  fillSamples_[0] = currentRecord_->samples[0];
  fillSamples_[1] = currentRecord_->samples[1];
  overflowFrames_ = 0;
  currentRecord_->phase = nextPhase;
  // The next record's length: the host block inline, at least
  // kMinRecordMs for the worker (both fit the buffers).
  blockLength_ = nextRecordLength(shortRecord ? openRecordLength_ : longRecordLength_, nextPhase);
  framesToFill_ = blockLength_;
}

[[gnu::hot, gnu::always_inline]] inline bool AnalyserProcessor::handOverToWorker(bool roomFull) {
  // The hand-over takes no lock: the ready record belongs to the analysis
  // from the release of readyPending_ until the analysis has read it and
  // cleared the flag, and the audio thread swaps only a taken record. So a
  // parameter change or a draw that holds the analysis lock never delays
  // it, and the worker's lock word stays on the worker's side.
  const int64_t now = ticks_.now();
  // A host that delivers faster than real time gets short records: the
  // worker is busy anyway, and nobody waits for the analysis lock behind a
  // long record.
  const bool runsAhead = hostRunsAhead(now);
  if (readyPending_.load(std::memory_order_acquire)) {
    if (!roomFull) {
      // The worker has not taken the ready record yet: it naps longer than
      // this host's pace needs, so wake it now (one system call; later
      // calls find the trigger still set and make none). The full record
      // keeps growing into its spare room meanwhile.
      worker_->trigger(0, true);
      return false;
    }
    // The worker is far behind and the room is full: the ready record is
    // analysed here rather than overwritten. In real time that never waits
    // for the lock; a host that runs ahead of real time may.
    if (!analysisLock_.tryEnter()) {
      if (!runsAhead) return false;
      analysisLock_.enter();
    }
    if (shuttingDown_.load() || !analyseReady()) readyPending_.store(false, std::memory_order_relaxed);
    analysisLock_.leave();
  }
  swapRecords(runsAhead);
  // The next record's due time before the flag: a worker at work sees it.
  noteHandOver(now);
  readyPending_.store(true, std::memory_order_release);
  // One wake-up per record (records hold at least kMinRecordMs): a system
  // call only when the worker sleeps without expecting the record; none
  // while it naps towards it or is still at work.
  worker_->trigger(0);
  return true;
}

[[gnu::hot]] bool AnalyserProcessor::analyseHere(bool threaded, bool offline, bool roomFull) {
  // Inline, and offline renders: the record is analysed in this call. In
  // real time never wait for the lock: a busy analysis (a worker run still
  // going after a threading switch, a parameter change) keeps the record
  // growing until the next call. An offline render, or a host that runs
  // ahead of real time with the room full, waits.
  if (!analysisLock_.tryEnter()) {
    if (!offline && !(roomFull && hostRunsAhead(ticks_.now()))) return false;
    analysisLock_.enter();
  }
  // A record the worker has not taken yet (threading was just switched
  // off, or this render went offline) is analysed first.
  if (readyPending_.load(std::memory_order_acquire) && (shuttingDown_.load() || !analyseReady()))
    readyPending_.store(false, std::memory_order_relaxed);
  swapRecords(false);
  readyPending_.store(true, std::memory_order_relaxed);
  if (!shuttingDown_.load()) analyseReady();
  analysisLock_.leave();
  // Offline with the worker on: its nap follows the offline pace too.
  if (threaded) noteHandOver(ticks_.now());
  return true;
}

bool AnalyserProcessor::analyseReady() {
  if (!readyPending_.load(std::memory_order_acquire)) return false;
  noteEditorState();
  if (readyRecord_->length > 0) analyseBlock(*readyRecord_);
  // Released only now: the audio thread reuses the record's memory once it
  // sees the flag cleared.
  readyPending_.store(false, std::memory_order_release);
  return true;
}

bool AnalyserProcessor::analyseReadyLocked() {
  Core::ScopedLock lock(analysisLock_);
  return !shuttingDown_.load() && analyseReady();
}

// Woken once per completed record: analyses it and sleeps again. A record
// handed over meanwhile has triggered once more, so nothing waits unseen,
// and without audio the worker never wakes.
void AnalyserProcessor::onThreadWork(uint32_t) {
  while (threadingEnabled_.load() && !shuttingDown_.load()) {
    analyseReadyLocked();
    // Nap until the next record should be complete, and a margin for the
    // host's jitter: its hand-over then costs the audio thread no system
    // call. A record that is late, or the end of the audio, ends the nap
    // without a trigger, and the worker sleeps until the next one wakes it.
    const int64_t due = nextRecordDue_.load(std::memory_order_relaxed);
    const int64_t period = nextRecordPeriod_.load(std::memory_order_relaxed);
    const double periodNs = ticks_.seconds(period) * 1e9;
    const double napNs = ticks_.seconds(due - ticks_.now()) * 1e9 + std::max(double{kNapMarginMinNs}, periodNs / 2);
    if (period <= 0 || !(napNs > 0.0) || napNs > double{kNapMaxNs}) return;
    if (!worker_->nap(static_cast<uint32_t>(napNs / 1000))) return;
  }
}

bool AnalyserProcessor::analysisIdle() {
  if (!analysisLock_.tryEnter()) return false;
  const bool idle = !readyPending_.load(std::memory_order_acquire);
  analysisLock_.leave();
  return idle;
}

void AnalyserProcessor::setThreadingEnabled(bool on) {
  threadingEnabled_.store(on);
  gProductSettings.setString(kThreadingSetting, on ? "TRUE" : "FALSE");
}

void AnalyserProcessor::resetOverCounts() {
  Core::ScopedLock lock(analysisLock_);
  for (float& count : results_.overCounts) count = 0.0f;
}

void AnalyserProcessor::setActivePage(int32_t page) {
  if (page < kPageRuriz || page > kPageSystem) return;
  activePage_.store(page);
  // The next record already has the new page's length.
  noteEditorState();
}

AnalyserProcessor::ScopeFigures AnalyserProcessor::scopeFigures() {
  Core::ScopedLock lock(analysisLock_);
  const CScopeSync& p = scopeDataProvider_;
  return {p.timeMs(),          p.syncEnabled(),     results_.syncOffsetMs, p.displayPhase(),
          results_.sampleRate, p.samplesPerPoint(), p.pointCount(),        scopeDataProvider_.getLayerCount(),
          p.writeIndex()};
}

void AnalyserProcessor::setScopeSync(float offsetMs, float phasePoints) {
  if (std::isfinite(offsetMs)) {
    Core::ScopedLock lock(analysisLock_);
    results_.syncOffsetMs = offsetMs;
  }
  // The analysis lock comes before the provider's.
  if (scopeDataProvider_.tryLock()) {
    scopeDataProvider_.setDisplayPhase(phasePoints);
    scopeDataProvider_.unlock();
  }
}

void AnalyserProcessor::ScopeDisplaySide::clearLayer(int32_t layer) {
  Core::ScopedLock lock(owner_.analysisLock_);
  owner_.scopeDataProvider_.clearLayer(layer);
}

void AnalyserProcessor::resetParametersToDefaults() {
  propertyManager_.suspendNotifications();
  propertyManager_.resetToDefaults();
  propertyManager_.resumeNotifications();
}

// ------------------------------------------------------------------ analysis

void AnalyserProcessor::analyseBlock(BlockRecord& record) {
  const int32_t length = record.length;
  if (length <= 0 || !record.samples[0] || !record.samples[1]) return;
  // Chunks are at most one ms; the analysis buffers hold two records.
  if (channelBuffers_.frameCount < static_cast<uint32_t>(samplesPerMs_)) return;
  analysedFrames_.fetch_add(length, std::memory_order_relaxed);

  if (Framework::IsUsableTempo(record.tempo) && record.tempo != results_.tempo) {
    results_.tempo = record.tempo;
    samplesPerBeat_ = (60.0 / static_cast<double>(results_.tempo)) * static_cast<double>(results_.sampleRate);
    beatsPerSample_ = 1.0 / samplesPerBeat_;
    updateScopeSync();
    if (editorOpen()) editor_->setTempo(results_.tempo);
  }

  const bool playing = record.playing != 0;
  if (playing != wasPlaying_) {
    wasPlaying_ = playing;
    if (playing) {
      double position =
          (60.0 / static_cast<double>(results_.tempo)) * record.ppq * static_cast<double>(results_.sampleRate);
      if (!(position == position)) position = 0.0;
      position = std::clamp(position, -4.0e18, 4.0e18);
      results_.samplePosition = static_cast<int64_t>(position);
    }
  }

  // The record is only read here (the input gain goes into the chunks'
  // copies): the audio thread, writing its next frames there, finds the
  // record's memory still its own.
  const float* left = record.samples[0];
  const float* right = record.samples[1];
  prefetchForRecord(left, right, length);
  int32_t remaining = length;
  // A record longer than a host block (threaded, or grown while the analysis
  // was busy) is cut at the host block grid, as inline records are: the
  // chunks, and so the over counts, do not depend on how records were handed
  // over.
  const int32_t grid = std::max(1, hostBlockLength_);
  int32_t toGrid = grid - std::clamp(record.phase, 0, grid - 1);
  while (remaining > 0) {
    int32_t n = results_.syncMode >= kSyncTransient && results_.syncMode <= kSyncTime ? samplesToSyncBoundary() : -1;
    if (n < 0)
      n = samplesPerMs_;
    else if (n <= 1)
      n = 1;
    else
      n = std::min(n, samplesPerMs_);
    n = std::min({n, remaining, toGrid});
    toGrid -= n;
    if (toGrid <= 0) toGrid = grid;
    analyseChunk(left, right, n);
    left += n;
    right += n;
    remaining -= n;
  }
}

void AnalyserProcessor::prefetchForRecord(const float* left, const float* right, int32_t length) const {
  // A worker that has slept finds these lines out of its caches: fetching
  // them all at once costs less than meeting the misses one after another.
  const int32_t ahead = std::min(length, kPrefetchAnalysisFrames);
  const size_t bytes = sizeof(float) * static_cast<size_t>(ahead);
  Platform::PrefetchRange(left, bytes, false);
  Platform::PrefetchRange(right, bytes, false);
  const int32_t page = activePage_.load(std::memory_order_relaxed);
  for (int32_t c = 0; c < (page == kPageStereofield ? 4 : 2); ++c) rmsMeters_[c].prefetch(ahead);
  if ((page == kPageSpectrum || page == kPageStereofield) && !spectrumFrozen_) spectrum_.prefetch(ahead);
  if (page == kPageStereofield) correlationState_.prefetch(ahead);
}

void AnalyserProcessor::analyseChunk(const float* left, const float* right, int32_t n) {
  float* const* ch = channelBuffers_.channels;
  float peaks[kAnalysisChannels];
  PrepareChannels(left, right, inputGain_, ch, n, peaks);
  left = ch[kChannelLeft];
  right = ch[kChannelRight];
  for (int32_t c = 0; c < kAnalysisChannels; ++c) {
    results_.peakLevels[c] = peaks[c];
    if (peaks[c] > 1.0f) results_.overCounts[c] += 1.0f;
  }

  if (histogramMode_) {
    for (int32_t c = 0; c < kAnalysisChannels; ++c) {
      histograms_[c].addSamples(ch[c], n);
      results_.histogramBins[c] = histograms_[c].bins;
    }
    publishHistogramCounts();
  }

  const int32_t page = activePage_.load(std::memory_order_relaxed);
  const int32_t rmsChannels = page == kPageStereofield ? 4 : 2;
  for (int32_t c = 0; c < rmsChannels; ++c) results_.rmsLevels[c] = rmsMeters_[c].addSamples(ch[c], n);

  if (page == kPageRuriz && !scopeFrozen_) {
    // The clip layer: only the scope reads it.
    float* clip = scopeFeedBuffers_.channels[4];
    for (int32_t i = 0; i < n; ++i) clip[i] = std::max(std::fabs(left[i]), std::fabs(right[i])) > 1.0f ? 1.0f : 0.0f;
    feedScope(n);
    scopeDataProvider_.samplesToSync = samplesToSyncBoundary();
    scopeDataProvider_.process(layerInputPointers_, n);
  }

  // With the editor closed nobody reads the spectra, and the Spectrum page
  // shows only Mid: the rings keep filling, the other transforms rest, and
  // a page or an editor that opens shows a whole window of audio at the
  // next hop.
  if ((page == kPageSpectrum || page == kPageStereofield) && !spectrumFrozen_ && spectrum_.fftSize > 0) {
    const uint32_t shown = !editorOpen()              ? 0u
                           : page == kPageStereofield ? (1u << kChannelMid) | (1u << kChannelSide)
                                                      : 1u << kChannelMid;
    spectrum_.processChunk(ch, n, this, shown);
  }

  if (page == kPageStereofield && n > 1)
    results_.correlation =
        correlationState_.smooth(correlationState_.computeCorrelation(ch[kChannelLeft], ch[kChannelRight], n));

  results_.chunkLeft = ch[kChannelLeft];
  results_.chunkRight = ch[kChannelRight];
  results_.chunkFrames = n;
  if (editorOpen()) editor_->updateMeterViews(n);
  results_.samplePosition += n;
}

void AnalyserProcessor::feedScope(int32_t frames) {
  float* const* feed = scopeFeedBuffers_.channels;
  CopyScopeSources(scopeChannelMode_, channelBuffers_.channels, feed, frames);
  samplesToTransient_ = transientDetector_.scan(feed[0], feed[1], feed[2], frames);
  if (essFlags_ != 0)
    RunEssGate(inputFilters_, essEnvelope_, feed[0], feed[1], essBandBuffer_.channels[0], essBandBuffer_.channels[1],
               feed[3], frames);
}

void AnalyserProcessor::onSpectrumFrame() {
  if (editorOpen()) editor_->updateSpectrumViews();
}

// --------------------------------------------------------- parameter handling

void AnalyserProcessor::parameterChanged(Framework::IPluginParameter* parameter) {
  if (!parameter) return;
  onParameterChanged(parameter, static_cast<double>(parameter->getValue()), 0);
}

Framework::IPluginParameter* AnalyserProcessor::unfreezeOnChange(bool changed) {
  // A restore sets every saved value, the freeze switch included.
  if (!changed || !scopeFrozen_ || restoring_.load()) return nullptr;
  return parameterByIndex_[kParamScopeFreeze];
}

Framework::IPluginParameter* AnalyserProcessor::essSwitch(int32_t index, double v) {
  const bool male = index == kParamEssMale;
  const uint32_t bit = male ? 1u : 2u;
  if (!IsSwitchOn(v)) {
    essFlags_ &= ~bit;
    return nullptr;
  }
  // The other switch goes off with this one on (its parameter follows).
  essFlags_ = (essFlags_ | bit) & ~(male ? 2u : 1u);
  inputFilters_.setHighPassFrequency(male ? 5000.0f : 7000.0f);
  inputFilters_.setLowPassFrequency(male ? 8000.0f : 10000.0f);
  results_.essHighPassHz = inputFilters_.highPassTarget;
  results_.essLowPassHz = inputFilters_.lowPassTarget;
  inputFilters_.jumpToTargets();
  essEnvelope_.clearState();
  essBandBuffer_.clear();
  scopeFeedBuffers_.clear();
  // At most one switch is on. One that is off already keeps its value, so
  // that a restored state keeps what it holds.
  Framework::IPluginParameter* other = parameterByIndex_[male ? kParamEssFemale : kParamEssMale];
  return other && IsSwitchOn(other->getValue()) ? other : nullptr;
}

void AnalyserProcessor::onParameterChanged(Framework::IPluginParameter* parameter, double v, uint8_t flags) {
  if (!parameter) return;
  const int32_t index = ParameterIndex(parameter);
  const int32_t asInt = IntValue(v);
  // A parameter this change turns off, once the analysis lock is left: its
  // listeners (the host, the editor) are never called with the lock held.
  Framework::IPluginParameter* turnOff = nullptr;
  {
    Core::ScopedLock lock(analysisLock_);
    switch (index) {
      case kParamInputGain: inputGain_ = static_cast<float>(v); break;
      case kParamMeteringMode: {
        const int32_t m = ClampToRow(kParamMeteringMode, asInt);
        meteringMode_ = m;
        histogramMode_ = m == kMeteringHistogram;
        for (CSlidingRms& meter : rmsMeters_) meter.doubled = m >= kMeteringK12;
        break;
      }
      case kParamRmsLength:
        rmsLengthMs_ = static_cast<float>(v);
        for (CSlidingRms& meter : rmsMeters_) {
          meter.window = std::max(1.0f, rmsLengthMs_);
          meter.configure();
        }
        break;
      case kParamChannelMode: {
        const int32_t old = scopeChannelMode_;
        scopeChannelMode_ = ClampToRow(kParamChannelMode, asInt);
        turnOff = unfreezeOnChange(old != scopeChannelMode_);
        break;
      }
      case kParamSyncMode: {
        const int32_t old = results_.syncMode;
        results_.syncMode = ClampToRow(kParamSyncMode, asInt);
        updateScopeSync();
        turnOff = unfreezeOnChange(old != results_.syncMode);
        break;
      }
      case kParamSyncBeatTime: {
        const int32_t old = syncBeatIndex_;
        syncBeatIndex_ = ClampToRow(kParamSyncBeatTime, asInt);
        updateScopeSync();
        turnOff = unfreezeOnChange(old != syncBeatIndex_);
        break;
      }
      case kParamSyncPitch: {
        const int32_t old = syncPitchNote_;
        syncPitchNote_ = asInt;
        updateScopeSync();
        turnOff = unfreezeOnChange(old != syncPitchNote_);
        break;
      }
      case kParamSyncFrequency: {
        const float old = syncFrequencyHz_;
        syncFrequencyHz_ = static_cast<float>(v);
        updateScopeSync();
        turnOff = unfreezeOnChange(old != syncFrequencyHz_);
        break;
      }
      case kParamVisibleTimeMs: {
        const float old = visibleTimeMs_;
        visibleTimeMs_ = static_cast<float>(v);
        updateScopeSync();
        turnOff = unfreezeOnChange(old != visibleTimeMs_);
        break;
      }
      case kParamVisibleTimeMultiplier: {
        const int32_t old = syncMultiplier_;
        syncMultiplier_ = asInt;
        updateScopeSync();
        turnOff = unfreezeOnChange(old != syncMultiplier_);
        break;
      }
      case kParamScopeFreeze: scopeFrozen_ = IsSwitchOn(v); break;
      case kParamEssMale:
      case kParamEssFemale: turnOff = essSwitch(index, v); break;
      case kParamFftSize:
        fftSizeIndex_ = ClampToRow(kParamFftSize, asInt);
        setupFFT();
        break;
      case kParamUpdateSpeed:
        updateSpeed_ = static_cast<float>(v);
        setupFFT();
        break;
      case kParamSpectrumFreeze: spectrumFrozen_ = IsSwitchOn(v); break;
      case kParamProjectorFrequency:
        projectorPlain_ = v;
        projectorFrequency_ = MarkerHz(v, results_.sampleRate);
        break;
      default: break;  // display options of the editor
    }
  }
  if (turnOff) turnOff->setNormalized(0.0, 0);
  if (editorOpen() && !(flags & Framework::kParameterChangeNoEditor)) editor_->showParameter(parameter);
}

void AnalyserProcessor::updateScopeSync() {
  Core::ScopedLock lock(analysisLock_);
  bool restart = true;
  double period = 5000.0;
  switch (results_.syncMode) {
    case kSyncFree:
      restart = false;
      period = visibleTimeMs_;
      break;
    case kSyncTransient:
    case kSyncTime: period = visibleTimeMs_; break;
    case kSyncBeatTime:
      period = NoteValueToMs(StandardNoteValueList(), syncBeatIndex_, results_.tempo) * syncMultiplier_;
      break;
    case kSyncPitch: {
      const float hz = 13.75f * std::pow(2.0f, static_cast<float>(syncPitchNote_ - 9) / 12.0f);
      period = 1000.0 / static_cast<double>(hz) * syncMultiplier_;
      break;
    }
    case kSyncFrequency: period = 1000.0 / static_cast<double>(syncFrequencyHz_) * syncMultiplier_; break;
    default: break;
  }
  // At least 1 ms; an infinite or undefined period (a frequency of 0) shows
  // the longest visible time instead.
  if (!(period == period) || period > 1.0e7) period = 1.0e7;
  period = std::max(1.0, period);
  scopeDataProvider_.setTimeMs(static_cast<float>(period));
  results_.syncPeriodMs = period;
  if (restart != scopeDataProvider_.syncEnabled()) scopeDataProvider_.setSyncEnabled(restart);
  if (editorOpen()) editor_->setSyncPeriod(static_cast<float>(period));
}

int32_t SamplesToSyncBoundary(int32_t syncMode, int32_t samplesToTransient, double periodMs, double sampleRate,
                              int64_t samplePosition, float offsetMs) {
  switch (syncMode) {
    case kSyncTransient: return samplesToTransient;
    case kSyncBeatTime:
    case kSyncPitch:
    case kSyncFrequency:
    case kSyncTime: {
      const double period = periodMs * sampleRate * 0.001;
      double x = std::trunc(static_cast<double>(samplePosition) + sampleRate * 0.001 * static_cast<double>(offsetMs));
      if (!(x > 0.0)) x = 0.0;
      const double distance = period - std::fmod(x, period);
      if (!(distance == distance)) return -1;
      return static_cast<int32_t>(std::min(distance, 2147483647.0));
    }
    default: return -1;
  }
}

int32_t AnalyserProcessor::samplesToSyncBoundary() {
  return SamplesToSyncBoundary(results_.syncMode, samplesToTransient_, results_.syncPeriodMs,
                               static_cast<double>(results_.sampleRate), results_.samplePosition,
                               results_.syncOffsetMs);
}

void AnalyserProcessor::setupFFT() {
  Core::ScopedLock lock(analysisLock_);
  const int32_t size =
      CSpectrumFrames::SizeForRate(kFftBaseSizes[ClampToRow(kParamFftSize, fftSizeIndex_)], results_.sampleRate);
  spectrum_.setup(size, updateSpeed_);
  for (int32_t c = 0; c < kAnalysisChannels; ++c) results_.spectrumMagnitudes[c] = spectrum_.magnitudes(c);
  results_.fftSize = spectrum_.fftSize;
  results_.fftHop = spectrum_.fftHop;
}

void AnalyserProcessor::publishHistogramCounts() {
  for (int32_t c = 0; c < kAnalysisChannels; ++c) results_.histogramMaximumCounts[c] = histograms_[c].maximumCount;
}

AnalysisResults AnalyserProcessor::snapshotResults() {
  Core::ScopedLock lock(analysisLock_);
  return results_;
}

void AnalyserProcessor::setPresetName(const char* name) {
  std::snprintf(currentPresetName_, sizeof currentPresetName_, "%s", name ? name : "");
}

// ------------------------------------------------------------------- state

int32_t AnalyserProcessor::getState(void** data) {
  if (!data) return 0;
  Core::ScopedLock lock(stateLock_);
  stateStore_.clear();
  void* chunk = nullptr;
  const int chunkLength = propertyManager_.getChunk(&chunk);
  stateStore_.put("PP_DATA", chunk, chunkLength > 0 ? static_cast<uint32_t>(chunkLength) : 0u);
  float marker = 0.0f;
  {
    Core::ScopedLock analysis(analysisLock_);
    marker = projectorFrequency_;
  }
  const int32_t page = activePage_.load();
  stateStore_.putInGroup(stateStore_.group(), "PROJECTOR_FREQUENCY", &marker, 4);
  stateStore_.putInGroup(stateStore_.group(), "EDITOR_ACTIVE_PAGE", &page, 4);
  void* blob = nullptr;
  uint32_t length = 0;
  stateStore_.serialize(&blob, &length);
  *data = blob;
  return blob ? static_cast<int32_t>(std::min<uint32_t>(length, INT32_MAX)) : 0;
}

int32_t AnalyserProcessor::copyState(std::vector<uint8_t>& into) {
  into.clear();
  // The blob belongs to the state store until the next state call: copy it
  // before any other thread's call can rebuild it.
  Core::ScopedLock lock(stateLock_);
  void* data = nullptr;
  const int32_t size = getState(&data);
  if (size <= 0 || data == nullptr) return 0;
  into.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  return size;
}

void AnalyserProcessor::setState(const void* data, int32_t size) {
  Core::ScopedLock lock(stateLock_);
  stateStore_.parse(data, data && size > 0 ? static_cast<uint32_t>(size) : 0u);

  propertyManager_.suspendNotifications();
  propertyManager_.resetToDefaults();
  if (stateStore_.has("PP_DATA")) {
    const void* chunk = nullptr;
    uint32_t chunkSize = 0;
    stateStore_.get("PP_DATA", chunk, chunkSize);
    if (chunk && chunkSize > 0 && chunkSize <= INT32_MAX)
      propertyManager_.setChunk(chunk, static_cast<int>(chunkSize), nullptr);
  }
  restoring_.store(true);
  propertyManager_.resumeNotifications();
  restoring_.store(false);

  float f = 0.0f;
  if (Core::DataStoreEntry* entry = stateStore_.findInGroup(stateStore_.group(), "PROJECTOR_FREQUENCY", 4))
    std::memcpy(&f, entry->data, 4);
  const float rate = currentSampleRate();
  if (!(f == f) || static_cast<double>(f) > static_cast<double>(rate) * 0.5) f = 0.0f;
  if (Framework::IPluginParameter* marker = propertyManager_.findParameterById(kParamProjectorFrequency)) {
    // The chunk has given the marker its exact value. The Hz entry decides
    // only when it names another frequency than that value does at this
    // rate (a state saved at another rate, or one without the chunk); it is
    // then turned into the plain value in double precision and set as such,
    // not through the single-precision curve and back.
    if (f != MarkerHz(marker->getValue(), rate)) {
      const double half = static_cast<double>(rate) * 0.5;
      const double clamped = f <= 20.0f ? 20.0 : std::min(static_cast<double>(f), half);
      const double plain = half - 20.0 > 0.0 ? (clamped - 20.0) / (half - 20.0) : 0.0;
      marker->setPlain(static_cast<float>(plain));
    }
  }

  if (Core::DataStoreEntry* entry = stateStore_.findInGroup(stateStore_.group(), "EDITOR_ACTIVE_PAGE", 4)) {
    int32_t page = 0;
    std::memcpy(&page, entry->data, 4);
    setActivePage(page);  // a page outside 0..3 is ignored
  }
  if (editor_) editor_->requestPage(activePage_.load());
}
