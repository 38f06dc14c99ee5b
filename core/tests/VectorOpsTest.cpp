/*
 * Checks the Core vector functions on small buffers whose right answers come from scalar formulas,
 * hand-worked numbers or a second Core function. The elementwise test runs a table of cases
 * against reference lambdas, while the other tests call the functions directly. Padded surrounds a
 * buffer with guard values so that a stray write becomes visible, and A and B supply repeatable
 * input. Results are compared exactly, with no tolerance, so a change that alters rounding in a
 * function under test can fail here. The tests share no mutable state and can run in any order.
 */
#include "core/VectorOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

namespace {

// Lies far from the values the tests put into a Padded buffer, so an overwritten guard cannot pass
// for an intact one.
constexpr float kGuard = 12345.0f;

// Buffers padded on both sides, so that a write outside [0, n) shows.
struct Padded {
  // For n = 5 the storage holds 13 floats: guards at 0 to 3, data at 4 to 8, guards at 9 to 12.
  explicit Padded(int n, float fill = 0.0f) : storage(size_t(n) + 8, kGuard), n(n) {
    for (int i = 0; i < n; ++i) at()[i] = fill;
  }
  float* at() { return storage.data() + 4; }
  // Walks inwards from both ends at once, four floats on each side; the comparison is exact
  // because the guards are only ever copied.
  bool guardsIntact() const {
    for (int i = 0; i < 4; ++i)
      if (storage[size_t(i)] != kGuard || storage[storage.size() - 1 - size_t(i)] != kGuard) return false;
    return true;
  }
  std::vector<float> storage;
  int n;
};

// Runs from -0.6 to 0.9 with period 7, which shares no factor with vector widths of 4 or 8, so a
// mixed-up lane gives a different value. B has period 5, so a pair of inputs repeats only after 35
// elements.
float A(int i) { return 0.25f * float(i % 7) - 0.6f; }
float B(int i) { return 1.5f - 0.125f * float(i % 5); }

// One table row: the function under test and its scalar reference. Functions with a single input
// are wrapped in a lambda that ignores the second pointer, so that one loop can drive them all.
struct BinaryCase {
  const char* name;
  std::function<void(const float*, const float*, float*, int)> op;
  std::function<float(float, float)> ref;
};

// Elementwise operations against plain loops, at sizes around vector widths
// and odd offsets, in place and out of place, with guard zones.
TEST(VectorOps, ElementwiseMatchReferenceInAndOutOfPlace) {
  const std::vector<BinaryCase> cases = {
      {"VecAdd", Core::VecAdd, [](float a, float b) { return a + b; }},
      {"VecSub", Core::VecSub, [](float a, float b) { return a - b; }},
      {"VecMul", Core::VecMul, [](float a, float b) { return a * b; }},
      {"VecMulConst", [](const float* a, const float*, float* d, int n) { Core::VecMulConst(a, 0.5f, d, n); },
       [](float a, float) { return a * 0.5f; }},
      {"VecClipToUnit", [](const float* a, const float*, float* d, int n) { Core::VecClipToUnit(a, d, n); },
       [](float a, float) { return a * 3.0f < -1.0f ? -1.0f : (a * 3.0f > 1.0f ? 1.0f : a * 3.0f); }},
  };
  for (const auto& c : cases) {
    // Lengths sit on and beside multiples of 4, 8, 16 and 32, so both whole vectors and leftover
    // tails occur; offsets 1 and 3 shift the pointers by 4 and 12 bytes.
    for (int n : {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 1023}) {
      for (int offset : {0, 1, 3}) {
        Padded a(n + offset), b(n + offset), out(n + offset), inPlace(n + offset);
        for (int i = 0; i < n; ++i) {
          // Tripling widens the input to -1.8 to 2.7, so both limits are hit: i = 0 gives -1.8,
          // clipped to -1, and i = 2 gives about -0.3, which passes through. The reference
          // receives plain A(i) and triples it itself.
          const float av = std::string(c.name) == "VecClipToUnit" ? A(i) * 3.0f : A(i);
          a.at()[offset + i] = av;
          inPlace.at()[offset + i] = av;
          b.at()[offset + i] = B(i);
        }
        c.op(a.at() + offset, b.at() + offset, out.at() + offset, n);
        c.op(inPlace.at() + offset, b.at() + offset, inPlace.at() + offset, n);
        for (int i = 0; i < n; ++i) {
          const float expected = c.ref(A(i), B(i));
          ASSERT_EQ(out.at()[offset + i], expected) << c.name << " n=" << n << " i=" << i;
          ASSERT_EQ(inPlace.at()[offset + i], expected) << c.name << " in place n=" << n;
        }
        // Elements between the guard and the shifted start still hold the fill value 0, which
        // catches writes just before the destination that the guards would not see.
        for (int i = 0; i < offset; ++i) ASSERT_EQ(out.at()[i], 0.0f) << c.name;
        ASSERT_TRUE(out.guardsIntact() && inPlace.guardsIntact()) << c.name << " n=" << n;
      }
    }
  }
}

// The peak is found in every lane and in the tail, of either sign, also when
// the first sample is a large negative one.
TEST(VectorOps, PeakMagnitudeAtEveryPosition) {
  for (int n : {1, 7, 8, 9, 17, 31}) {
    for (int at = 0; at < n; ++at) {
      for (float peak : {-3.0f, 3.0f}) {
        std::vector<float> v(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) v[size_t(i)] = A(i);
        // Written before the peak, so that at = 0 replaces it; elsewhere -1.5 is the largest
        // magnitude apart from the peak.
        v[0] = -1.5f;
        v[size_t(at)] = peak;
        float out = -1.0f;
        Core::VecPeakMagnitude(v.data(), n, &out);
        ASSERT_EQ(out, 3.0f) << "n=" << n << " at=" << at << " peak=" << peak;
      }
    }
    // Only the first sample carries the peak here. A search seeded with its signed value, -1.5,
    // would end at 0.25 for n above 1.
    std::vector<float> firstOnly(static_cast<size_t>(n), 0.25f);
    firstOnly[0] = -1.5f;
    float out = -1.0f;
    Core::VecPeakMagnitude(firstOnly.data(), n, &out);
    ASSERT_EQ(out, 1.5f) << "n=" << n;
  }
}

TEST(VectorOps, WorkedExamples) {
  float out = -1.0f;
  const float p1[] = {0.5f, -0.8f}, p2[] = {-0.2f, -0.1f}, p3[] = {0.0f, 0.0f};
  Core::VecPeakMagnitude(p1, 2, &out);
  EXPECT_EQ(out, 0.8f);
  Core::VecPeakMagnitude(p2, 2, &out);
  EXPECT_EQ(out, 0.2f);
  Core::VecPeakMagnitude(p3, 2, &out);
  EXPECT_EQ(out, 0.0f);

  const float a[] = {3.0f}, b[] = {1.0f};
  float d[1];
  Core::VecSub(a, b, d, 1);
  EXPECT_EQ(d[0], 2.0f);

  const float clip[] = {-2.0f, -1.0f, 0.5f, 1.0f, 3.0f};
  float clipped[5];
  Core::VecClipToUnit(clip, clipped, 5);
  EXPECT_EQ(std::vector<float>(clipped, clipped + 5), (std::vector<float>{-1.0f, -1.0f, 0.5f, 1.0f, 1.0f}));
}

TEST(VectorOps, NormalizeToPeak) {
  float v[] = {0.25f, -0.5f};
  float gain = 0.0f;
  // Source and destination are the same array. The peak is 0.5, so the gain is 1 / 0.5 = 2.
  Core::VecNormalizeToPeak(v, v, 2, true, &gain);
  EXPECT_EQ(v[0], 0.5f);
  EXPECT_EQ(v[1], -1.0f);
  EXPECT_EQ(gain, 2.0f);

  float silent[] = {0.0f, 0.0f, 0.0f};
  // With a zero peak the flag decides the gain: true gives 1 and leaves silence as it is, false
  // gives an infinite gain.
  Core::VecNormalizeToPeak(silent, silent, 3, true, &gain);
  EXPECT_EQ(gain, 1.0f);
  EXPECT_EQ(silent[1], 0.0f);
  Core::VecNormalizeToPeak(silent, silent, 3, false, &gain);
  EXPECT_TRUE(std::isinf(gain));
}

TEST(VectorOps, ReductionsAndFills) {
  const float v[] = {1.0f, -4.0f, 2.5f, 7.0f, -0.5f};
  float r = 0.0f;
  Core::VecMax(v, 5, &r);
  EXPECT_EQ(r, 7.0f);
  Core::VecMin(v, 5, &r);
  EXPECT_EQ(r, -4.0f);
  // These values and their partial sums are exact in binary, so the total of 6 holds whatever
  // order the additions take.
  Core::VecSum(v, 5, &r);
  EXPECT_EQ(r, 6.0f);
  const int32_t ints[] = {-3, 9, 2};
  int32_t m = 0;
  Core::VecMaxInt(ints, 3, &m);
  EXPECT_EQ(m, 9);

  Padded f(5);
  Core::VecSet(0.75f, f.at(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f.at()[i], 0.75f);
  Core::VecClear(f.at(), 2);
  Core::VecZero(f.at() + 4, 1);
  EXPECT_EQ(std::vector<float>(f.at(), f.at() + 5), (std::vector<float>{0, 0, 0.75f, 0.75f, 0}));
  EXPECT_TRUE(f.guardsIntact());

  float copyDst[5];
  Core::VecCopy(v, copyDst, 5);
  EXPECT_EQ(std::vector<float>(copyDst, copyDst + 5), std::vector<float>(v, v + 5));
  float overlap[] = {1, 2, 3, 4, 5};
  // Source and destination overlap by three elements. A plain ascending copy would read values it
  // had just written and yield all ones.
  Core::VecMove(overlap, overlap + 1, 4);
  EXPECT_EQ(std::vector<float>(overlap, overlap + 5), (std::vector<float>{1, 1, 2, 3, 4}));
}

// A length of 0 or less, or a null destination, changes nothing.
TEST(VectorOps, NonPositiveLengthChangesNothing) {
  for (int n : {0, -1, -1000}) {
    Padded a(4, 2.0f), d(4, 9.0f);
    float scalar = 42.0f;
    Core::VecAdd(a.at(), a.at(), d.at(), n);
    Core::VecSub(a.at(), a.at(), d.at(), n);
    Core::VecMul(a.at(), a.at(), d.at(), n);
    Core::VecMulConst(a.at(), 3.0f, d.at(), n);
    Core::VecSet(1.0f, d.at(), n);
    Core::VecClear(d.at(), n);
    Core::VecCopy(a.at(), d.at(), n);
    Core::VecMove(a.at(), d.at(), n);
    Core::VecClipToUnit(a.at(), d.at(), n);
    Core::VecNormalizeToPeak(a.at(), d.at(), n, true, &scalar);
    Core::VecPeakMagnitude(a.at(), n, &scalar);
    Core::VecMax(a.at(), n, &scalar);
    Core::VecMin(a.at(), n, &scalar);
    Core::VecSum(a.at(), n, &scalar);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d.at()[i], 9.0f) << n;
    EXPECT_EQ(scalar, 42.0f);
    EXPECT_EQ(Core::VecAlloc(n), nullptr);
  }
  Core::VecSet(1.0f, nullptr, 8);
}

// The fused pass gives what the two single passes give, at every length
// around the lane width and with a NaN first, inside a lane or in the tail.
TEST(VectorOps, MinMaxInOnePassMatchesMinAndMax) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int n = 1; n <= 27; ++n)
    for (int nanAt : {-1, 0, 3, 8, 17, 26}) {
      std::vector<float> x(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) x[i] = std::sin(1.7f * static_cast<float>(i)) * static_cast<float>(i % 5 + 1);
      // A position of -1 or beyond the length leaves the data without a NaN.
      if (nanAt >= 0 && nanAt < n) x[nanAt] = nan;
      float lo = 0.0f, hi = 0.0f, min = 0.0f, max = 0.0f;
      Core::VecMinMax(x.data(), n, &lo, &hi);
      Core::VecMin(x.data(), n, &min);
      Core::VecMax(x.data(), n, &max);
      // Bytes are compared because a NaN never equals itself, and because == would not tell 0 from
      // -0.
      EXPECT_EQ(std::memcmp(&lo, &min, sizeof lo), 0) << n << " " << nanAt;
      EXPECT_EQ(std::memcmp(&hi, &max, sizeof hi), 0) << n << " " << nanAt;
    }
  float untouched = 5.0f;
  Core::VecMinMax(nullptr, 4, &untouched, &untouched);
  Core::VecMinMax(&untouched, 0, &untouched, &untouched);
  EXPECT_EQ(untouched, 5.0f);
}

