#pragma once
// The command lines of our tools (zov-host, zov-measure): options
// "--name" and "--name VALUE" in any order among the other arguments, the
// help list of every option with its default, and the messages for an
// option without its value or with a bad one.
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace ZovHost {

// A whole command-line argument as a finite number (strtod); false for
// anything else, trailing text included.
bool parseNumber(const char* text, double& value);

// One option for the help list: its name, its argument (empty for a
// switch), what it does and its default.
struct OptionHelp {
  const char* name;
  const char* argument;
  const char* meaning;
  const char* fallback;
};

// "  --name ARG   meaning (default: fallback)", a line per option.
void PrintOptions(std::FILE* to, const OptionHelp* options, size_t count);
template <size_t N>
void PrintOptions(std::FILE* to, const OptionHelp (&options)[N]) {
  PrintOptions(to, options, N);
}

// Walks the arguments one by one. The value calls take the argument after
// the current option; each answers false, with the error set, for a missing
// or bad value.
class CommandLine {
 public:
  CommandLine(int argc, char** argv) : argc_(argc), argv_(argv) {}

  // The next argument; false after the last one.
  bool next();
  const std::string& current() const { return current_; }
  bool is(const char* name) const { return current_ == name; }
  // The current argument starts with '-' (an option, known or not).
  bool isOption() const { return !current_.empty() && current_[0] == '-'; }

  // The value as it is.
  bool value(std::string& out);
  // A number from low to high, both included; with lowExcluded above low.
  bool number(double low, double high, double& out, bool lowExcluded = false);
  // One of the given words.
  bool word(std::initializer_list<const char*> words, std::string& out);
  // The value just taken is bad: "bad value for --name: 'value'".
  bool bad();
  // Any other failure, in the tool's words.
  bool fail(const std::string& message);
  const std::string& error() const { return error_; }

 private:
  int argc_;
  char** argv_;
  int index_ = 0;
  std::string current_;
  std::string value_;
  std::string error_;
};

}  // namespace ZovHost
