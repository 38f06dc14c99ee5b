// The parameter model: skew curve and its inverse, clamping into normal and
// inverted ranges, which setters tell the listeners and in what order, the
// notify flag, listeners that come and go during a pass, and the guards
// against non-finite values and empty ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "plugin_framework/ParameterProperty.h"

namespace {

using Framework::ParameterProperty;

// Properties get their range by direct writes to the fields and are then driven through the
// setters. A normalised input goes through the skew curve into the plain range, is clamped and
// stored, and the listeners are told while notifyEnabled is set. Listeners append their names to
// one shared log, so its length counts calls and its order shows who was called first. Non-finite
// input is stopped before it changes anything or reaches a listener.
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Bypasses setMin, setMax and setSkew, so no listener is told and the stored value is not clamped.
// It may lie outside the new range until a test sets it.
ParameterProperty* Make(ParameterProperty& p, float min, float max, float skew = 0.0f) {
  p.min = min;
  p.max = max;
  p.skew = skew;
  return &p;
}

// Appends its name to a shared log on every call; may run an action.
struct Recording : Framework::ParameterChangeListener {
  Recording(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
  void parameterChanged(Framework::IPluginParameter*) override {
    // Logged before the action runs, so that entries from a nested pass come after this one.
    log.push_back(name);
    if (action) action();
  }
  std::string name;
  // Held by reference: the vector must outlive the listener, so tests declare it first.
  std::vector<std::string>& log;
  std::function<void()> action;
};

TEST(Parameter, SkewCurveWorkedExamples) {
  struct Case {
    float min, max, skew, normalized, plain;
  };
  // A skew of 1 bends 0.5 down to 1/3, which is 30 of 90; a skew of -1 bends it up to 2/3, which
  // is 60. The ends 0 and 1 stay put under skew. In the inverted range 10 to 0, a quarter of the
  // way is 7.5.
  const Case cases[] = {
      {0, 100, 0, 0.25f, 25}, {0, 90, 1, 0.5f, 30}, {0, 90, -1, 0.5f, 60}, {0, 90, 3, 0, 0},        {0, 90, 3, 1, 90},
      {0, 90, -3, 0, 0},      {0, 90, -3, 1, 90},   {-10, 10, 0, 0.5f, 0}, {10, 0, 0, 0.25f, 7.5f},
  };
  for (const Case& c : cases) {
    ParameterProperty p;
    Make(p, c.min, c.max, c.skew);
    EXPECT_NEAR(p.normalizedToPlain(c.normalized), c.plain, 1e-4) << c.skew << " " << c.normalized;
    EXPECT_NEAR(p.plainToNormalized(c.plain), c.normalized, 1e-5) << c.skew << " " << c.plain;
    p.setNormalizedValue(c.normalized);
    EXPECT_NEAR(p.getValue(), c.plain, 1e-4);
    EXPECT_NEAR(p.getNormalized(), c.normalized, 1e-5);
  }
  // Negating the skew inverts the curve, so passing n through k and then -k must return n.
  for (float k : {-2.0f, -0.5f, 0.5f, 4.0f})
    for (float n : {0.1f, 0.37f, 0.9f}) EXPECT_NEAR(Framework::SkewCurve(Framework::SkewCurve(n, k), -k), n, 1e-5);
}

TEST(Parameter, SettersClampButTheMappingDoesNot) {
  ParameterProperty p;
  Make(p, 0, 90, 1);
  p.setNormalizedValue(1.5f);
  EXPECT_EQ(p.getValue(), 90.0f);
  p.setNormalized(-3.0, Framework::kSourceHost);
  EXPECT_EQ(p.getValue(), 0.0f);
  ParameterProperty linear;
  Make(linear, 0, 100);
  // The mapping extends past the range: 1.5 of 0 to 100 is 150. Code that calls it directly has to
  // clamp for itself.
  EXPECT_NEAR(linear.normalizedToPlain(1.5), 150.0, 1e-4);
}

TEST(Parameter, ClampingIntoNormalAndInvertedRanges) {
  struct Case {
    float min, max, set, stored;
  };
  // In the inverted range 10 to 0 the larger end is still the upper limit, so 20 is stored as 10
  // and -5 as 0. A range of one point turns every finite value into that point.
  const Case cases[] = {{0, 1, 2, 1},   {0, 1, -1, 0}, {0, 1, 0.5f, 0.5f}, {10, 0, 20, 10},
                        {10, 0, -5, 0}, {10, 0, 5, 5}, {-5, -5, 3, -5}};
  for (const Case& c : cases) {
    ParameterProperty p;
    Make(p, c.min, c.max);
    p.setPlain(c.set);
    EXPECT_EQ(p.getValue(), c.stored) << c.min << ".." << c.max << " set " << c.set;
  }
}

// The width of this range is 0, so dividing by it would give NaN or infinity. The normalised value
// is defined as 0 instead, even for a plain value of 7 outside the range.
TEST(Parameter, EmptyRangeHasNormalisedZero) {
  ParameterProperty p;
  Make(p, 4, 4);
  p.setPlain(4);
  EXPECT_EQ(p.getNormalized(), 0.0);
  EXPECT_EQ(p.getValueNormalized(), 0.0f);
  EXPECT_EQ(p.plainToNormalized(7), 0.0);
  p.setDefault(4);
  EXPECT_EQ(p.getDefaultNormalized(), 0.0);
}

TEST(Parameter, NonFiniteValuesNeverBecomeValues) {
  std::vector<std::string> log;
  Recording listener("L", log);
  ParameterProperty p;
  Make(p, 0, 10);
  // Set before the listener is added, so this pass stays out of a log that must end empty.
  p.setPlain(3);
  p.setDefault(2);
  p.addListener(&listener, false);
  for (float bad : {kNaN, kInf, -kInf}) {
    p.setPlain(bad);
    p.setPlainFrom(nullptr, bad);
    p.setNormalizedValue(bad);
    p.setNormalized(static_cast<double>(bad), Framework::kSourceHost);
    p.setDefault(bad);
    p.setMin(bad);
    p.setMax(bad);
    p.setSkew(bad);
  }
  // Standard number parsing reads both words as values, so the text route needs the same guard as
  // the numeric setters.
  p.setValueFromText("nan");
  p.setValueFromText("inf");
  EXPECT_EQ(p.getValue(), 3.0f);
  EXPECT_EQ(p.getDefault(), 2.0f);
  EXPECT_EQ(p.getMin(), 0.0f);
  EXPECT_EQ(p.getMax(), 10.0f);
  EXPECT_EQ(p.getSkew(), 0.0f);
  EXPECT_TRUE(log.empty());
  // A finite value too large for f32 saturates and is then clamped.
  p.setNormalized(1e300, Framework::kSourceHost);
  EXPECT_EQ(p.getValue(), 10.0f);
  p.setValueFromText("-1e300");
  EXPECT_EQ(p.getValue(), 0.0f);
}

TEST(Parameter, WhichSettersTellTheListeners) {
  std::vector<std::string> log;
  Recording listener("L", log);
  ParameterProperty p;
  Make(p, 0, 1);
  p.addListener(&listener, false);
  struct Case {
    const char* what;
    std::function<void()> call;
    size_t passes;
  };
  const Case cases[] = {
      {"setPlain out of range", [&] { p.setPlain(2.0f); }, 1},
      {"setPlain unchanged", [&] { p.setPlain(p.getValue()); }, 1},
      {"setNormalized", [&] { p.setNormalized(0.3, Framework::kSourceControl); }, 1},
      {"setValueFromText", [&] { p.setValueFromText("20"); }, 1},
      {"resetToDefault", [&] { p.resetToDefault(); }, 1},
      {"setSkew", [&] { p.setSkew(1.0f); }, 1},
      {"setDefault", [&] { p.setDefault(0.5f); }, 0},
      {"setName", [&] { p.setName("x"); }, 0},
      {"setDisplayType", [&] { p.setDisplayType(3); }, 0},
      {"setHostVisible", [&] { p.setHostVisible(false); }, 0},
      {"setMin to the current minimum", [&] { p.setMin(p.getMin()); }, 0},
      {"setMin below the value", [&] { p.setPlain(0.5f), log.clear(), p.setMin(-1.0f); }, 0},
      {"setMin above the value", [&] { p.setMin(0.8f); }, 1},
      {"setMax below the value", [&] { p.setMax(0.9f), p.setPlain(0.9f), log.clear(), p.setMax(0.85f); }, 1},
  };
  // The cases share one property and run in table order, so each starts from the state left by the
  // one before. Lowering the minimum to -1 leaves the value 0.5 alone and is silent; raising it to
  // 0.8 then moves the value, which costs one pass. Two cases clear the log themselves so that
  // only their last call counts.
  for (const Case& c : cases) {
    log.clear();
    c.call();
    EXPECT_EQ(log.size(), c.passes) << c.what;
  }
  EXPECT_EQ(p.getValue(), 0.85f);
  EXPECT_EQ(p.getMin(), 0.8f);
}

TEST(Parameter, ListenersAreCalledLastRegisteredFirst) {
  std::vector<std::string> log;
  Recording a("A", log), b("B", log), c("C", log);
  ParameterProperty p;
  p.addListener(&a, false);
  p.addListener(&b, false);
  p.addListener(&c, false);
  // A second entry would show A twice in the log, and a move to the end would show it first.
  p.addListener(&a, false);  // already listed: not again
  p.setPlain(0.5f);
  EXPECT_EQ(log, (std::vector<std::string>{"C", "B", "A"}));
  log.clear();
  // The listener named as the source is skipped, so only C and A hear of the change.
  p.setPlainFrom(&b, 0.25f);
  EXPECT_EQ(log, (std::vector<std::string>{"C", "A"}));
  log.clear();
  p.setNormalizedFrom(&c, 0.75f);
  EXPECT_EQ(log, (std::vector<std::string>{"B", "A"}));
  log.clear();
  // Only B gets the immediate call; the other listeners hear nothing.
  p.addListener(&b, true);  // listed already, still called at once
  EXPECT_EQ(log, (std::vector<std::string>{"B"}));
  log.clear();
  p.removeListener(&b);
  p.setPlain(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"C", "A"}));
  log.clear();
  // The flag silences the listeners but not the setters: 0.2 is still stored.
  p.notifyEnabled = false;
  p.setPlain(0.2f);
  p.setSkew(2.0f);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(p.getValue(), 0.2f);
}

