#pragma once
// What one analysis run hands to the displays: levels, histograms, the
// chunk's samples, correlation, the spectrum frame and the scope's sync
// figures, per analysis channel where they are per channel.
#include <cstdint>

#include "analysis/LevelMeters.h"

// Index of every per-channel array of the analysis: Mid is (L + R) / 2, Side
// (L - R) / 2, Max the sample of the larger magnitude.
enum AnalysisChannel : int32_t { kChannelLeft = 0, kChannelRight, kChannelMid, kChannelSide, kChannelMax };
inline constexpr int32_t kAnalysisChannels = 5;

// What the analysis hands to the displays. Written by the analysis under the
// processor's analysis lock; read by the hand-over calls (which run with that
// lock held) through AnalyserProcessor::results(), and by everyone else through
// AnalyserProcessor::snapshotResults() (a copy taken under the lock). Pointers stay
// valid while the analysis lock is held; a copy's pointers until the next
// sample-rate, block-size or FFT-size change.
struct AnalysisResults {
  // The last analysed chunk, per AnalysisChannel, linear.
  float peakLevels[kAnalysisChannels] = {};  // largest magnitude
  // Sliding RMS (+3 dB in the K metering modes). Left and Right follow on
  // every page, Mid and Side only while the Stereofield page shows.
  float rmsLevels[kAnalysisChannels] = {};
  // Chunks whose peak magnitude exceeded 1.0 since the last over reset.
  float overCounts[kAnalysisChannels] = {};
  // Level histograms: 108 bins from -96 to +12 dB (the overflow bin past
  // them), and the largest count of those bins. The bins stay null until
  // the histogram metering mode has analysed a chunk.
  const CSlidingHistogram::Bin* histogramBins[kAnalysisChannels] = {};
  int32_t histogramMaximumCounts[kAnalysisChannels] = {};
  // Left and Right samples of the last analysed chunk (after the input gain).
  const float* chunkLeft = nullptr;
  const float* chunkRight = nullptr;
  int32_t chunkFrames = 0;
  // Smoothed stereo correlation (-1 .. +1), followed on the Stereofield page.
  float correlation = 0.0f;
  // The last spectrum frame: fftSize values in dB per channel (Mid and Side
  // are analysed), and the frames between two spectrum frames.
  const float* spectrumMagnitudes[kAnalysisChannels] = {};
  int32_t fftSize = 0;
  int32_t fftHop = 0;
  // Host figures as the analysis uses them: Hz and beats per minute.
  float sampleRate = 44100.0f;
  float tempo = 120.0f;
  // Scope sync: mode (ScopeSyncMode), the period the scope shows in ms (at
  // least 1), the drag offset in ms and the analysed sample position.
  int32_t syncMode = 0;
  double syncPeriodMs = 5000.0;
  float syncOffsetMs = 0.0f;
  int64_t samplePosition = 0;
  // The 'Ess' gate's band in Hz (where its high-pass and low-pass aim).
  float essHighPassHz = 0.0f;
  float essLowPassHz = 22050.0f;
};
