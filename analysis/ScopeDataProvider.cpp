/*
 * Reduces several layers of audio to one minimum/maximum pair per display point and keeps the
 * pairs in rings for a reader. process() cuts its frames into pieces, fold() gathers their
 * extremes, and pushPoint() queues a finished point. flushQueue() carries the queue into the rings
 * only when it gets the lock at once, so processing does not wait for a reader. CScopeSync adds
 * several points per frame, restarts at a sync point and a display phase. The functions at the end
 * choose the channels and lay them out as layers.
 */
#include "analysis/ScopeDataProvider.h"

#include "core/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Analysis {

namespace detail {

// Samples per point from a product that may be 0, negative or not finite.
double ValidOr(double spp, double fallback) { return spp > 0.0 && std::isfinite(spp) ? spp : fallback; }

// Frames of the next piece: trunc(rest), at least 1, at most limit.
int64_t PieceLength(double rest, int64_t limit) {
  // Written as a negated comparison so that NaN and infinity take the limit here and never reach
  // the integer cast. A rest below 1 still gives one frame, which keeps the callers' loops moving.
  if (!(rest < static_cast<double>(limit))) return limit;  // also NaN
  const int64_t k = static_cast<int64_t>(rest);
  return k < 1 ? 1 : k;
}

// Minimum and maximum of a piece; short pieces (several points per frame)
// are folded inline, longer ones by the vector operations.
void Extremes(const float* x, int32_t count, float* lo, float* hi) {
  if (count <= 4) {
    float a = x[0], b = x[0];
    for (int32_t i = 1; i < count; ++i) {
      a = std::min(a, x[i]);
      b = std::max(b, x[i]);
    }
    *lo = a;
    *hi = b;
    return;
  }
  Core::VecMinMax(x, count, lo, hi);
}

}  // namespace detail

CMultiLayerScopeDataProvider::CMultiLayerScopeDataProvider() { lock_.init(Core::LockRank::kScopeProvider); }

CMultiLayerScopeDataProvider::~CMultiLayerScopeDataProvider() { lock_.destroy(); }

int32_t CMultiLayerScopeDataProvider::getLayerCount() { return layerCount_.load(std::memory_order_relaxed); }

// getLayerData() takes no lock itself, so a reader holds this one from before that call until
// unlock(). Meanwhile flushQueue() fails its try and the operations stay queued, so long holds
// fill the queue.
bool CMultiLayerScopeDataProvider::tryLock() { return lock_.tryEnter(); }

void CMultiLayerScopeDataProvider::unlock() { lock_.leave(); }

void CMultiLayerScopeDataProvider::reallocate(int32_t layers, int32_t points) {
  // New rings are made before the lock is taken, so a reader that holds it
  // never waits for the allocation; the old ones are freed after.
  std::unique_ptr<float[]> rings[kMaxLayers];
  const size_t floats = 2 * (static_cast<size_t>(points) + 1);
  for (int32_t l = 0; l < layers; ++l) rings[l].reset(new float[floats]());
  lock_.enter();
  // Every slot is swapped, so layers from the new count upwards end with a null ring, which
  // applyLocked() and copyPairs() test for. The new rings are zeroed: any change of points or
  // layers empties the picture.
  for (int32_t l = 0; l < kMaxLayers; ++l) layers_[l].ring.swap(rings[l]);
  ringPoints_ = points;
  // Keeps the reader's start inside the new ring, since copyPairs() uses it without a check of its
  // own.
  if (committedIndex_ >= points) committedIndex_ = 0;
  pointCount_.store(points, std::memory_order_relaxed);
  layerCount_.store(layers, std::memory_order_relaxed);
  lock_.leave();
}

void CMultiLayerScopeDataProvider::setPointCount(int32_t points) {
  // At least one point, because updateSamplesPerPoint() divides by the count. It runs after
  // reallocate(), which stores the new count it reads.
  points = std::clamp(points, 1, kMaxPoints);
  reallocate(layerCount_.load(std::memory_order_relaxed), points);
  updateSamplesPerPoint();
}

void CMultiLayerScopeDataProvider::setLayerCount(int32_t layers) {
  layers = std::clamp(layers, 0, kMaxLayers);
  reallocate(layers, pointCount_.load(std::memory_order_relaxed));
}

void CMultiLayerScopeDataProvider::setTimeMs(float ms) {
  time_.store(ms, std::memory_order_relaxed);
  updateSamplesPerPoint();
}

void CMultiLayerScopeDataProvider::setSampleRate(float hz) {
  sampleRate_.store(hz, std::memory_order_relaxed);
  updateSamplesPerPoint();
}

