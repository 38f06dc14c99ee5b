/*
 * Walks a tool's arguments with a single index: next() steps onto an argument, and value() steps
 * once more to take the one after it. number() and word() get their text from value() and then
 * check it. A failure goes through fail(), which stores the message and returns false, so a caller
 * can return the result directly.
 */
#include "tools/host/CommandLine.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ZovHost {

bool parseNumber(const char* text, double& value) {
  if (text == nullptr) return false;
  char* end = nullptr;
  // An empty text converts nothing and leaves end at text; "5x" stops at the x; "1e999" becomes
  // infinity. The return line refuses all three.
  value = std::strtod(text, &end);
  return end != text && *end == 0 && std::isfinite(value);
}

void PrintOptions(std::FILE* to, const OptionHelp* options, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const OptionHelp& o = options[i];
    const std::string left = std::string(o.name) + (*o.argument ? std::string(" ") + o.argument : "");
    std::fprintf(to, "  %-22s %s (default: %s)\n", left.c_str(), o.meaning, o.fallback);
  }
}

bool CommandLine::next() {
  if (index_ + 1 >= argc_) return false;
  current_ = argv_[++index_];
  return true;
}

bool CommandLine::value(std::string& out) {
  if (index_ + 1 >= argc_) return fail(current_ + " needs a value");
  value_ = argv_[++index_];
  out = value_;
  return true;
}

bool CommandLine::number(double low, double high, double& out, bool lowExcluded) {
  std::string text;
  if (!value(text)) return false;
  double d = 0.0;
  // out is written after this test, so a refused value leaves the caller's default alone.
  if (!parseNumber(text.c_str(), d) || d < low || (lowExcluded && d == low) || d > high) return bad();
  out = d;
  return true;
}

bool CommandLine::word(std::initializer_list<const char*> words, std::string& out) {
  std::string text;
  if (!value(text)) return false;
  for (const char* w : words)
    if (text == w) {
      out = text;
      return true;
    }
  return bad();
}

bool CommandLine::bad() { return fail("bad value for " + current_ + ": '" + value_ + "'"); }

bool CommandLine::fail(const std::string& message) {
  error_ = message;
  return false;
}

}  // namespace ZovHost
