#pragma once
// Scope data provider: the analysis folds the samples of up to ten layers
// into (minimum, maximum) pairs, one per display point, and the display
// copies the rings out.
//
// Thread contract:
// - Analysis side (process, pushPoint, clearLayer, resetCounters,
//   setSyncEnabled, setTimeMs, setSampleRate, samplesToSync): one thread at
//   a time, serialised by the owner's analysis lock. It never waits for the
//   provider lock: finished points and restarts are queued and written into
//   the rings under a try-lock once per processed chunk (a display that
//   holds the lock just delays them to the next chunk).
// - Display side (tryLock, getLayerData, unlock, setPointCount,
//   getLayerCount, the display phase): the GUI thread. getLayerData and the
//   display-phase writes are made with the lock held.
// setLayerCount is called by the owner while it builds the provider.

#include "core/CriticalSectionLock.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Analysis {

struct ScopeLayerInput {
  uint32_t kind = 0;         // 1 one channel, 2 two channels, else (0, 0)
  uint32_t channelMode = 0;  // kind 2: 1 first, 2 second, else both
  float* first = nullptr;
  float* second = nullptr;
};

class IScopeDataProvider {
 public:
  virtual int32_t getLayerCount() = 0;
  virtual bool tryLock() = 0;
  virtual void unlock() = 0;
  virtual void clearLayer(int32_t layer) = 0;
  virtual void setPointCount(int32_t points) = 0;
  // Copies count (minimum, maximum) pairs, 2 * count floats, into out.
  virtual bool getLayerData(int32_t layer, float* out, int32_t count) = 0;
  virtual ~IScopeDataProvider() = default;
};

class CMultiLayerScopeDataProvider : public IScopeDataProvider {
 public:
  static constexpr int32_t kMaxLayers = 10;
  static constexpr int32_t kMaxPoints = 1 << 16;
  static constexpr int32_t kQueueCapacity = 1024;

  CMultiLayerScopeDataProvider();
  ~CMultiLayerScopeDataProvider() override;
  CMultiLayerScopeDataProvider(const CMultiLayerScopeDataProvider&) = delete;
  CMultiLayerScopeDataProvider& operator=(const CMultiLayerScopeDataProvider&) = delete;

  int32_t getLayerCount() override;
  bool tryLock() override;
  void unlock() override;
  void clearLayer(int32_t layer) override;
  void setPointCount(int32_t points) override;
  bool getLayerData(int32_t layer, float* out, int32_t count) override;

  virtual void resetCounters();
  virtual void setTimeMs(float ms);
  virtual void setSampleRate(float hz);
  virtual void setLayerCount(int32_t layers);
  virtual void process(ScopeLayerInput* const* inputs, int32_t frames);
  virtual void pushPoint();
  virtual void updateSamplesPerPoint();

  float timeMs() const { return time_.load(std::memory_order_relaxed); }
  float sampleRate() const { return sampleRate_.load(std::memory_order_relaxed); }
  double samplesPerPoint() const { return samplesPerPoint_.load(std::memory_order_relaxed); }
  int32_t pointCount() const { return pointCount_.load(std::memory_order_relaxed); }
  // Analysis side: the ring position of the next point.
  int32_t writeIndex() const { return writeIndex_; }
  int64_t pointCounter() const { return pointCounter_; }
  // Queued ring writes that could not be made yet, and those dropped
  // because the queue was full.
  int32_t queuedOperations() const { return queueCount_; }
  int64_t droppedOperations() const { return dropped_; }

 protected:
  struct Layer {
    std::unique_ptr<float[]> ring;  // (pointCount + 1) pairs
    float pendingMin = 0.0f;
    float pendingMax = 0.0f;
  };
  enum OpKind : int32_t { kOpPush, kOpClearAll, kOpClearLayer, kOpSetIndex };
  struct Op {
    int32_t kind;
    int32_t index;       // ring index (push) or layer (clear layer)
    int32_t indexAfter;  // committed write index after the op, or -1
    int32_t layers;      // pairs filled in (push)
    float pairs[2 * kMaxLayers];
  };

