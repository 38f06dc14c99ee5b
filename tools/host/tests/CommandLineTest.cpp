/*
 * Runs parseNumber over a table of texts, checking that trailing characters, empty or null text
 * and non-finite values are refused.
 */
#include "tools/host/CommandLine.h"

#include <gtest/gtest.h>

namespace {

using ZovHost::parseNumber;

TEST(CommandLine, ParseNumberTakesOnlyWholeFiniteNumbers) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"1.5", true, 1.5}, {"-3", true, -3.0}, {"1e3", true, 1000.0}, {"1.5x", false, 0},
      {"", false, 0},     {"nan", false, 0},  {"inf", false, 0},     {nullptr, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    double v = 0.0;
    EXPECT_EQ(parseNumber(c.text, v), c.ok);
    // After a refusal the output is not compared, so its content is left open.
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
}

}  // namespace
