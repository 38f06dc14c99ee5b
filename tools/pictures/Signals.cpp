// The built-in signals of the pictures.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/pictures/Pictures.h"

namespace ZovPictures {

Signal MakeMusicSignal(double seconds, double rate) {
  Signal s;
  s.sampleRate = rate;
  const auto frames = static_cast<size_t>(seconds * rate);
  s.left.resize(frames);
  s.right.resize(frames);
  uint32_t noise = 0x2545F491u;
  double hat = 0.0;
  const double chord[3] = {220.0, 277.18, 329.63};
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    const double beat = std::fmod(t, 0.5);
    const double bass = 0.30 * std::sin(2.0 * M_PI * 55.0 * t);
    double pad = 0.0;
    for (int k = 0; k < 3; ++k) pad += 0.08 * std::sin(2.0 * M_PI * chord[k] * t + k);
    // Kick: a falling sine with a fast decay at every beat.
    const double kick =
        0.55 * std::exp(-beat * 28.0) * std::sin(2.0 * M_PI * (50.0 + 90.0 * std::exp(-beat * 40.0)) * beat);
    noise = noise * 1664525u + 1013904223u;
    const double white = double(noise >> 8) / 16777216.0 - 0.5;
    hat = 0.6 * white - 0.4 * hat;  // brighter than white
    const double offBeat = std::fmod(t + 0.25, 0.5);
    const double hatLevel = 0.25 * std::exp(-offBeat * 60.0);
    const double sweep = 0.06 * std::sin(2.0 * M_PI * (500.0 * t + 400.0 * t * t));
    const double l = bass + kick + pad * 1.2 + hat * hatLevel * 0.6 + 0.004 * white;
    const double r = bass + kick + pad * 0.7 + hat * hatLevel + sweep - 0.003 * white;
    s.left[i] = float(l);
    s.right[i] = float(r);
  }
  return s;
}

Signal MakeRurizMarkerSignal(double seconds, double rate) {
  Signal s;
  s.sampleRate = rate;
  const auto frames = static_cast<size_t>(seconds * rate);
  s.left.resize(frames);
  // The burst's partials: 48 sines spread over 5.5-7.5 kHz (inside the male
  // 'Ess' band) with fixed random phases, -15 dBFS RMS together.
  constexpr int kPartials = 48;
  double partHz[kPartials], partPhase[kPartials];
  uint32_t noise = 0x9E3779B9u;
  auto next = [&noise] {
    noise = noise * 1664525u + 1013904223u;
    return double(noise >> 8) / 16777216.0;
  };
  for (int k = 0; k < kPartials; ++k) {
    partHz[k] = 5500.0 + 2000.0 * (k + next()) / kPartials;
    partPhase[k] = 2.0 * M_PI * next();
  }
  const double partLevel = 0.17 * std::sqrt(2.0 / kPartials);
  const double clickAt[2] = {0.05, 0.30};
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    const double cycle = std::fmod(t, 1.0);
    double x = 0.2 * std::sin(2.0 * M_PI * 100.0 * t);
    for (double at : clickAt) {
      const double c = cycle - at;
      if (c >= 0.0 && c < 0.04) x += 0.9 * std::exp(-c * 200.0) * std::sin(2.0 * M_PI * 1500.0 * c);
    }
    // The 'Ess' burst from 0.5 to 0.9 s of every second, faded in and out
    // over 120 ms (raised cosine): slow enough that the transient detector
    // (a 100 ms slow envelope) takes its edges for no attack.
    const double e = cycle - 0.5;
    if (e >= 0.0 && e < 0.4) {
      const double edge = std::min(1.0, std::min(e, 0.4 - e) / 0.12);
      const double fade = 0.5 - 0.5 * std::cos(M_PI * edge);
      double burst = 0.0;
      for (int k = 0; k < kPartials; ++k) burst += std::sin(2.0 * M_PI * partHz[k] * t + partPhase[k]);
      x += fade * partLevel * burst;
    }
    s.left[i] = float(x);
  }
  s.right = s.left;
  return s;
}

Signal MakeToneSignal(double seconds, double rate) {
  Signal s;
  s.sampleRate = rate;
  s.loopStart = static_cast<size_t>(0.25 * rate);
  // Whole seconds of loop keep every tone's phase across the loop.
  const auto frames = s.loopStart + static_cast<size_t>(std::max(1.0, std::round(seconds)) * rate);
  s.left.resize(frames);
  double gain[3];
  for (int k = 0; k < 3; ++k) gain[k] = std::pow(10.0, kToneDb[k] / 20.0);
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    double x = 0.0;
    for (int k = 0; k < 3; ++k) x += gain[k] * std::sin(2.0 * M_PI * kToneHz[k] * t);
    const double fade = i < s.loopStart ? 0.5 - 0.5 * std::cos(M_PI * double(i) / double(s.loopStart)) : 1.0;
    s.left[i] = float(fade * x);
  }
  s.right = s.left;
  return s;
}

}  // namespace ZovPictures
