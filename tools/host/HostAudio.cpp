/*
 * Makes, reads and writes audio held as one float vector per channel, and drives it through a
 * plug-in, either without waiting (streamThrough) or by the clock (streamPaced). Samples are
 * interleaved just at the libsndfile calls. Both loops cut the signal alike: they cycle through
 * the block sizes, shorten the last block to what is left, and spread the signal's channels over
 * the plug-in's inputs by modulo. countDifferences pairs channels by the same modulo, so it can
 * compare what went into streamThrough with what came out.
 */
#include "tools/host/HostAudio.h"

#include <sndfile.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace ZovHost {

Channels makeTestSignal(int channels, int frames, double sampleRate) {
  Channels out(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
  // The generator is seeded once, outside the channel loop: each run gives the same samples, while
  // the second channel carries on the sequence and so gets other noise than the first.
  uint32_t noise = 0x12345678u;
  const double freqs[2] = {440.0, 1000.0};
  const double amps[2] = {0.5, 0.25};
  for (int c = 0; c < channels; ++c) {
    for (int i = 0; i < frames; ++i) {
      const double t = i / sampleRate;
      // Channels past the second repeat the two tones in turn: channel 2 sounds like channel 0,
      // apart from the noise.
      double v = amps[c % 2] * std::sin(2.0 * M_PI * freqs[c % 2] * t);
      // A 5 ms burst at every half second.
      const double phase = std::fmod(t, 0.5);
      if (phase < 0.005) v += 0.4 * std::sin(2.0 * M_PI * 3000.0 * t);
      noise = noise * 1664525u + 1013904223u;
      // The shift keeps the upper 24 bits, so the quotient lies in 0 up to just below 1. Less 0.5
      // and times 0.002, the noise stays between -0.001 and 0.001.
      v += (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.002;
      out[static_cast<size_t>(c)][static_cast<size_t>(i)] = static_cast<float>(v);
    }
  }
  return out;
}

bool readAudioFile(const std::string& path, Channels& audio, double& sampleRate, std::string& error) {
  std::error_code ec;
  // With ec passed in, a path that cannot be examined gives a status to test instead of an
  // exception.
  const auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) {
    error = "no such file: " + path;
    return false;
  }
  if (std::filesystem::is_directory(status)) {
    error = path + " is a directory, not an audio file";
    return false;
  }
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (f == nullptr) {
    error = path + " is not an audio file libsndfile can read (" + sf_strerror(nullptr) + ")";
    return false;
  }
  // Limits the whole file to 2^31 samples before memory is taken for it: a stereo file may have
  // 1073741824 frames. Dividing, rather than multiplying frames by channels, keeps the test itself
  // from overflowing. Zero frames pass and give empty channels, which the caller has to look for.
  if (info.channels <= 0 || info.frames < 0 || info.frames > (int64_t{1} << 31) / info.channels) {
    sf_close(f);
    error = "unsupported audio file: " + path;
    return false;
  }
  std::vector<float> interleaved(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  const sf_count_t got = sf_readf_float(f, interleaved.data(), info.frames);
  sf_close(f);
  // Sized by the frames really read, not by the header's count, so a file cut short gives shorter
  // channels and no made-up silence at the end.
  audio.assign(static_cast<size_t>(info.channels), std::vector<float>(static_cast<size_t>(got)));
  for (sf_count_t i = 0; i < got; ++i) {
    for (int c = 0; c < info.channels; ++c) {
      audio[static_cast<size_t>(c)][static_cast<size_t>(i)] =
          interleaved[static_cast<size_t>(i) * static_cast<size_t>(info.channels) + static_cast<size_t>(c)];
    }
  }
  sampleRate = info.samplerate;
  return true;
}

bool writeAudioFile(const std::string& path, const Channels& audio, double sampleRate, std::string& error) {
  if (audio.empty()) {
    error = "nothing to write";
    return false;
  }
  SF_INFO info{};
  info.channels = static_cast<int>(audio.size());
  info.samplerate = static_cast<int>(sampleRate);
  // Float samples are stored as they are, without rounding to an integer format.
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (f == nullptr) {
    error = std::string("cannot write ") + path + ": " + sf_strerror(nullptr);
    return false;
  }
  // The first channel sets the length; the others must hold at least as many frames, as the loop
  // below reads them all up to it.
  const size_t frames = audio[0].size();
  std::vector<float> interleaved(frames * audio.size());
  for (size_t i = 0; i < frames; ++i) {
    for (size_t c = 0; c < audio.size(); ++c) interleaved[i * audio.size() + c] = audio[c][i];
  }
  sf_writef_float(f, interleaved.data(), static_cast<sf_count_t>(frames));
  sf_close(f);
  return true;
}

bool streamThrough(HostedPlugin& plugin, const Channels& input, const std::vector<int>& blockSizes, Channels& output,
                   std::string& error, const std::function<void(int64_t)>& beforeBlock) {
  if (input.empty() || blockSizes.empty()) {
    error = "no input or no block sizes";
    return false;
  }
  const size_t frames = input[0].size();
  const int nIn = plugin.inputChannels();
  const int nOut = plugin.outputChannels();
  // The block buffers are allocated once for the largest size, so nothing is allocated for audio
  // inside the loop.
  int maxBlock = *std::max_element(blockSizes.begin(), blockSizes.end());
  if (maxBlock <= 0) {
    error = "block sizes must be positive";
    return false;
  }
  output.assign(static_cast<size_t>(nOut), std::vector<float>(frames));
  std::vector<std::vector<float>> inBlock(static_cast<size_t>(nIn), std::vector<float>(static_cast<size_t>(maxBlock)));
  std::vector<std::vector<float>> outBlock(static_cast<size_t>(nOut),
                                           std::vector<float>(static_cast<size_t>(maxBlock)));
  std::vector<const float*> inPtrs(static_cast<size_t>(nIn));
  std::vector<float*> outPtrs(static_cast<size_t>(nOut));
  // These pointers stay good for the whole run because the block buffers are not resized after
  // this.
  for (int c = 0; c < nIn; ++c) inPtrs[static_cast<size_t>(c)] = inBlock[static_cast<size_t>(c)].data();
  for (int c = 0; c < nOut; ++c) outPtrs[static_cast<size_t>(c)] = outBlock[static_cast<size_t>(c)].data();
  size_t pos = 0;
  size_t k = 0;
  while (pos < frames) {
    // With sizes 512 and 100 and 1000 frames the blocks are 512, 100 and 388: the cycle is back at
    // 512, but 388 frames are left.
    const size_t n = std::min(frames - pos, static_cast<size_t>(blockSizes[k++ % blockSizes.size()]));
    for (int c = 0; c < nIn; ++c) {
      const auto& src = input[static_cast<size_t>(c) % input.size()];
      std::copy(src.begin() + static_cast<long>(pos), src.begin() + static_cast<long>(pos + n),
                inBlock[static_cast<size_t>(c)].begin());
    }
    // Poison the outputs, so a plug-in that leaves them untouched is seen.
    for (auto& o : outBlock) std::fill(o.begin(), o.end(), 12345.0f);
    // Called with the input already copied and before process, so a parameter moved here is set
    // ahead of the block that starts at pos.
    if (beforeBlock) beforeBlock(static_cast<int64_t>(pos));
    if (!plugin.process(inPtrs.data(), outPtrs.data(), static_cast<int>(n))) {
      error = "process failed at frame " + std::to_string(pos);
      return false;
    }
    // Just the first n frames are taken; behind them a short block's buffer still holds the fill
    // value.
    for (int c = 0; c < nOut; ++c) {
      std::copy(outBlock[static_cast<size_t>(c)].begin(),
                outBlock[static_cast<size_t>(c)].begin() + static_cast<long>(n),
                output[static_cast<size_t>(c)].begin() + static_cast<long>(pos));
    }
    pos += n;
  }
  return true;
}

namespace {

double CpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

}  // namespace

bool streamPaced(HostedPlugin& plugin, const Channels& input, const std::vector<int>& blockSizes, double sampleRate,
                 PacedCost& cost, std::string& error) {
  // Cleared first, so a failed run leaves the time fields at zero and the counts at the blocks
  // done until then.
  cost = PacedCost();
  if (input.empty() || input[0].empty() || blockSizes.empty() || !(sampleRate > 0.0)) {
    error = "no input, no block sizes or no sample rate";
    return false;
  }
  const size_t frames = input[0].size();
  const int maxBlock = *std::max_element(blockSizes.begin(), blockSizes.end());
  if (maxBlock <= 0) {
    error = "block sizes must be positive";
    return false;
  }
  // The plug-in reads the signal in place (channel c from signal channel c
  // modulo the signal's channels): the host adds no copying of its own.
  std::vector<std::vector<float>> outBlock(static_cast<size_t>(plugin.outputChannels()),
                                           std::vector<float>(static_cast<size_t>(maxBlock)));
  std::vector<const float*> inPtrs(static_cast<size_t>(plugin.inputChannels()));
  std::vector<float*> outPtrs;
  for (auto& b : outBlock) outPtrs.push_back(b.data());
  const double processStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const double threadStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  double inProcess = 0.0;
  const auto start = std::chrono::steady_clock::now();
  size_t pos = 0;
  size_t k = 0;
  while (pos < frames) {
    const size_t n = std::min(frames - pos, static_cast<size_t>(blockSizes[k++ % blockSizes.size()]));
    // Reckoned from the start of the run, not from the block before, so small delays do not add
    // up: at 44100 Hz the block at frame 44100 is due one second after start.
    const auto due = start + std::chrono::duration<double>(static_cast<double>(pos) / sampleRate);
    const auto now = std::chrono::steady_clock::now();
    // A late block is processed at once, which lets the loop catch up. It counts as late from its
    // own length on: 512 frames at 44100 Hz last 11.6 ms, so a start 5 ms late is not counted.
    if (now < due)
      std::this_thread::sleep_until(due);
    else if (now - due >= std::chrono::duration<double>(static_cast<double>(n) / sampleRate))
      ++cost.lateBlocks;
    for (size_t c = 0; c < inPtrs.size(); ++c) inPtrs[c] = input[c % input.size()].data() + pos;
    // The thread's CPU clock leaves out sleep and time lost to other threads, so the sum is work
    // done inside process on this thread.
    const double t0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const bool processed = plugin.process(inPtrs.data(), outPtrs.data(), static_cast<int>(n));
    inProcess += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t0;
    if (!processed) {
      error = "process failed at frame " + std::to_string(pos);
      return false;
    }
    ++cost.blocks;
    pos += n;
  }
  // The last block's audio lasts until its end: so does the run.
  std::this_thread::sleep_until(start + std::chrono::duration<double>(static_cast<double>(frames) / sampleRate));
  const double seconds = static_cast<double>(frames) / sampleRate;
  cost.audioSeconds = seconds;
  // CPU seconds become milliseconds per second of audio: 0.05 s of CPU over 2 s of audio gives 25.
  cost.processMs = 1e3 * (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) / seconds;
  cost.audioThreadMs = 1e3 * (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart) / seconds;
  cost.inProcessMs = 1e3 * inProcess / seconds;
  return true;
}

long countDifferences(const Channels& input, const Channels& output) {
  // The modulo below needs at least one input channel.
  if (input.empty()) return -1;
  long diff = 0;
  for (size_t c = 0; c < output.size(); ++c) {
    const auto& in = input[c % input.size()];
    const auto& out = output[c];
    if (in.size() != out.size()) return -1;
    for (size_t i = 0; i < in.size(); ++i) {
      // Bitwise: -0.0 and 0.0 differ, NaN payloads count.
      if (std::memcmp(&in[i], &out[i], sizeof(float)) != 0) ++diff;
    }
  }
  return diff;
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    error = "cannot write " + path;
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed even after a short write, and the result counts: buffered bytes may first
  // reach the disk here, so a full disk can show up this late.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) error = "cannot write " + path;
  return written && closed;
}

void printHostMessage(const std::string& message) {
  std::printf("host: %s\n", message.c_str());
  std::fflush(stdout);
}

void printHostValues(const std::vector<std::pair<std::string, double>>& values) {
  std::string line = "values";
  for (const auto& [id, value] : values) {
    char text[64];
    // An entry longer than 63 characters is cut by snprintf rather than written past text.
    std::snprintf(text, sizeof text, " %s=%.9g", id.c_str(), value);
    line += text;
  }
  printHostMessage(line);
}

bool parseNumber(const char* text, double& value) {
  if (text == nullptr) return false;
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == 0 && std::isfinite(value);
}

}  // namespace ZovHost
