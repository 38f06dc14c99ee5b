// The AAX adapter over a plug-in library that fails: its factory answers
// null or throws, its description function throws. No failure may reach
// the host as success, and no exception may cross into it.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "plugin_framework/PluginDescription.h"
#include "tools/aax_host/AaxHost.h"
#include "testing/InProcessEntries.h"

namespace {

// Stands in for a plug-in library whose entry functions fail on demand, and checks the result
// codes the AAX adapter gives its host. The tests choose a mode in the shared gFailure, which the
// description function and the factory below read when they are called. The mode must therefore be
// set before the call it should affect, and each test puts it back to kNone at its end.
enum class Failure { kNone, kNullPlugin, kThrowingPlugin, kThrowingDescription };
Failure gFailure = Failure::kNone;

}  // namespace

PluginDescriptionList GetPluginDescription() {
  if (gFailure == Failure::kThrowingDescription) throw std::runtime_error("description");
  PluginDescription d;
  d.code = MakeFourCharCode("Fail");
  d.name = "Failing";
  d.vendor = "Nobody";
  d.versionText = "0.0.1";
  PluginDescriptionList list;
  list.add(d);
  return list;
}

Framework::IPluginBase* CreatePluginInstance(Framework::HostServices*, uint32_t) {
  if (gFailure == Failure::kThrowingPlugin) throw std::bad_alloc();
  // Reached in every mode except kThrowingPlugin, kNone included, so no test here ever obtains a
  // plug-in.
  return nullptr;
}

namespace {

TEST(AaxFailure, AnInstanceWhosePluginCannotBeCreatedAnswersAnError) {
  struct Case {
    Failure failure;
    AAX_Result expected;
  };
  // The two failures must stay distinguishable: a null answer gives the creation error, while
  // std::bad_alloc gives the unknown-exception error.
  const Case cases[] = {{Failure::kNullPlugin, AAX_ERROR_PLUGIN_CREATION_FAILED},
                        {Failure::kThrowingPlugin, AAX_ERROR_UNKNOWN_EXCEPTION}};
  for (const Case& c : cases) {
    gFailure = Failure::kNone;
    std::string error;
    auto module = AaxHost::Module::fromEntryPoints(ZovTest::InProcessEntries(), error);
    ASSERT_TRUE(module) << error;
    AaxHost::Catalogue catalogue;
    ASSERT_EQ(module->describe(catalogue), AAX_SUCCESS);
    ASSERT_EQ(catalogue.effects.size(), 1u);
    // Switched only after describe has succeeded, because the instance needs a catalogue entry to
    // be built from.
    gFailure = c.failure;
    const auto& effect = catalogue.effects[0];
    AaxHost::Instance instance(effect, *effect.component(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo));
    EXPECT_EQ(instance.create(), c.expected);

    // What the host may still ask of the failed instance is answered
    // without a plug-in.
    uint32_t size = 0;
    EXPECT_EQ(instance.parameters()->GetChunkSize(AAX_FourCC("qFRN"), &size), AAX_ERROR_NULL_OBJECT);
    AAX_SPlugInChunk record{};
    // The record is zeroed, so it states a size of 0, and the answer expected is the size error,
    // not the null-object one above.
    EXPECT_EQ(instance.parameters()->GetChunk(AAX_FourCC("qFRN"), &record), AAX_ERROR_INCORRECT_CHUNK_SIZE);
    std::vector<std::vector<float>> out;
    std::vector<std::vector<float>> in(2, std::vector<float>(8, 0.5f));
    instance.prepare(in, 8);
    void* batch[1] = {instance.context()};
    // There is no result to compare: the call only has to return without a plug-in behind the
    // context.
    effect.component(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo)->process(batch, batch + 1);
    EXPECT_EQ(instance.createGui(), AAX_SUCCESS);
    EXPECT_EQ(instance.openView(batch), AAX_SUCCESS);
    instance.gui()->TimerWakeup();
    // Opening the view still reports one size to the host, with a width of 0 as there is no editor
    // to measure.
    ASSERT_EQ(instance.viewSizes().size(), 1u);
    EXPECT_EQ(instance.viewSizes()[0].horz, 0.0f);
  }
  gFailure = Failure::kNone;
}

TEST(AaxFailure, ADescriptionFunctionThatThrowsGivesAnErrorResult) {
  gFailure = Failure::kThrowingDescription;
  std::string error;
  auto module = AaxHost::Module::fromEntryPoints(ZovTest::InProcessEntries(), error);
  // Loading must succeed even in this mode, so the exception is met in describe, where it becomes
  // a result code.
  ASSERT_TRUE(module) << error;
  AaxHost::Catalogue catalogue;
  EXPECT_EQ(module->describe(catalogue), AAX_ERROR_UNKNOWN_EXCEPTION);
  // A failed describe must leave no partly registered effect behind.
  EXPECT_TRUE(catalogue.effects.empty());
  gFailure = Failure::kNone;
}

}  // namespace
