// zov-aax-host <module.so>: loads an AAX module of our layer, prints its
// effect descriptions and parameters, runs every stem layout on our host's
// test signal and checks that the audio passes through bit for bit and that
// the state chunk survives a round trip. Exit status 0 when everything held.
#include <cstdio>

#include "tools/aax_host/AaxHost.h"
#include "tools/host/HostAudio.h"

namespace {

constexpr AAX_CTypeID kStateChunk = AAX_FourCC("qFRN");
constexpr double kSampleRate = 48000.0;  // what the instance's controller answers

bool runLayout(const AaxHost::EffectRecord& effect, const AaxHost::ComponentRecord& component) {
  AaxHost::Instance instance(effect, component);
  if (AAX_Result r = instance.create(); r != AAX_SUCCESS) {
    std::printf("    create failed: %d\n", r);
    return false;
  }
  const int32_t frames = 512;
  const ZovHost::Channels in = ZovHost::makeTestSignal(instance.inputChannels(), frames, kSampleRate);
  ZovHost::Channels out;
  instance.process(in, out, frames);
  // Aux stems follow the main stem's channels; only the main ones carry the
  // input (a mono input feeds every main output).
  out.resize(size_t(AAX_STEM_FORMAT_CHANNEL_COUNT(component.outputFormat())));
  const bool same = ZovHost::countDifferences(in, out) == 0;
  std::printf("    pass-through: %s\n", same ? "bit for bit" : "DIFFERS");

  AaxHost::Instance::Chunk chunk, again;
  bool chunkOk = instance.saveChunk(kStateChunk, chunk) == AAX_SUCCESS &&
                 instance.restoreChunk(kStateChunk, chunk.data) == AAX_SUCCESS &&
                 instance.saveChunk(kStateChunk, again) == AAX_SUCCESS && again.data == chunk.data;
  std::printf("    chunk \"%s\" v%d, %zu bytes: %s\n", chunk.name.c_str(), chunk.version, chunk.data.size(),
              chunkOk ? "round trip ok" : "ROUND TRIP FAILED");
  return same && chunkOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <module.so>\n", argv[0]);
    return 2;
  }
  std::string error;
  auto module = AaxHost::Module::load(argv[1], error);
  if (!module) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  AaxHost::Catalogue catalogue;
  const AAX_Result described = module->describe(catalogue);
  std::printf("package: %s, manufacturer: %s, result %d\n",
              catalogue.packageNames.empty() ? "" : catalogue.packageNames[0].c_str(), catalogue.manufacturer.c_str(),
              described);
  bool ok = described == AAX_SUCCESS;
  for (const auto& effect : catalogue.effects) {
    std::printf("effect %s\n", effect.id.c_str());
    for (const auto& name : effect.names) std::printf("  name \"%s\"\n", name.c_str());
    for (const auto& component : effect.components) {
      std::printf("  component in 0x%X out 0x%X, native id %s\n", unsigned(component.inputFormat()),
                  unsigned(component.outputFormat()),
                  AaxHost::FourCCText(AAX_CTypeID(component.property(AAX_eProperty_PlugInID_Native))).c_str());
      ok &= runLayout(effect, component);
    }
    if (!effect.components.empty()) {
      AaxHost::Instance instance(effect, effect.components.back());
      if (instance.create() == AAX_SUCCESS)
        for (const auto& id : instance.parameterIds())
          std::printf("  parameter %s = %s\n", id.c_str(), instance.valueText(id).c_str());
    }
  }
  return ok ? 0 : 1;
}
