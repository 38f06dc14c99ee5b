/*
 * Manages the sample memory of a multichannel buffer and moves audio in and out of it. Resizing
 * always starts from an empty buffer and sets the public fields only once every channel has been
 * allocated, so the counts never promise memory that is not there. Clearing and copying derive
 * their lengths from those counts and do nothing on an empty buffer.
 */
#include "plugin_framework/ChannelBuffer.h"

#include <algorithm>
#include <climits>
#include <new>

#include "core/VectorOps.h"

namespace Framework {

CNChannelBuffer::CNChannelBuffer() { lock.init(); }

CNChannelBuffer::~CNChannelBuffer() {
  release();
  lock.destroy();
}

void CNChannelBuffer::release() {
  if (channels) {
    for (uint32_t c = 0; c < channelCount; ++c) Core::VecFree(channels[c]);
    delete[] channels;
  }
  channels = nullptr;
  channelCount = 0;
  frameCount = 0;
}

bool CNChannelBuffer::resize(uint32_t frames, uint32_t count) {
  release();
  // Lengths are passed on as int, so this limit also keeps the later casts of frameCount from
  // turning negative.
  if (frames > static_cast<uint32_t>(INT_MAX)) return false;
  float** array = new (std::nothrow) float*[count]();
  if (!array) return false;
  for (uint32_t c = 0; c < count; ++c) {
    // An allocator may answer null for a length of 0; keep one sample then.
    array[c] = Core::VecAlloc(frames > 0 ? static_cast<int>(frames) : 1);
    if (!array[c]) {
      // Channels before c were allocated and must be freed here, since the members do not refer to
      // them yet.
      for (uint32_t k = 0; k < c; ++k) Core::VecFree(array[k]);
      delete[] array;
      return false;
    }
    Core::VecZero(array[c], frames > 0 ? static_cast<int>(frames) : 1);
  }
  channels = array;
  channelCount = count;
  // For 0 frames this stays 0 although one sample was allocated, so copies and clears leave that
  // sample alone.
  frameCount = frames;
  return true;
}

void CNChannelBuffer::clear() { clearFrames(frameCount); }

void CNChannelBuffer::clearFrames(uint32_t frames) {
  const int n = static_cast<int>(std::min(frames, frameCount));
  for (uint32_t c = 0; c < channelCount; ++c) Core::VecZero(channels[c], n);
}

void CNChannelBuffer::copyIn(float** source, int32_t count, int32_t frames) {
  // Tested before the casts: a count of -1 would become 4294967295 and be clamped to the full
  // channelCount.
  if (!source || count <= 0 || frames <= 0) return;
  const uint32_t n = std::min(static_cast<uint32_t>(count), channelCount);
  const int length = static_cast<int>(std::min(static_cast<uint32_t>(frames), frameCount));
  for (uint32_t c = 0; c < n; ++c) {
    if (source[c])
      Core::VecMove(source[c], channels[c], length);
    else
      Core::VecZero(channels[c], length);
  }
}

void CNChannelBuffer::copyOut(float** destination, int32_t count, int32_t frames) {
  if (!destination || count <= 0 || frames <= 0) return;
  const uint32_t n = std::min(static_cast<uint32_t>(count), channelCount);
  const int length = static_cast<int>(std::min(static_cast<uint32_t>(frames), frameCount));
  for (uint32_t c = 0; c < n; ++c)
    if (destination[c]) Core::VecMove(channels[c], destination[c], length);
}

}  // namespace Framework
