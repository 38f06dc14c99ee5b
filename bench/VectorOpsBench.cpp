// Vector operations against a plain memcpy of the same block: all of them
// should run at memory speed (bytes per second counts every byte read and
// written).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/VectorOps.h"

namespace {

// Each benchmark builds one of these before its timed loop, so allocating and filling the arrays
// is not measured. It then runs a single operation on range(0) floats per iteration and passes
// Report the number of arrays that operation reads and writes.
struct Blocks {
  explicit Blocks(int n) : a(size_t(n), 0.25f), b(size_t(n), 0.5f), d(size_t(n), 0.0f) {}
  std::vector<float> a, b, d;
};

// streams counts arrays read plus arrays written: an add of 256 floats has three, giving 256 * 4 *
// 3 = 3072 bytes per iteration. The iteration count is widened first so the product is 64-bit.
void Report(benchmark::State& state, int streams) {
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * int64_t(sizeof(float)) * streams);
}

void BM_Memcpy(benchmark::State& state) {
  Blocks x(int(state.range(0)));
  for (auto _ : state) {
    // memcpy takes bytes, whereas the vector calls below take a count of floats.
    std::memcpy(x.d.data(), x.a.data(), x.a.size() * sizeof(float));
    // Makes the compiler treat the written block as observed, so the copy isn't dropped as a dead
    // store.
    benchmark::ClobberMemory();
  }
  Report(state, 2);
}

void BM_VecCopy(benchmark::State& state) {
  Blocks x(int(state.range(0)));
  for (auto _ : state) {
    Core::VecCopy(x.a.data(), x.d.data(), int(state.range(0)));
    benchmark::ClobberMemory();
  }
  Report(state, 2);
}

void BM_VecAdd(benchmark::State& state) {
  Blocks x(int(state.range(0)));
  for (auto _ : state) {
    Core::VecAdd(x.a.data(), x.b.data(), x.d.data(), int(state.range(0)));
    benchmark::ClobberMemory();
  }
  Report(state, 3);
}

void BM_VecSub(benchmark::State& state) {
  Blocks x(int(state.range(0)));
  for (auto _ : state) {
    Core::VecSub(x.a.data(), x.b.data(), x.d.data(), int(state.range(0)));
    benchmark::ClobberMemory();
  }
  Report(state, 3);
}

void BM_VecMulInPlace(benchmark::State& state) {
  Blocks x(int(state.range(0)));
  for (auto _ : state) {
    // d is both source and destination, hence counted twice in the three streams. It starts at
    // zero, so repeated halving can't drift into slow subnormal values.
    Core::VecMul(x.d.data(), x.b.data(), x.d.data(), int(state.range(0)));
    benchmark::ClobberMemory();
  }
  Report(state, 3);
}

void BM_VecMulConst(benchmark::State& state) {
  Blocks x(int(state.range(0)));
  for (auto _ : state) {
    Core::VecMulConst(x.a.data(), 0.5f, x.d.data(), int(state.range(0)));
    benchmark::ClobberMemory();
  }
  Report(state, 2);
}

void BM_VecSet(benchmark::State& state) {
  Blocks x(int(state.range(0)));
  for (auto _ : state) {
    Core::VecSet(0.1f, x.d.data(), int(state.range(0)));
    benchmark::ClobberMemory();
  }
  Report(state, 1);
}

void BM_VecPeakMagnitude(benchmark::State& state) {
  Blocks x(int(state.range(0)));
  float peak = 0.0f;
  for (auto _ : state) {
    Core::VecPeakMagnitude(x.a.data(), int(state.range(0)), &peak);
    // The result is one float rather than a block, so the value itself is kept alive.
    benchmark::DoNotOptimize(peak);
  }
  Report(state, 1);
}

void BM_VecClipToUnit(benchmark::State& state) {
  Blocks x(int(state.range(0)));
  for (auto _ : state) {
    Core::VecClipToUnit(x.a.data(), x.d.data(), int(state.range(0)));
    benchmark::ClobberMemory();
  }
  Report(state, 2);
}

// Doubling from 256 to 32768 gives eight sizes, 1 KiB to 128 KiB per array.
#define ZOV_VEC_BENCH(fn) BENCHMARK(fn)->RangeMultiplier(2)->Range(256, 32768)
ZOV_VEC_BENCH(BM_Memcpy);
ZOV_VEC_BENCH(BM_VecCopy);
ZOV_VEC_BENCH(BM_VecAdd);
ZOV_VEC_BENCH(BM_VecSub);
ZOV_VEC_BENCH(BM_VecMulInPlace);
ZOV_VEC_BENCH(BM_VecMulConst);
ZOV_VEC_BENCH(BM_VecSet);
ZOV_VEC_BENCH(BM_VecPeakMagnitude);
ZOV_VEC_BENCH(BM_VecClipToUnit);

}  // namespace
