#include "analysis/ScopeDataProvider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Analysis::ScopeLayerInput;

// One kind-1 layer over a ramp: frame i carries the value i.
struct Ramp {
  explicit Ramp(int n, int offset = 0) : data(static_cast<size_t>(n)) {
    for (int i = 0; i < n; ++i) data[static_cast<size_t>(i)] = static_cast<float>(i + offset);
    input.kind = 1;
    input.first = data.data();
    inputs[0] = &input;
  }
  std::vector<float> data;
  ScopeLayerInput input;
  ScopeLayerInput* inputs[1];
};

template <class P>
std::unique_ptr<P> Make(int layers, int points, float timeMs, float rate = 44100.0f) {
  auto p = std::make_unique<P>();
  p->setLayerCount(layers);
  p->setPointCount(points);
  p->setSampleRate(rate);
  p->setTimeMs(timeMs);
  return p;
}

std::vector<float> Read(Analysis::IScopeDataProvider& p, int layer, int count) {
  std::vector<float> out(2 * static_cast<size_t>(count), -1.0f);
  EXPECT_TRUE(p.tryLock());
  p.getLayerData(layer, out.data(), count);
  p.unlock();
  return out;
}

TEST(ScopeDataProvider, BasePushesAPointEvery45Frames) {
  auto p = Make<Analysis::CMultiLayerScopeDataProvider>(1, 200, 200.0f);
  EXPECT_DOUBLE_EQ(p->samplesPerPoint(), 44.099998474121094);  // single precision
  Ramp r(450);
  p->process(r.inputs, 450);
  EXPECT_EQ(p->writeIndex(), 10);
  EXPECT_EQ(p->pointCounter(), 0);
  const std::vector<float> out = Read(*p, 0, 200);
  // Oldest first from the write index: 190 empty points, then the ten.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(out[2 * (190 + i)], 45.0f * i) << i;
    EXPECT_EQ(out[2 * (190 + i) + 1], 45.0f * i + 44) << i;
  }
}

TEST(ScopeDataProvider, ChannelModesAndKinds) {
  auto p = Make<Analysis::CMultiLayerScopeDataProvider>(4, 10, 10.0f, 1000.0f);  // 1 frame per point
  std::vector<float> a = {1, -2}, b = {3, -4};
  ScopeLayerInput both{2, 4, a.data(), b.data()}, first{2, 1, a.data(), b.data()}, second{2, 2, a.data(), b.data()},
      other{7, 0, a.data(), b.data()};
  ScopeLayerInput* inputs[4] = {&both, &first, &second, &other};
  p->setTimeMs(20.0f);  // 2 frames per point
  p->process(inputs, 2);
  const float expected[4][2] = {{-4, 3}, {-2, 1}, {-4, 3}, {0, 0}};
  for (int l = 0; l < 4; ++l) {
    const std::vector<float> out = Read(*p, l, 10);
    EXPECT_EQ(out[18], expected[l][0]) << l;
    EXPECT_EQ(out[19], expected[l][1]) << l;
  }
  p->setLayerCount(12);
  EXPECT_EQ(p->getLayerCount(), 10);
}

TEST(ScopeDataProvider, SyncPointsFollowTheTotalFrameCount) {
  auto p = Make<CScopeSync>(1, 200, 200.0f);
  std::vector<int> pushes;
  float one = 0.0f;
  ScopeLayerInput in{1, 0, &one, nullptr};
  ScopeLayerInput* inputs[1] = {&in};
  int last = p->writeIndex();
  for (int frame = 1; frame <= 4410; ++frame) {
    p->process(inputs, 1);
    if (p->writeIndex() != last) {
      pushes.push_back(frame);
      last = p->writeIndex();
    }
  }
  ASSERT_EQ(pushes.size(), 100u);
  for (size_t i = 1; i < pushes.size(); ++i) {
    const int gap = pushes[i] - pushes[i - 1];
    EXPECT_TRUE(gap == 44 || gap == 45) << gap;
  }
  EXPECT_EQ(pushes.back(), 4410);
}

TEST(ScopeDataProvider, SeveralPointsPerFrameWhenPeriodsAreShort) {
  auto p = Make<CScopeSync>(1, 200, 1.0f);  // 0.2205 frames per point
  EXPECT_NEAR(p->samplesPerPoint(), 0.2205, 1e-6);
  Ramp r(20, 1);
  p->process(r.inputs, 20);
  EXPECT_EQ(p->writeIndex(), 90);  // trunc(20 / 0.2205) virtual frames, one point each
  const std::vector<float> out = Read(*p, 0, 200);
  // Each point shows the single sample at its position, in order.
  float previous = 0.0f;
  for (int i = 110; i < 200; ++i) {
    EXPECT_EQ(out[2 * i], out[2 * i + 1]);
    EXPECT_GE(out[2 * i], previous);
    previous = out[2 * i];
  }
  EXPECT_EQ(previous, 20.0f);
}