void CMultiLayerScopeDataProvider::updateSamplesPerPoint() {
  const float q = time_.load() * sampleRate_.load() * 0.001f / static_cast<float>(pointCount_.load());
  // 100 ms at 44100 Hz over 500 points gives 8.82 frames per point. This variant never goes below
  // one frame per point, and a product that is not finite also ends up as 1.
  samplesPerPoint_.store(Analysis::detail::ValidOr(std::max(1.0f, q), 1.0), std::memory_order_relaxed);
}

void CMultiLayerScopeDataProvider::zeroPending() {
  for (Layer& l : layers_) l.pendingMin = l.pendingMax = 0.0f;
}

void CMultiLayerScopeDataProvider::clearLayer(int32_t layer) {
  if (layer < 0 || layer >= kMaxLayers) return;
  layers_[layer].pendingMin = layers_[layer].pendingMax = 0.0f;
  Op op{};
  op.kind = kOpClearLayer;
  op.index = layer;
  // -1 leaves the reader's start index as it is; only the samples of the layer are cleared.
  op.indexAfter = -1;
  queue(op);
  // Inside process() the queue is flushed once at the end; outside it nothing else would flush
  // soon, so it is tried here.
  if (!inProcess_) flushQueue();
}

void CMultiLayerScopeDataProvider::resetCounters() {
  pointCounter_ = 0;
  writeIndex_ = 0;
  Op op{};
  op.kind = kOpSetIndex;
  op.indexAfter = 0;
  queue(op);
  if (!inProcess_) flushQueue();
}

void CMultiLayerScopeDataProvider::queuePush(int32_t index, int32_t indexAfter) {
  Op* op = nextSlot();
  // The pending extremes are copied into the slot now, because the next fold() overwrites them
  // while the operation may still wait for the lock.
  if (op == nullptr) return;
  op->kind = kOpPush;
  op->index = index;
  op->indexAfter = indexAfter;
  const int32_t layers = layerCount_.load(std::memory_order_relaxed);
  op->layers = layers;
  for (int32_t l = 0; l < layers; ++l) {
    op->pairs[2 * l] = layers_[l].pendingMin;
    op->pairs[2 * l + 1] = layers_[l].pendingMax;
  }
}

void CMultiLayerScopeDataProvider::queue(const Op& op) {
  if (Op* slot = nextSlot()) *slot = op;
}

CMultiLayerScopeDataProvider::Op* CMultiLayerScopeDataProvider::nextSlot() {
  if (queueCount_ >= kQueueCapacity) flushQueue();
  if (queueCount_ >= kQueueCapacity) {
    // The display has held the lock for longer than a full queue of
    // points: this operation is lost, the ring keeps its older content.
    ++dropped_;
    lostSinceFlush_ = true;
    return nullptr;
  }
  return &queue_[queueCount_++];
}

void CMultiLayerScopeDataProvider::flushQueue() {
  // With the lock taken by a reader the queue is kept whole and tried again at the next flush, so
  // operations still reach the rings in the order they were queued.
  if (queueCount_ == 0 || !lock_.tryEnter()) return;
  for (int32_t i = 0; i < queueCount_; ++i) applyLocked(queue_[i]);
  // A lost operation may have carried the newest start index, so it is taken from the writer
  // instead. The writer's index can equal the point count in a full synchronised picture, hence
  // the fallback to 0.
  if (lostSinceFlush_) committedIndex_ = writeIndex_ < ringPoints_ ? writeIndex_ : 0;
  lostSinceFlush_ = false;
  lock_.leave();
  queueCount_ = 0;
}

void CMultiLayerScopeDataProvider::applyLocked(const Op& op) {
  const int32_t layers = layerCount_.load(std::memory_order_relaxed);
  const size_t floats = 2 * (static_cast<size_t>(ringPoints_) + 1);
  switch (op.kind) {
    case kOpPush:
      // The operation may have been queued before a resize, so its index is checked against the
      // ring as it is now. Likewise only layers present both then and now are written, as the
      // others have no recorded pair or no ring.
      if (op.index >= 0 && op.index < ringPoints_) {
        const int32_t filled = std::min(layers, op.layers);
        for (int32_t l = 0; l < filled; ++l) {
          float* ring = layers_[l].ring.get();
          if (ring == nullptr) continue;
          ring[2 * op.index] = op.pairs[2 * l];
          ring[2 * op.index + 1] = op.pairs[2 * l + 1];
        }
      }
      break;
    case kOpClearAll:
      for (int32_t l = 0; l < kMaxLayers; ++l) {
        if (layers_[l].ring) std::memset(layers_[l].ring.get(), 0, floats * sizeof(float));
      }
      break;
    case kOpClearLayer:
      if (op.index >= 0 && op.index < kMaxLayers && layers_[op.index].ring) {
        std::memset(layers_[op.index].ring.get(), 0, floats * sizeof(float));
      }
      break;
    default: break;
  }
  // An index at or past the end becomes 0: the last point of a full synchronised picture carries
  // the point count itself, and reading then starts at the first point.
  if (op.indexAfter >= 0) committedIndex_ = op.indexAfter < ringPoints_ ? op.indexAfter : 0;
}