TEST(Parameter, ListenersMayRemoveThemselvesAndOthersDuringAPass) {
  std::vector<std::string> log;
  Recording a("A", log), b("B", log), c("C", log), late("late", log);
  ParameterProperty p;
  p.addListener(&a, false);
  p.addListener(&b, false);
  p.addListener(&c, false);
  // C runs first: it removes A (not yet called) and itself, and registers a
  // listener that this pass must not reach.
  c.action = [&] {
    // A was registered first and would be called last. Removing it takes effect within the running
    // pass, which must still reach B although the list has lost two entries and gained one.
    p.removeListener(&a);
    p.removeListener(&c);
    p.addListener(&late, false);
  };
  p.setPlain(1.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"C", "B"}));
  log.clear();
  // The new listener was registered last, so from this pass on it is called first.
  p.setPlain(0.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"late", "B"}));
  EXPECT_EQ(p.listeners.size(), 2);
  // A listener whose call changes the parameter again runs a nested pass.
  log.clear();
  // Lets only B's first call set the value; without it each nested pass would start another
  // without end.
  int depth = 0;
  b.action = [&] {
    if (depth++ == 0) p.setPlain(0.5f);
  };
  // The outer pass calls late and B. B then sets 0.5, which runs a whole inner pass over late and
  // B before the outer one returns, and the value stays at 0.5.
  p.setPlain(0.25f);
  EXPECT_EQ(log, (std::vector<std::string>{"late", "B", "late", "B"}));
  EXPECT_EQ(p.getValue(), 0.5f);
}

