#pragma once
// Frequency-response and signal helpers for the analysis tests.

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace testing_response {

// H(e^jw) of one section (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
inline std::complex<double> Section(double b0, double b1, double b2, double a1, double a2, double w) {
  const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2.0 * w);
  return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
}

inline double Db(double magnitude) { return 20.0 * std::log10(magnitude); }

// Uniform noise in -amplitude..amplitude, the same for the same seed.
inline std::vector<float> Noise(int n, unsigned seed, float amplitude = 1.0f) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-amplitude, amplitude);
  std::vector<float> x(static_cast<size_t>(n));
  for (float& v : x) v = d(rng);
  return x;
}

}  // namespace testing_response