void CMultiLayerScopeDataProvider::fold(ScopeLayerInput* const* inputs, int32_t offset, int32_t count) {
  const int32_t layers = layerCount_.load(std::memory_order_relaxed);
  // The first piece of a point replaces the pending pair; later ones widen it. Merging from the
  // start would carry the extremes of the previous point along.
  const bool replace = pointCounter_ == 0;
  for (int32_t l = 0; l < layers; ++l) {
    const ScopeLayerInput* in = inputs != nullptr ? inputs[l] : nullptr;
    float lo = 0.0f, hi = 0.0f;
    if (in != nullptr && count > 0) {
      // Kind 1 reads the first signal only. Kind 2 reads the first alone in mode 1, the second
      // alone in mode 2 and otherwise both, merged into one pair. A layer without a usable input
      // contributes 0.
      const bool useFirst = in->kind == 1 || (in->kind == 2 && in->channelMode != 2);
      const bool useSecond = in->kind == 2 && in->channelMode != 1;
      bool any = false;
      if (useFirst && in->first != nullptr) {
        detail::Extremes(in->first + offset, count, &lo, &hi);
        any = true;
      }
      if (useSecond && in->second != nullptr) {
        float lo2, hi2;
        detail::Extremes(in->second + offset, count, &lo2, &hi2);
        lo = any ? std::min(lo, lo2) : lo2;
        hi = any ? std::max(hi, hi2) : hi2;
      }
    }
    Layer& layer = layers_[l];
    if (replace) {
      layer.pendingMin = lo;
      layer.pendingMax = hi;
    } else {
      layer.pendingMin = std::min(layer.pendingMin, lo);
      layer.pendingMax = std::max(layer.pendingMax, hi);
    }
  }
}

void CMultiLayerScopeDataProvider::process(ScopeLayerInput* const* inputs, int32_t frames) {
  inProcess_ = true;
  const double spp = samplesPerPoint_.load(std::memory_order_relaxed);
  int32_t offset = 0;
  int32_t n = frames;
  while (n > 0) {
    // With 2.5 frames per point the pieces are 2 and then 1 frames, and the point closes at 3
    // because the counter restarts at 0. A point left open at the end of the call goes on in the
    // next one.
    const int32_t k = static_cast<int32_t>(Analysis::detail::PieceLength(spp - static_cast<double>(pointCounter_), n));
    fold(inputs, offset, k);
    if (static_cast<double>(pointCounter_ + k) >= spp) {
      pointCounter_ = 0;
      pushPoint();
    } else {
      pointCounter_ += k;
    }
    offset += k;
    n -= k;
  }
  inProcess_ = false;
  flushQueue();
}

int32_t CMultiLayerScopeDataProvider::checkWriteIndex() {
  const int32_t points = pointCount_.load(std::memory_order_relaxed);
  // The index is brought back only when the point count has changed. CScopeSync parks it at the
  // count to mark a full picture, and a test at every call would undo that.
  if (points != indexPoints_) {
    if (writeIndex_ >= points) writeIndex_ = 0;
    indexPoints_ = points;
  }
  return points;
}

void CMultiLayerScopeDataProvider::pushPoint() {
  const int32_t points = checkWriteIndex();
  if (writeIndex_ >= points) writeIndex_ = 0;
  const int32_t index = writeIndex_;
  writeIndex_ = index + 1 >= points ? 0 : index + 1;
  // The slot after the newest point holds the oldest one, so it becomes the reader's start: with 4
  // points, writing index 3 makes reading begin at 0.
  queuePush(index, writeIndex_);
  if (!inProcess_) flushQueue();
}