TEST(ScopeDataProvider, RestartAtASyncPointInsideAChunk) {
  auto p = Make<CScopeSync>(1, 200, 200.0f);
  p->setSyncEnabled(true);
  Ramp r(44);
  p->process(r.inputs, 30);
  p->samplesToSync = 10;
  p->process(r.inputs, 44);
  EXPECT_EQ(p->samplesToSync, -1);
  // Restarted after 10 frames; the 44 frames of the call count from there
  // on (the piece that ends at the sync point is counted after the
  // restart), and no point is complete yet.
  EXPECT_EQ(p->totalSamples, 44u);
  EXPECT_EQ(p->writeIndex(), 0);
  EXPECT_EQ(p->pointCounter(), 44);
  // A sync point beyond the chunk: frames still missing afterwards.
  p->samplesToSync = 100;
  p->process(r.inputs, 44);
  EXPECT_EQ(p->samplesToSync, 56);
}

TEST(ScopeDataProvider, FullSynchronisedPictureStandsStillAndIndexesStayBounded) {
  auto p = Make<CScopeSync>(1, 10, 10.0f, 1000.0f);  // 1 frame per point
  p->setSyncEnabled(true);
  Ramp r(30);
  p->process(r.inputs, 30);
  EXPECT_EQ(p->writeIndex(), 10);
  std::vector<float> out = Read(*p, 0, 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[2 * i], static_cast<float>(i)) << i;
  // Hours without a sync point: the index never leaves the picture.
  std::vector<float> zeros(100000, 0.0f);
  ScopeLayerInput in{1, 0, zeros.data(), nullptr};
  ScopeLayerInput* inputs[1] = {&in};
  for (int i = 0; i < 200; ++i) p->process(inputs, 100000);
  EXPECT_EQ(p->writeIndex(), 10);
  out = Read(*p, 0, 10);
  EXPECT_EQ(out[18], 9.0f);
  // The display binds with fewer points: the index lies outside the new
  // ring and starts again at 0.
  p->setPointCount(5);  // now 2 frames per point
  Ramp two(2, 100);
  p->process(two.inputs, 2);
  EXPECT_EQ(p->writeIndex(), 1);
  p->setPointCount(10);
  // Without sync the picture wraps and keeps running.
  p->setSyncEnabled(false);
  p->process(r.inputs, 25);
  EXPECT_EQ(p->writeIndex(), 5);
}

TEST(ScopeDataProvider, DisplayPhaseShiftsTheCopy) {
  auto p = Make<CScopeSync>(1, 200, 200.0f, 1000.0f);  // 1 frame per point
  Ramp r(201);
  p->process(r.inputs, 201);
  ASSERT_EQ(p->writeIndex(), 1);
  ASSERT_TRUE(p->tryLock());
  p->setDisplayPhase(-3.0f);
  std::vector<float> out(400);
  p->getLayerData(0, out.data(), 200);
  EXPECT_EQ(p->latchedPhase(), -3.0f);
  p->unlock();
  EXPECT_EQ(out[0], 198.0f);
  EXPECT_EQ(out[2], 199.0f);
  EXPECT_EQ(out[4], 200.0f);
  EXPECT_EQ(out[6], 1.0f);
  // A huge phase is brought into range, never read outside the ring.
  ASSERT_TRUE(p->tryLock());
  p->setDisplayPhase(1e20f);
  p->getLayerData(0, out.data(), 200);
  p->setDisplayPhase(0.0f);
  p->unlock();
}

