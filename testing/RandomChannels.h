// The channels of a host block, each filled with its own seeded noise
// (uniform in [-amplitude, amplitude)), and the pointer array a host hands
// to a plug-in's process call.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

namespace ZovTest {

struct RandomChannels {
  RandomChannels(int channels, int frames, unsigned seed = 1, float amplitude = 1.0f)
      : data(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames))) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> sample(-amplitude, amplitude);
    for (auto& channel : data) {
      for (float& s : channel) s = sample(random);
      pointers.push_back(channel.data());
    }
  }
  float** get() { return pointers.data(); }

  std::vector<std::vector<float>> data;
  std::vector<float*> pointers;
};

}  // namespace ZovTest
