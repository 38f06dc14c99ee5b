#include "platform/fft/RealFft.h"

#include <kiss_fftr.h>

#include <cstdlib>
#include <new>

namespace Platform {

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

RealFft::~RealFft() { release(); }

void RealFft::release() {
  if (cfg_ != nullptr) {
    kiss_fftr_free(cfg_);
    cfg_ = nullptr;
  }
  std::free(scratch_);
  scratch_ = nullptr;
  size_ = 0;
}

bool RealFft::init(int n) {
  release();
  if (n < 2 || n > kMaxSize || !IsPowerOfTwo(n)) return false;
  void* scratch = std::calloc(static_cast<std::size_t>(n / 2 + 1), sizeof(kiss_fft_cpx));
  if (scratch == nullptr) throw std::bad_alloc();
  kiss_fftr_cfg cfg = kiss_fftr_alloc(n, 0, nullptr, nullptr);
  if (cfg == nullptr) {
    std::free(scratch);
    throw std::bad_alloc();
  }
  cfg_ = cfg;
  scratch_ = scratch;
  size_ = n;
  return true;
}

void RealFft::forward(const float* in, float* out) const {
  if (cfg_ == nullptr) return;
  auto* bins = static_cast<kiss_fft_cpx*>(scratch_);
  kiss_fftr(static_cast<kiss_fftr_cfg>(cfg_), in, bins);
  const float scale = 1.0f / static_cast<float>(size_);
  const int half = size_ / 2;
  for (int k = 0; k <= half; ++k) {
    out[2 * k] = bins[k].r * scale;
    out[2 * k + 1] = bins[k].i * scale;
  }
  // kissfft leaves rounding noise in the two purely real bins' imaginary
  // parts on some sizes; the packing defines them as 0.
  out[1] = 0.0f;
  out[2 * half + 1] = 0.0f;
}

}  // namespace Platform
