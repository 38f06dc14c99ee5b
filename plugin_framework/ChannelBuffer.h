// Framework::CNChannelBuffer: equally long float buffers, one per channel, each
// allocated aligned for vector loads.
//
// Users read channels, channelCount and frameCount directly. No operation
// locks; the owner decides who touches the buffer (the processor resizes
// under its analysis lock, the adapters use theirs on the audio thread).
// Copies and clears never run past the buffer: channel and frame counts are
// clamped to what it holds. Only resize allocates.
#pragma once

#include <cstdint>

#include "core/CriticalSectionLock.h"

namespace Framework {

class CNChannelBuffer {
 public:
  CNChannelBuffer();
  virtual ~CNChannelBuffer();
  CNChannelBuffer(const CNChannelBuffer&) = delete;
  CNChannelBuffer& operator=(const CNChannelBuffer&) = delete;

  // Frees what is there and allocates channels of frames zeroed samples; the
  // old samples are lost. When memory cannot be had, the buffer is left
  // empty (no channels, counts 0) and the answer is false.
  bool resize(uint32_t frames, uint32_t channelCount);
  void clear();
  void clearFrames(uint32_t frames);
  // The first min(channels, channelCount) channels, min(frames, frameCount)
  // samples each. A null source channel clears that channel's samples; a null
  // destination channel is skipped.
  void copyIn(float** source, int32_t channels, int32_t frames);
  void copyOut(float** destination, int32_t channels, int32_t frames);

  float** channels = nullptr;
  uint32_t channelCount = 0;
  uint32_t frameCount = 0;
  // Not taken by the buffer's operations; for the owner's use.
  Core::CriticalSectionLock lock;

 private:
  void release();
};

}  // namespace Framework