void CMultiLayerScopeDataProvider::copyPairs(int32_t layer, int32_t start, float* out, int32_t count) {
  const float* ring = layer >= 0 && layer < kMaxLayers ? layers_[layer].ring.get() : nullptr;
  if (ring == nullptr || ringPoints_ <= 0) {
    std::memset(out, 0, 2 * static_cast<size_t>(count) * sizeof(float));
    return;
  }
  // start must lie within the ring; only the steps after it wrap.
  int32_t s = start;
  for (int32_t i = 0; i < count; ++i) {
    out[2 * i] = ring[2 * s];
    out[2 * i + 1] = ring[2 * s + 1];
    if (++s >= ringPoints_) s = 0;
  }
}

bool CMultiLayerScopeDataProvider::getLayerData(int32_t layer, float* out, int32_t count) {
  if (out == nullptr || count <= 0) return true;
  // At most one whole ring is copied, and entries of out beyond that are left untouched.
  count = std::min(count, ringPoints_);
  copyPairs(layer, committedIndex_, out, count);
  return true;
}

}  // namespace Analysis

// ----------------------------------------------------------- sync variant

CScopeSync::CScopeSync() { updateSamplesPerPoint(); }

CScopeSync::~CScopeSync() = default;

void CScopeSync::updateSamplesPerPoint() {
  const float points = static_cast<float>(pointCount_.load());
  const float product = time_.load() * sampleRate_.load();
  const float q = static_cast<float>(static_cast<double>(product) * 0.001) / points;
  // Below one frame per point every frame yields several points; more than
  // a whole picture per frame shows nothing more and would only cost time.
  const double floor = 1.0 / static_cast<double>(points);
  samplesPerPoint_.store(std::max(Analysis::detail::ValidOr(q, 1.0), floor), std::memory_order_relaxed);
}

void CScopeSync::setSyncEnabled(bool on) {
  resetCounters();
  syncEnabled_.store(on, std::memory_order_relaxed);
  zeroPending();
  // The index 0 queued by resetCounters() is applied before this clear, whose -1 leaves it alone,
  // so either mode starts from an empty picture at point 0.
  Op op{};
  op.kind = kOpClearAll;
  op.indexAfter = -1;
  queue(op);
  if (!inProcess_) flushQueue();
}

void CScopeSync::restart() {
  // Without a display phase the old picture stays and is overwritten point by point from the left.
  // With one it is cleared first. The operation is only queued here, since process() flushes at
  // its end.
  const bool clear = displayPhase_.load(std::memory_order_relaxed) > 0.0f;
  writeIndex_ = 0;
  displayPhase_.store(0.0f, std::memory_order_relaxed);
  latchedPhase_.store(0.0f, std::memory_order_relaxed);
  pointCounter_ = 0;
  totalSamples = 0;
  Op op{};
  op.indexAfter = 0;
  if (clear) {
    zeroPending();
    op.kind = kOpClearAll;
  } else {
    op.kind = kOpSetIndex;
  }
  queue(op);
}

void CScopeSync::process(Analysis::ScopeLayerInput* const* inputs, int32_t frames) {
  if (frames <= 0) return;
  inProcess_ = true;
  const double spp = samplesPerPoint_.load(std::memory_order_relaxed);
  double scale = 1.0;
  int64_t n = frames;
  // Below one frame per point the loop counts points instead of frames: at 0.25, 64 frames become
  // 256 steps, and step 5 reads frame 1. The sync distance is converted to the same steps.
  if (spp < 1.0) {
    scale = spp;
    n = static_cast<int64_t>(static_cast<double>(frames) / scale);
  }
  int64_t toSync = -1;
  if (samplesToSync >= 0) {
    const double t = static_cast<double>(samplesToSync) / scale;
    toSync = static_cast<int64_t>(t);  // at most 2^31 * kMaxPoints
  }
  int64_t v = 0;
  while (n > 0) {
    int64_t k = Analysis::detail::PieceLength(spp - static_cast<double>(pointCounter_), n);
    // The piece is cut at the sync point so that the restart falls exactly there; a distance of 0
    // gives an empty piece and restarts without folding.
    if (toSync >= 0 && toSync < k) k = toSync;
    if (k > 0) {
      const int32_t offset = std::min(static_cast<int32_t>(static_cast<double>(v) * scale), frames - 1);
      const int32_t count = static_cast<int32_t>(std::min<int64_t>(k, frames - offset));
      fold(inputs, offset, count);
    }
    if (toSync >= 0) {
      toSync -= k;
      if (toSync == 0) {
        if (syncEnabled()) restart();
        toSync = -1;
      }
    }
    totalSamples += static_cast<uint64_t>(k);
    // Points close where the whole part of total / spp changes, which carries fractions over:
    // counted from 0 at 2.5 frames per point, they close after 3, 5, 8 and 10 frames.
    const uint64_t p = static_cast<uint64_t>(static_cast<double>(totalSamples) / spp);
    if (p == currentPoint) {
      pointCounter_ += k;
    } else {
      currentPoint = p;
      pointCounter_ = 0;
      pushPoint();
    }
    v += k;
    n -= k;
  }
  // Frames still missing to a sync point that lies beyond this call.
  if (toSync < 0) {
    samplesToSync = -1;
  } else {
    // Back from steps to frames: a sync 100 frames ahead at a scale of 0.25 is 400 steps, a call
    // of 64 frames uses 256, and 144 * 0.25 leaves 36.
    const double left = static_cast<double>(toSync) * scale;
    samplesToSync = left >= static_cast<double>(std::numeric_limits<int32_t>::max())
                        ? std::numeric_limits<int32_t>::max()
                        : static_cast<int32_t>(left);
  }
  inProcess_ = false;
  flushQueue();
}

