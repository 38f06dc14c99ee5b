/*
 * Collects facts about a Linux machine and the running host program and turns them, with the
 * product's own text, into one plain-text file. WriteSupportReport drives the work: it asks an
 * ISystemFactsSource for the folder, the time and the facts, hands them to the text builders and
 * writes the joined text in a single call. The builders take all they print as arguments and share
 * no state. LocalSource answers from the running system, and a fact it cannot read keeps its
 * default value instead of stopping the report.
 */
#include "analyser_ui/SupportReport.h"

#include <pwd.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <vector>

#include "core/PathHelpers.h"
#include "core/Shell.h"

const char* const kReportPlatform = "LINUX_64";

namespace {

// The attribute stands on a declaration of its own because GCC does not accept it after the
// parameter list of a definition. With it the compiler checks each call's arguments against the
// format.
void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats twice: the first pass only measures, the second fills a buffer of that size, so no text
// is cut. Measuring uses up a va_list, hence the copy. "%.2f GB" with 16.0 measures 8, the buffer
// gets 9 bytes for the terminator, and 8 are appended. An empty result or a format error appends
// nothing.
void AppendFormat(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n > 0) {
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    out.append(buffer.data(), static_cast<size_t>(n));
  }
  va_end(args);
}

// The limit n counts bytes, not characters.
std::string Cut(const std::string& text, size_t n) { return text.size() > n ? text.substr(0, n) : text; }

std::string Trim(const std::string& text) {
  const size_t a = text.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return std::string();
  const size_t b = text.find_last_not_of(" \t\r\n");
  return text.substr(a, b - a + 1);
}

// The value of KEY=VALUE in os-release form (quotes removed).
std::string OsReleaseValue(const std::string& path, const char* key) {
  std::ifstream in(path);
  std::string line;
  const std::string prefix = std::string(key) + "=";
  while (std::getline(in, line)) {
    // The prefix includes the "=" and must start the line, so the key NAME matches neither
    // PRETTY_NAME= nor NAME_X=. The first matching line wins.
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    std::string value = Trim(line.substr(prefix.size()));
    // Quotes are removed only as a matching pair; the size test keeps a single quote character
    // from counting as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return std::string();
}

class LocalSource final : public ISystemFactsSource {
 public:
  // The facts are gathered independently of each other after a full reset, so nothing of an
  // earlier reading survives. It returns true even when some of them are missing.
  bool readFacts(SystemFacts& f) override {
    f = SystemFacts();
    struct utsname u {};
    if (uname(&u) == 0) {
      f.osKnown = true;
      f.kernelName = u.sysname;
      f.kernelRelease = u.release;
      f.kernelVersion = u.version;
      f.machine = u.machine;
    }
    f.osName = OsReleaseValue("/etc/os-release", "PRETTY_NAME");
    if (f.osName.empty()) f.osName = OsReleaseValue("/usr/lib/os-release", "PRETTY_NAME");

    std::ifstream cpu("/proc/cpuinfo");
    if (cpu) {
      f.cpuKnown = true;
      std::string line, family, model, stepping;
      while (std::getline(cpu, line) && !line.empty()) {  // the first processor only
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string key = Trim(line.substr(0, colon));
        const std::string value = Trim(line.substr(colon + 1));
        // Keys are compared whole, since "model" and "model name" both occur in the same block.
        if (key == "model name")
          f.cpuName = value;
        else if (key == "vendor_id")
          f.cpuVendor = value;
        else if (key == "cpu family")
          family = value;
        else if (key == "model")
          model = value;
        else if (key == "stepping")
          stepping = value;
      }
      // Family 6, model 158 and stepping 10 on x86_64 give "x86_64 Family 6 Model 158 Stepping
      // 10". Processors listed without a "cpu family" line leave the identifier empty.
      if (!family.empty())
        f.cpuIdentifier = f.machine + " Family " + family + " Model " + model + " Stepping " + stepping;
    }

    struct sysinfo info {};
    // totalram counts units of mem_unit bytes; both are widened to 64 bits before multiplying, and
    // a unit of 0 is taken as one byte.
    if (sysinfo(&info) == 0) f.totalMemoryBytes = uint64_t(info.totalram) * uint64_t(info.mem_unit ? info.mem_unit : 1);

    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // getpwuid_r also returns 0 when the user has no entry, so found is tested as well. pw_name
    // points into buffer and is copied while that still exists.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) f.userName = found->pw_name;
    f.admin = geteuid() == 0;

    std::vector<char> exe(4096);
    // readlink writes no terminator; the returned length alone marks the end of the path.
    const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    if (n > 0) f.executable.assign(exe.data(), static_cast<size_t>(n));
    return true;
  }

  std::tm localTime() override {
    const std::time_t t = std::time(nullptr);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
  }

  std::string desktopFolder() override {
    return Core::SpecialFolderPathForwardSlashes(Core::kSpecialFolderDesktop, "");
  }
};

std::string OperatingSystemBlock(const SystemFacts& f) {
  if (!f.osKnown) return std::string();
  std::string out;
  if (!f.osName.empty()) out += f.osName + "\n";
  out += f.kernelName + " " + f.kernelRelease + "\n";
  out += "\nBuild " + f.kernelVersion + "\n\n";
  // "i386" to "i686" count as 32 bit: four characters, an "i" first and "86" from index 2.
  const char* bits = f.machine == "x86_64" || f.machine == "aarch64"                                        ? "64"
                     : (f.machine.size() == 4 && f.machine[0] == 'i' && f.machine.compare(2, 2, "86") == 0) ? "32"
                                                                                                            : "";
  out += std::string("System type: ") + bits + "-bit Operating System\n";
  out += "\n";
  return out;
}

}  // namespace