TEST(Parameter, IntegerAndSwitchReadings) {
  struct Case {
    float value;
    int32_t integer;
    bool on;
  };
  // The integer reading cuts towards zero after a small push away from it: the step lies between
  // 2.97 and 2.98, and mirrored for negative values. The switch reads on at 0.5 and off at 0.49.
  const Case cases[] = {{2.97f, 2, true},    {2.98f, 3, true}, {-2.98f, -3, false},
                        {-2.97f, -2, false}, {0.5f, 0, true},  {0.49f, 0, false}};
  for (const Case& c : cases) {
    ParameterProperty p;
    Make(p, -10, 10);
    p.setPlain(c.value);
    EXPECT_EQ(p.getValueInt(), c.integer) << c.value;
    EXPECT_EQ(p.getValueBool(), c.on) << c.value;
  }
  ParameterProperty huge;
  // 3e38 fits a float but not an int32_t, where a plain cast is undefined, so the reading must
  // saturate.
  Make(huge, -3e38f, 3e38f);
  huge.setPlain(3e38f);
  EXPECT_EQ(huge.getValueInt(), INT32_MAX);
}

TEST(Parameter, SetupCopiesTheDefinition) {
  std::vector<std::string> log;
  Recording listener("L", log);
  Framework::ParameterDefinition d;
  d.key = "GlobalInputGain";
  d.name = "Input Gain";
  d.shortName = "Gain";
  d.min = 0;
  d.max = 4;
  d.initialValue = 9;  // clamped
  d.defaultValue = 5;  // kept as given
  d.hostVisible = false;
  d.skew = 0.5f;
  d.displayType = Framework::kDisplayDecibel;
  d.id = 7;
  ParameterProperty p;
  p.addListener(&listener, false);
  p.setup(d);
  EXPECT_EQ(p.id, 7);
  EXPECT_STREQ(p.getKey(), "GlobalInputGain");
  EXPECT_STREQ(p.getName(), "Input Gain");
  EXPECT_STREQ(p.getShortName(), "Gain");
  EXPECT_STREQ(p.getUnit(), "dB");
  EXPECT_EQ(p.getValue(), 4.0f);
  EXPECT_EQ(p.getDefault(), 5.0f);
  EXPECT_EQ(p.getSkew(), 0.5f);
  EXPECT_EQ(p.getFlags(), 0);
  // Setup fills many fields but runs a single pass, and a listener added before it stays
  // registered.
  EXPECT_EQ(log.size(), 1u);
  // Unlike setup, the setter clamps the default: 5 becomes 4, the maximum.
  p.setDefault(5);
  EXPECT_EQ(p.getDefault(), 4.0f);
  p.setHostVisible(true);
  EXPECT_EQ(p.getFlags(), Framework::kParameterFlagHostVisible);
}

