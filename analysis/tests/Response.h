#pragma once
// Frequency-response helpers for the filter tests.

#include <cmath>
#include <complex>

namespace testing_response {

// H(e^jw) of one section (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
inline std::complex<double> Section(double b0, double b1, double b2, double a1, double a2, double w) {
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2.0 * w);
    return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
}

inline double Db(double magnitude) { return 20.0 * std::log10(magnitude); }

}  // namespace testing_response