  // Folds frames [offset, offset + count) of every layer into its pending pair.
  void fold(ScopeLayerInput* const* inputs, int32_t offset, int32_t count);
  void queuePush(int32_t index, int32_t indexAfter);
  void queue(const Op& op);
  Op* nextSlot();  // the next free queue entry, or null when it is full
  // Writes the queued operations when the lock can be had at once.
  void flushQueue();
  void applyLocked(const Op& op);
  void zeroPending();
  // Analysis side: after the display changed the point count, a write
  // index outside the new ring starts again at 0. Returns the point count.
  int32_t checkWriteIndex();
  void reallocate(int32_t layers, int32_t points);
  // Display side: reads ring pairs from start on, wrapping, under the lock.
  void copyPairs(int32_t layer, int32_t start, float* out, int32_t count);

  Core::CriticalSectionLock lock_;
  std::atomic<float> time_{200.0f};
  std::atomic<float> sampleRate_{44100.0f};
  std::atomic<double> samplesPerPoint_{44.1};
  std::atomic<int32_t> pointCount_{200};
  std::atomic<int32_t> layerCount_{0};

  // Analysis side.
  int64_t pointCounter_ = 0;
  int32_t writeIndex_ = 0;
  int32_t indexPoints_ = 200;  // point count the write index was last checked against
  bool inProcess_ = false;
  Op queue_[kQueueCapacity];
  int32_t queueCount_ = 0;
  int64_t dropped_ = 0;
  bool lostSinceFlush_ = false;

  // Under the lock.
  Layer layers_[kMaxLayers];
  int32_t ringPoints_ = 0;      // points the rings were allocated for
  int32_t committedIndex_ = 0;  // write index of what the rings hold
};

}  // namespace Analysis

// Layer feed of the analyser's scope. Feed channels: 0 and 1 the two
// sources, 2 transient markers, 3 the 'Ess' gate, 4 clip flags.
constexpr int32_t kScopeLayerCount = 6;
constexpr int32_t kScopeFeedChannels = 5;

// Points the six layer records at the feed channels: layer 0 the envelope
// of both sources (kind 2, both channels), layers 1..5 one feed channel each
// (sources, markers, 'Ess' gate, clip flags). Run again whenever the feed
// buffers are reallocated.
void WriteScopeLayerInputs(Analysis::ScopeLayerInput* inputs, float* const* feed);

// Copies the chunk's scope sources into feed channels 0 and 1, chosen by
// the channel mode among the analysis channels (Left, Right, Mid, Side,
// Max): 0 Left & Right, 1 Left twice, 2 Right twice, 3 Mid twice, 4 Max
// twice; other modes count as 0.
void CopyScopeSources(int32_t channelMode, const float* const* channels, float* const* feed, int32_t frames);

// The processor's provider: restarts its picture at every sync point so that
// a periodic signal stands still.
class CScopeSync : public Analysis::CMultiLayerScopeDataProvider {
 public:
  CScopeSync();
  ~CScopeSync() override;

  bool getLayerData(int32_t layer, float* out, int32_t count) override;
  void process(Analysis::ScopeLayerInput* const* inputs, int32_t frames) override;
  void pushPoint() override;
  void updateSamplesPerPoint() override;

  void setSyncEnabled(bool on);
  bool syncEnabled() const { return syncEnabled_.load(std::memory_order_relaxed); }

  // Display side, with the lock held: the picture's shift in points.
  void setDisplayPhase(float points) { displayPhase_.store(points, std::memory_order_relaxed); }
  float displayPhase() const { return displayPhase_.load(std::memory_order_relaxed); }
  float latchedPhase() const { return latchedPhase_.load(std::memory_order_relaxed); }

  // Frames from the start of the next process call to the next sync
  // point; negative = none pending. Written by the analysis before each call.
  int32_t samplesToSync = -1;
  uint64_t totalSamples = 0;
  uint64_t currentPoint = 0;

 private:
  void restart();

  std::atomic<bool> syncEnabled_{false};
  std::atomic<float> displayPhase_{0.0f};
  std::atomic<float> latchedPhase_{0.0f};
};