TEST(Parameter, TextsAreBoundedAndUnitsFollowTheDisplayType) {
  ParameterProperty p;
  EXPECT_STREQ(p.getUnit(), "%");
  // -1 stands for no host index, as it does for hidden parameters in a host map.
  EXPECT_EQ(p.hostIndex.load(), -1);
  EXPECT_EQ(p.visibleIndex, -1);
  const std::pair<int32_t, const char*> units[] = {{0, "ms"}, {1, "%"}, {2, "%"}, {3, "dB"}, {4, "dB"},
                                                   {5, "Hz"}, {6, ""},  {7, ""},  {12, ""},  {99, ""}};
  // An unlisted type such as 99 is stored as given and simply has an empty unit.
  for (const auto& [type, unit] : units) {
    p.setDisplayType(type);
    EXPECT_STREQ(p.getUnit(), unit) << type;
    EXPECT_EQ(p.getDisplayType(), type);
  }
  const std::string longName(200, 'n');
  p.setName(longName.c_str());
  // The name holds 127 characters and a zero, 128 bytes in all.
  EXPECT_EQ(std::string(p.getName()), longName.substr(0, 127));
  char name[130];
  std::memset(name, 'x', sizeof name);
  p.setName("Freeze");
  p.copyName(name);
  EXPECT_STREQ(name, "Freeze");
  // The whole 128 bytes are written, zeros after the text, so a caller's buffer must be that large
  // even for a short name.
  for (int i = 6; i < 128; ++i) EXPECT_EQ(name[i], 0) << i;
  EXPECT_EQ(name[128], 'x');  // nothing past the 128 bytes
  p.setKey(std::string(80, 'k').c_str());
  // Longer keys are cut to 63 characters, so two keys that differ only after that become equal.
  EXPECT_EQ(std::strlen(p.getKey()), 63u);
}

}  // namespace
