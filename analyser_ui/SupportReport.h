#pragma once
// The support report: a plain-text file on the user's desktop describing the
// machine, the host program and the product, written when the user presses
// Support on the System page.
//
// The report's text is built by pure functions over SystemFacts, so the same
// facts always give the same bytes; ReadSystemFacts gathers the facts of this
// machine (os-release and uname, /proc/cpuinfo, sysinfo, the user's account,
// /proc/self/exe). Lines end in LF; texts are UTF-8.
//
// Thread contract: GUI thread; the report is written silently (nothing tells
// the user whether it worked; the result is for tests).

#include <cstdint>
#include <ctime>
#include <string>

// What the report says about the machine.
struct SystemFacts {
  bool osKnown = false;    // uname answered
  std::string osName;      // PRETTY_NAME of os-release; may be empty
  std::string kernelName;  // uname: sysname, release, version, machine
  std::string kernelRelease;
  std::string kernelVersion;
  std::string machine;
  bool cpuKnown = false;      // /proc/cpuinfo could be read
  std::string cpuName;        // "model name"
  std::string cpuIdentifier;  // "<arch> Family f Model m Stepping s"
  std::string cpuVendor;      // "vendor_id"
  uint64_t totalMemoryBytes = 0;
  std::string userName;
  bool admin = false;      // effective user is root
  std::string executable;  // the host program's file
};

// Where the facts and the time come from; tests give fixed ones.
class ISystemFactsSource {
 public:
  virtual bool readFacts(SystemFacts& facts) = 0;
  virtual std::tm localTime() = 0;
  virtual std::string desktopFolder() = 0;  // empty when unknown

 protected:
  ~ISystemFactsSource() = default;
};

// This machine's facts.
ISystemFactsSource& LocalSystemFacts();

// The build's platform text and word size, one constant each.
extern const char* const kReportPlatform;  // "LINUX_64"

std::string AppendSystemInfo(const SystemFacts& facts, const std::tm& now);
std::string AppendHostInfo(const SystemFacts& facts, int32_t blockLength, float sampleRate, const char* interfaceName);
std::string ProductInfo(const char* productName, const char* versionText);
// "<folder>/<product>_support_<YYYY-MM-DD hh_mm_ss>.txt", one '/' between.
std::string SupportReportPath(const std::string& folder, const char* productName, const std::tm& now);

// Writes the report, replacing a report of the same name. The path written,
// or empty when nothing was written (no desktop folder, no facts, a failed
// write).
std::string WriteSupportReport(const char* productName, const char* versionText, int32_t blockLength, float sampleRate,
                               const char* interfaceName, const char* productSpecific,
                               ISystemFactsSource& source = LocalSystemFacts());
