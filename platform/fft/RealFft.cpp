/*
 * Builds the tables of each transform size once, picks the kernels the processor can run and calls
 * them through stored function pointers. A successful init() has to come first: it fetches the
 * shared plan from gPlans, makes sure the work block is large enough and sets the three pointers,
 * and without it the transform methods return and write nothing. Plans are read-only once
 * published, so objects on different threads can share them. The work block belongs to one object
 * and is written even by the const transform methods, so two transforms must not run on the same
 * object at once.
 */
#include "platform/fft/RealFft.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>

#include "platform/fft/FftPlan.h"

namespace Platform {

namespace {

constexpr int kMaxOrder = 20;  // log2 of RealFft::kMaxSize
// Memory obtained with this alignment must also be given back with it, so every operator delete
// here passes kAlign too.
constexpr std::align_val_t kAlign{64};

// Rounds up when n is no power of two; callers pass powers of two, for which it is exact, and 1
// gives 0.
int Log2(int n) {
  int k = 0;
  while ((1 << k) < n) ++k;
  return k;
}

int WorkStride(int m) {
  // Room for the appended Z[m], and a stride that is no power of two, so
  // the four arrays do not fall on the same cache sets.
  return m + 32;
}

// The upper bound also keeps Log2(n) inside gPlans, so check a size here before indexing the
// slots.
bool ValidSize(int n) { return n >= 2 && n <= RealFft::kMaxSize && IsPowerOfTwo(n); }

// Every transform object of a size points at the same plan, which is never
// changed once published; the plans go when the module is unloaded (a host
// that loads and unloads the plug-in keeps nothing of it).
std::atomic<const FftPlan*> gPlans[kMaxOrder + 1];
// Held only to build and publish a plan; readers of a published one do not take it.
std::mutex gPlanBuildLock;

// Frees the table block and the plan separately, as BuildPlan allocated them. Any plan pointer
// still held by a transform object dangles afterwards, so no transform may run past this point.
struct PlanReaper {
  ~PlanReaper() {
    for (auto& slot : gPlans) {
      const FftPlan* plan = slot.exchange(nullptr);
      if (plan == nullptr) continue;
      ::operator delete(plan->storage, kAlign);
      delete plan;
    }
  }
} gPlanReaper;

// The stages of 2^order complex points: radix 4, and for an odd order a
// radix-8 last stage (no twiddles there), which saves the pass a radix-2
// stage would take. Two points take one radix-2 stage.
int StageRadices(int order, int* radix) {
  if (order == 1) {
    radix[0] = 2;
    return 1;
  }
  int count = 0;
  // An odd order steps down by 2 until 3 is left: order 9 gives 4, 4, 4, 8, and order 4 gives 4,
  // 4. Order 0, a single complex point, gives no stages.
  for (int left = order; left > 0; ++count) {
    radix[count] = left == 3 ? 8 : 4;
    left -= left == 3 ? 3 : 2;
  }
  return count;
}

const FftPlan* BuildPlan(int n) {
  const int m = n / 2;
  const int order = Log2(m);
  // Owned here until the end, so a failed allocation of the table block does not leak the plan.
  auto plan = std::make_unique<FftPlan>();
  plan->n = n;
  plan->m = m;
  plan->stages = StageRadices(order, plan->radix);
  plan->workStride = WorkStride(m);
  plan->scale = 0.5f / static_cast<float>(n);

  // This count and the filling loop below must agree, or the tables overrun the block. For m = 16
  // the stages have len 16 and 4: 6 * 4 + 6 * 1 floats, plus 16 for post-processing, makes 46.
  size_t floats = static_cast<size_t>(m);  // post-processing: m/2 re + m/2 im
  for (int stage = 0, len = m; stage < plan->stages; len /= plan->radix[stage], ++stage)
    if (plan->radix[stage] == 4) floats += 6 * static_cast<size_t>(len / 4);
  float* block = static_cast<float*>(::operator new(floats * sizeof(float), kAlign));
  plan->storage = block;
  float* p = block;
  constexpr double kTwoPi = 6.283185307179586476925286766559;
  for (int stage = 0, len = m; stage < plan->stages; len /= plan->radix[stage], ++stage) {
    if (plan->radix[stage] != 4) continue;
    const int quarter = len / 4;
    plan->stageTwiddles[stage] = p;
    for (int k = 1; k <= 3; ++k) {
      for (int j = 0; j < quarter; ++j) {
        // Angles are computed in double from the indices rather than accumulated, so each entry is
        // rounded to float on its own and errors do not build up along the table.
        const double a = -kTwoPi * static_cast<double>(k) * static_cast<double>(j) / static_cast<double>(len);
        p[(2 * (k - 1)) * quarter + j] = static_cast<float>(std::cos(a));
        p[(2 * (k - 1) + 1) * quarter + j] = static_cast<float>(std::sin(a));
      }
    }
    p += 6 * quarter;
  }
  float* postRe = p;
  float* postIm = p + m / 2;
  for (int k = 0; k < m / 2; ++k) {
    const double a = -kTwoPi * static_cast<double>(k) / static_cast<double>(n);
    postRe[k] = static_cast<float>(std::cos(a));
    postIm[k] = static_cast<float>(std::sin(a));
  }
  plan->postRe = postRe;
  plan->postIm = postIm;
  return plan.release();
}

// Double-checked: the acquire load pairs with the release store below, so a thread that sees the
// pointer also sees the filled tables. If building throws, the slot stays null and a later call
// tries again.
const FftPlan* AcquirePlan(int n) {
  std::atomic<const FftPlan*>& slot = gPlans[Log2(n)];
  if (const FftPlan* plan = slot.load(std::memory_order_acquire)) return plan;
  std::lock_guard<std::mutex> guard(gPlanBuildLock);
  // Another thread may have built this size while we waited for the lock.
  if (const FftPlan* plan = slot.load(std::memory_order_acquire)) return plan;
  const FftPlan* plan = BuildPlan(n);
  slot.store(plan, std::memory_order_release);
  return plan;
}

SimdLevel DetectLevel() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  // The AVX2 kernels use fused multiply-add as well.
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return SimdLevel::kAvx2;
  return SimdLevel::kSse2;
#else
  return SimdLevel::kScalar;
#endif
}

// Lowers a request the processor cannot meet. The comparison relies on the enumerators' values
// rising with capability.
SimdLevel Usable(SimdLevel wanted) {
  const SimdLevel best = BestSimdLevel();
  return static_cast<int>(wanted) < static_cast<int>(best) ? wanted : best;
}

}  // namespace

