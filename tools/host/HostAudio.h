#pragma once
// Audio for our host: the test signal, audio files (libsndfile) and the
// block loop that streams a signal through a HostedPlugin.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/host/HostedPlugin.h"

namespace ZovHost {

// One vector per channel.
using Channels = std::vector<std::vector<float>>;

// A deterministic stereo test signal: 440 Hz on the left, 1 kHz on the
// right, a short burst every half second and low-level noise, so meters,
// transients and the spectrum all have something to show. Every value is
// an exact float, so pass-through can be checked bit for bit.
Channels makeTestSignal(int channels, int frames, double sampleRate);

bool readAudioFile(const std::string& path, Channels& audio, double& sampleRate, std::string& error);
bool writeAudioFile(const std::string& path, const Channels& audio, double sampleRate, std::string& error);

// Streams `input` through the plug-in in blocks (the sizes in `blockSizes`,
// cycled, each at most the prepared maximum) and collects the outputs.
// Plug-in input channel c reads signal channel c modulo the signal's
// channel count. `beforeBlock` (may be empty) runs before each block with
// the frame position, for parameter moves.
bool streamThrough(HostedPlugin& plugin, const Channels& input, const std::vector<int>& blockSizes, Channels& output,
                   std::string& error, const std::function<void(int64_t)>& beforeBlock = {});

// What a paced run cost, in CPU ms per second of audio.
struct PacedCost {
  double audioSeconds = 0.0;
  double processMs = 0.0;      // the whole process (every thread)
  double audioThreadMs = 0.0;  // the audio thread, its pacing included
  double inProcessMs = 0.0;    // the audio thread inside process calls
  long blocks = 0;
  long lateBlocks = 0;  // blocks that began a whole block late or more
};

// Streams `input` through the plug-in at real-time pace on the calling
// thread, as a host's audio thread would without an audio device: each
// block (sizes from `blockSizes`, cycled) is processed when it is due and
// the thread sleeps in between. The outputs are dropped.
bool streamPaced(HostedPlugin& plugin, const Channels& input, const std::vector<int>& blockSizes, double sampleRate,
                 PacedCost& cost, std::string& error);

// A whole command-line argument as a finite number (strtod); false for
// anything else, trailing text included. Shared by our tools' option parsers.
bool parseNumber(const char* text, double& value);

// Writes the bytes as the whole file; false with `error` set when it cannot.
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

// What our hosts print while they watch a plug-in's parameters: one line
// for every message the plug-in sent the host ("host: begin-edit 3") and,
// after them, the value of every parameter as the host now holds it
// ("host: values 0=0.5 1=0 ..."). Each line is flushed at once, for those
// who read the output while the host runs.
void printHostMessage(const std::string& message);
void printHostValues(const std::vector<std::pair<std::string, double>>& values);

// Number of samples where output channel c differs from input channel c
// (modulo the input's channel count); -1 when lengths differ.
long countDifferences(const Channels& input, const Channels& output);

}  // namespace ZovHost