void CScopeSync::pushPoint() {
  const int32_t points = checkWriteIndex();
  const int32_t index = writeIndex_;
  const int32_t next = index + 1;
  if (next < points || (syncEnabled() && latchedPhase_.load(std::memory_order_relaxed) == 0.0f)) {
    // A synchronised picture that is full stops at its end (the index
    // stays at the point count) and waits for the next restart.
    writeIndex_ = std::min(next, points);
  } else {
    writeIndex_ = 0;
    totalSamples = 0;
  }
  if (index < points) {
    // The index after the write is queued with the point. Once a synchronised picture is full,
    // later points fall into the other branch, which stores no pair and queues an index only if
    // writing has wrapped to 0.
    queuePush(index, writeIndex_);
  } else {
    Op op{};
    op.kind = kOpSetIndex;
    op.indexAfter = writeIndex_ < points ? writeIndex_ : -1;
    if (op.indexAfter >= 0) queue(op);
  }
  if (!inProcess_) flushQueue();
}

bool CScopeSync::getLayerData(int32_t layer, float* out, int32_t count) {
  if (out == nullptr || count <= 0) return true;
  const int32_t points = ringPoints_;
  count = std::min(count, points);
  if (points <= 0) return true;
  const float phase = displayPhase_.load(std::memory_order_relaxed);
  // pushPoint() reads this latched value: a full synchronised picture waits for its restart only
  // while the last read used phase 0; otherwise writing wraps round.
  latchedPhase_.store(phase, std::memory_order_relaxed);
  // A synchronised picture begins at point 0, a free-running one at its oldest point. The phase
  // shifts this in whole points and wraps both ways: with 500 points, 480 + 30 reads from 10, and
  // 5 - 10 reads from 495.
  const int32_t start = syncEnabled() ? 0 : committedIndex_;
  double s = std::trunc(static_cast<double>(start) + static_cast<double>(phase));
  if (!std::isfinite(s)) s = 0.0;
  s = std::fmod(s, static_cast<double>(points));
  if (s < 0.0) s += points;
  int32_t first = static_cast<int32_t>(s);
  if (first >= points) first = 0;
  copyPairs(layer, first, out, count);
  return true;
}

// ------------------------------------------------------------- layer feed

void WriteScopeLayerInputs(Analysis::ScopeLayerInput* inputs, float* const* feed) {
  // Layer 0 merges the first two feed buffers, as mode 4 selects both; the layers after it show
  // one buffer each, starting again at feed[0]. Only pointers are stored, so the buffers must
  // still exist when process() reads them.
  inputs[0] = {2, 4, feed[0], feed[1]};
  for (int32_t l = 1; l < kScopeLayerCount; ++l) inputs[l] = {1, 0, feed[l - 1], nullptr};
}

void CopyScopeSources(int32_t channelMode, const float* const* channels, float* const* feed, int32_t frames) {
  // Analysis channels: 0 Left, 1 Right, 2 Mid, 3 Side, 4 Max.
  static constexpr int32_t kSources[5][2] = {{0, 1}, {0, 0}, {1, 1}, {2, 2}, {4, 4}};
  // Modes are not channel numbers: mode 3 copies Mid (channel 2) and mode 4 Max (channel 4) into
  // both buffers, and a mode outside 0 to 4 falls back to Left and Right.
  const int32_t mode = channelMode >= 0 && channelMode < 5 ? channelMode : 0;
  Core::VecCopy(channels[kSources[mode][0]], feed[0], frames);
  Core::VecCopy(channels[kSources[mode][1]], feed[1], frames);
}