// Clearing the lowest set bit leaves zero only for a power of two: 8 & 7 is 0, but 12 & 11 is 8.
bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

SimdLevel BestSimdLevel() {
  static const SimdLevel level = DetectLevel();
  return level;
}

// Lets the table building happen ahead of time; a later init() of this size then finds the plan
// without locking.
bool RealFft::PrepareTables(int n) {
  if (!ValidSize(n)) return false;
  AcquirePlan(n);
  return true;
}

bool RealFft::TablesReady(int n) { return ValidSize(n) && gPlans[Log2(n)].load(std::memory_order_acquire) != nullptr; }

RealFft::~RealFft() {
  release();
  if (work_ != nullptr) ::operator delete(work_, kAlign);
}

// Keeps the work block, so a later init() of the same or a smaller size allocates no work memory.
// The plan is shared and not freed here.
void RealFft::release() {
  plan_ = nullptr;
  forward_ = nullptr;
  forwardWindowed_ = nullptr;
  forwardWindowedDb_ = nullptr;
  size_ = 0;
}

void RealFft::reserve(int n) {
  if (!ValidSize(n)) return;
  // Four arrays, re and im of two buffers: n = 1024 takes 4 * (512 + 32) = 2176 floats.
  const size_t floats = 4 * static_cast<size_t>(WorkStride(n / 2));
  if (floats <= workFloats_) return;
  // Allocated before the old block is freed, so a throw leaves the object as it was. Nothing is
  // copied, because the contents do not outlive a transform.
  float* fresh = static_cast<float*>(::operator new(floats * sizeof(float), kAlign));
  if (work_ != nullptr) ::operator delete(work_, kAlign);
  work_ = fresh;
  workFloats_ = floats;
}