// A display thread that holds the provider lock until released.
class DisplayHoldingTheLock {
 public:
  explicit DisplayHoldingTheLock(Analysis::IScopeDataProvider& p)
      : thread_([this, &p] {
          locked_ = p.tryLock();
          held_ = true;
          while (!release_) std::this_thread::yield();
          if (locked_) p.unlock();
        }) {
    while (!held_) std::this_thread::yield();
    EXPECT_TRUE(locked_);
  }
  ~DisplayHoldingTheLock() { release(); }
  void release() {
    release_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> held_{false}, release_{false}, locked_{false};
  std::thread thread_;
};

TEST(ScopeDataProvider, BusyDisplayDelaysTheRingsButNeverTheAnalysis) {
  auto p = Make<Analysis::CMultiLayerScopeDataProvider>(1, 200, 200.0f);
  DisplayHoldingTheLock display(*p);
  EXPECT_FALSE(p->tryLock());
  Ramp r(450);
  p->process(r.inputs, 450);  // does not wait for the display
  EXPECT_EQ(p->queuedOperations(), 10);
  display.release();
  Ramp more(45, 450);
  p->process(more.inputs, 45);
  EXPECT_EQ(p->queuedOperations(), 0);
  const std::vector<float> out = Read(*p, 0, 200);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(out[2 * (189 + i)], 45.0f * i) << i;
}

TEST(ScopeDataProvider, OverfullQueueDropsPointsButKeepsTheIndex) {
  // Just below one frame per point: the lower bound makes it exactly 1.
  auto p = Make<Analysis::CMultiLayerScopeDataProvider>(1, 200, 199.99f, 1000.0f);
  ASSERT_EQ(p->samplesPerPoint(), 1.0);
  DisplayHoldingTheLock display(*p);
  const int points = Analysis::CMultiLayerScopeDataProvider::kQueueCapacity + 50;
  Ramp r(points);
  p->process(r.inputs, points);
  EXPECT_EQ(p->queuedOperations(), Analysis::CMultiLayerScopeDataProvider::kQueueCapacity);
  EXPECT_EQ(p->droppedOperations(), 50);
  display.release();
  Ramp one(1, 5000);
  p->process(one.inputs, 1);
  EXPECT_EQ(p->queuedOperations(), 0);
  // The reader starts at the analysis' write index again: the newest point last.
  const std::vector<float> out = Read(*p, 0, 200);
  EXPECT_EQ(out[2 * 199], 5000.0f);
}

TEST(ScopeDataProvider, DisplayAndAnalysisThreadsTogether) {
  auto p = Make<CScopeSync>(6, 200, 200.0f);
  std::atomic<bool> stop{false};
  std::thread display([&] {
    std::vector<float> buffer(2 * 1000);
    int round = 0;
    while (!stop) {
      if (p->tryLock()) {
        for (int l = 0; l < p->getLayerCount(); ++l) p->getLayerData(l, buffer.data(), 1000);
        p->setDisplayPhase(static_cast<float>(round % 7) - 3.0f);
        p->unlock();
      }
      if (++round % 50 == 0) p->setPointCount(100 + round % 400);
    }
  });
  std::vector<float> data(48, 0.25f);
  ScopeLayerInput in{2, 4, data.data(), data.data()};
  ScopeLayerInput* inputs[6] = {&in, &in, &in, &in, &in, &in};
  for (int i = 0; i < 20000; ++i) {
    if (i % 97 == 0) p->samplesToSync = i % 48;
    if (i % 1000 == 0) p->setSyncEnabled(i % 2000 == 0);
    p->process(inputs, 48);
    if (p->writeIndex() > Analysis::CMultiLayerScopeDataProvider::kMaxPoints) {
      ADD_FAILURE() << "write index " << p->writeIndex();
      break;
    }
  }
  stop = true;
  display.join();
}

TEST(ScopeLayerFeed, LayersAndSources) {
  std::vector<std::vector<float>> feedData(5, std::vector<float>(4, 0.0f));
  float* feed[5];
  for (int c = 0; c < 5; ++c) feed[c] = feedData[static_cast<size_t>(c)].data();
  ScopeLayerInput layers[kScopeLayerCount];
  WriteScopeLayerInputs(layers, feed);
  EXPECT_EQ(layers[0].kind, 2u);
  EXPECT_EQ(layers[0].channelMode, 4u);
  EXPECT_EQ(layers[0].first, feed[0]);
  EXPECT_EQ(layers[0].second, feed[1]);
  for (int l = 1; l < 6; ++l) {
    EXPECT_EQ(layers[l].kind, 1u);
    EXPECT_EQ(layers[l].first, feed[l - 1]);
  }

  // Channels carry their index as value: Left 0, Right 1, Mid 2, Side 3, Max 4.
  std::vector<std::vector<float>> chData(5);
  const float* channels[5];
  for (int c = 0; c < 5; ++c) {
    chData[static_cast<size_t>(c)].assign(4, static_cast<float>(c));
    channels[c] = chData[static_cast<size_t>(c)].data();
  }
  const std::pair<int, std::pair<float, float>> cases[] = {{0, {0, 1}}, {1, {0, 0}}, {2, {1, 1}}, {3, {2, 2}},
                                                           {4, {4, 4}}, {9, {0, 1}}, {-1, {0, 1}}};
  for (const auto& [mode, expected] : cases) {
    CopyScopeSources(mode, channels, feed, 4);
    EXPECT_EQ(feed[0][3], expected.first) << mode;
    EXPECT_EQ(feed[1][3], expected.second) << mode;
  }
}

}  // namespace