ISystemFactsSource& LocalSystemFacts() {
  static LocalSource source;
  return source;
}

std::string AppendSystemInfo(const SystemFacts& f, const std::tm& now) {
  std::string out;
  // tm_year counts from 1900 and tm_mon from 0, so January, stored as 0, prints as 01.
  AppendFormat(out, "%04d-%02d-%02d %02d:%02d:%02d\n\n", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour,
               now.tm_min, now.tm_sec);
  out += "-\n- System\n-\n\n";
  out += OperatingSystemBlock(f);
  if (f.cpuKnown) {
    AppendFormat(out, "Processor  : %s\n", Cut(f.cpuName, 127).c_str());
    AppendFormat(out, "Identifier : %s\n", Cut(f.cpuIdentifier, 127).c_str());
    AppendFormat(out, "Vendor     : %s\n\n", Cut(f.cpuVendor, 127).c_str());
  }
  // A GB is 2^30 bytes here: 17179869184 bytes print as 16.00.
  AppendFormat(out, "Installed memory (RAM): %.2f GB\n", double(float(double(f.totalMemoryBytes) / 1073741824.0)));
  AppendFormat(out, "\nUser       : %s\n", f.userName.c_str());
  AppendFormat(out, "Admin      : %s\n", f.admin ? "yes" : "no");
  return out;
}

std::string AppendHostInfo(const SystemFacts& f, int32_t blockLength, float sampleRate, const char* interfaceName) {
  std::string out = "\n-\n- Host\n-\n\n";
  AppendFormat(out, "Executable : %s\n\n", f.executable.c_str());
  // Linux programs carry no version resource.
  out += "VERSIONINFO\n";
  out += "not available!\n\n";
  AppendFormat(out, "MaxBufSize : %i\nSamplerate : %.0f\nInterface  : %s\n\n", blockLength, double(sampleRate),
               interfaceName ? interfaceName : "unknown");
  return out;
}

std::string ProductInfo(const char* productName, const char* versionText) {
  std::string out = "-\n- Product\n-\n\n";
  out += "Vendor     : Rizevoder Ruzuz / Virururad Audio\n";
  AppendFormat(out, "Product    : %s\n", productName ? productName : "");
  AppendFormat(out, "Version    : %s\n", versionText ? versionText : "");
  AppendFormat(out, "Platform   : %s\n", kReportPlatform);
  out += "\n";
  return out;
}

std::string SupportReportPath(const std::string& folder, const char* productName, const std::tm& now) {
  std::string path = folder;
  // The slash is added only where it is missing, so a folder gives the same path with or without
  // one at its end.
  if (!path.empty() && path.back() != '/') path += '/';
  AppendFormat(path, "%s_support_%04d-%02d-%02d %02d_%02d_%02d.txt", productName ? productName : "", now.tm_year + 1900,
               now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
  return path;
}

std::string WriteSupportReport(const char* productName, const char* versionText, int32_t blockLength, float sampleRate,
                               const char* interfaceName, const char* productSpecific, ISystemFactsSource& source) {
  const std::string product = ProductInfo(productName, versionText);
  const std::string folder = source.desktopFolder();
  // A relative folder is refused because it would be resolved against the host program's working
  // directory.
  if (folder.empty() || folder[0] != '/') return std::string();
  const std::string path = SupportReportPath(folder, productName, source.localTime());
  SystemFacts facts;
  if (!source.readFacts(facts)) return std::string();
  std::string text = AppendSystemInfo(facts, source.localTime());
  text += AppendHostInfo(facts, blockLength, sampleRate, interfaceName);
  text += product;
  if (productSpecific) text += productSpecific;
  // The length is passed on as 32 bits; a longer text would be cut by the cast below.
  if (text.size() > UINT32_MAX) return std::string();
  if (Core::WriteWholeFile(path.c_str(), text.data(), static_cast<uint32_t>(text.size())) != 0) return std::string();
  return path;
}