// The old state is dropped first and size_ and plan_ are set last, so a rejected size or a failed
// allocation leaves the object unready rather than half set up.
bool RealFft::init(int n, SimdLevel level) {
  release();
  if (!ValidSize(n)) return false;
  const FftPlan* plan = AcquirePlan(n);
  reserve(n);
  SimdLevel use = Usable(level);
  // Below n = 128 the scalar kernels run whatever was asked for, and level_ records that choice.
  if (plan->m < FftKernels::kMinVectorComplexSize) use = SimdLevel::kScalar;
  switch (use) {
    case SimdLevel::kAvx2:
      forward_ = &FftKernels::ForwardAvx2;
      forwardWindowed_ = &FftKernels::ForwardWindowedAvx2;
      forwardWindowedDb_ = &FftKernels::ForwardWindowedDbAvx2;
      break;
    case SimdLevel::kSse2:
      forward_ = &FftKernels::ForwardSse2;
      forwardWindowed_ = &FftKernels::ForwardWindowedSse2;
      forwardWindowedDb_ = &FftKernels::ForwardWindowedDbSse2;
      break;
    default:
      forward_ = &FftKernels::ForwardScalar;
      forwardWindowed_ = &FftKernels::ForwardWindowedScalar;
      forwardWindowedDb_ = &FftKernels::ForwardWindowedDbScalar;
      break;
  }
  level_ = use;
  plan_ = plan;
  size_ = n;
  return true;
}

void RealFft::forward(const float* in, float* out) const {
  if (plan_ == nullptr) return;
  forward_(*plan_, in, out, work_);
}

namespace {

// The frame as two pieces of a ring (the head count held to the size) and
// its window.
FftWindowedInput WindowedInput(const float* head, int headCount, const float* tail, const float* window, int size) {
  FftWindowedInput in;
  // With size 1024, a count of 1500 becomes 1024 and the tail is not read; a negative count
  // becomes 0 and the whole frame comes from the tail.
  in.headCount = headCount < 0 ? 0 : (headCount > size ? size : headCount);
  in.head = head;
  in.tail = tail;
  in.window = window;
  return in;
}

}  // namespace

void RealFft::forwardWindowed(const float* head, int headCount, const float* tail, const float* window,
                              float* out) const {
  if (plan_ == nullptr) return;
  forwardWindowed_(*plan_, WindowedInput(head, headCount, tail, window, size_), out, work_);
}

void RealFft::forwardWindowedDb(const float* head, int headCount, const float* tail, const float* window,
                                float offsetDb, float floorDb, float* outDb) const {
  if (plan_ == nullptr) return;
  forwardWindowedDb_(*plan_, WindowedInput(head, headCount, tail, window, size_), offsetDb, floorDb, outDb, work_);
}

void PowerToDb(const float* ccs, int bins, float offsetDb, float floorDb, float* out, SimdLevel level) {
  if (bins <= 0 || ccs == nullptr || out == nullptr) return;
  // No minimum size applies here, unlike in init(), because the loops finish any remainder one bin
  // at a time.
  switch (Usable(level)) {
    case SimdLevel::kAvx2: FftKernels::PowerToDbAvx2(ccs, bins, offsetDb, floorDb, out); break;
    case SimdLevel::kSse2: FftKernels::PowerToDbSse2(ccs, bins, offsetDb, floorDb, out); break;
    default: FftKernels::PowerToDbScalar(ccs, bins, offsetDb, floorDb, out); break;
  }
}

}  // namespace Platform