TEST(VectorOps, ElementwiseMaximumMatchesStdMax) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float a[] = {1.0f, -2.0f, nan, 3.0f, 0.0f, -0.0f, -inf, 5.0f, 7.0f, -1e-40f, 2.0f, -192.0f, 4.0f};
  const float b[] = {2.0f, -3.0f, 1.0f, nan, -0.0f, 0.0f, 1.0f, inf, 7.0f, 1e-40f, nan, -191.5f, -4.0f};
  constexpr int n = static_cast<int>(std::size(a));
  for (int length = 1; length <= n; ++length) {
    float out[n], inPlace[n];
    std::fill(out, out + n, 42.0f);
    std::copy(a, a + n, inPlace);
    Core::VecMaxOf(a, b, out, length);
    Core::VecMaxOf(inPlace, b, inPlace, length);
    for (int i = 0; i < n; ++i) {
      // std::max returns its first argument unless that is less than the second, so a NaN on
      // either side, or zeros of opposite sign, yields a[i]: (3, NaN) gives 3 and (-0, 0) gives
      // -0. Past the length, the 42 must survive.
      const float want = i < length ? std::max(a[i], b[i]) : 42.0f;
      EXPECT_EQ(std::memcmp(&out[i], &want, sizeof want), 0) << length << " " << i;
      if (i < length) {
        EXPECT_EQ(std::memcmp(&inPlace[i], &want, sizeof want), 0) << length << " " << i;
      }
    }
  }
}

TEST(VectorOps, AllocIsAlignedAndUsable) {
  float* p = Core::VecAlloc(1001);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
  Core::VecSet(1.0f, p, 1001);
  float sum = 0.0f;
  Core::VecSum(p, 1001, &sum);
  // A float counts exactly up to 2^24, so adding 1001 ones loses nothing.
  EXPECT_EQ(sum, 1001.0f);
  Core::VecFree(p);
  Core::VecFree(nullptr);
}

}  // namespace
