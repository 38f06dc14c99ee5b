// zov_pack: writes and lists the program's resource packs.
//
//   zov_pack build <pack file> <source file> <function> <name>=<path>...
//       packs the files under the given item names (in that order) and writes
//       the pack and a C++ source that defines `ResourcePackData <function>()`
//       over the same bytes, to be compiled into the library.
//   zov_pack list <pack file>
//       prints one line per item: name, unpacked length, storage.
//
// The output depends only on the inputs, so every build gives the same bytes.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gui_toolkit/graphics/PngEncoder.h"
#include "gui_toolkit/graphics/ResourceArchive.h"
#include "gui_toolkit/graphics/ResourcePackWriter.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: zov_pack build <pack file> <source file> <function> <name>=<path>...\n"
               "       zov_pack list <pack file>\n");
  return 2;
}

bool IsIdentifier(const std::string& s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

std::string SourceFor(const std::vector<uint8_t>& pack, const std::string& function) {
  std::string out;
  out.reserve(pack.size() * 4 + 512);
  out += "// Written by zov_pack at build time; do not edit.\n";
  out += "#include \"gui_toolkit/graphics/ResourceArchive.h\"\n\n";
  out += "namespace {\n";
  out += "alignas(16) const unsigned char kPack[" + std::to_string(pack.size() + 1) + "] =\n";
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < pack.size(); i += 64) {
    out += "    \"";
    for (size_t j = i; j < pack.size() && j < i + 64; ++j) {
      out += "\\x";
      out += kHex[pack[j] >> 4];
      out += kHex[pack[j] & 15];
    }
    out += "\"\n";
  }
  if (pack.empty()) out += "    \"\"\n";
  out += "    ;\n}  // namespace\n\n";
  out += "ResourcePackData " + function + "() { return {kPack, " + std::to_string(pack.size()) + "u}; }\n";
  return out;
}

int Build(int argc, char** argv) {
  if (argc < 5) return Usage();
  const std::string packPath = argv[2], sourcePath = argv[3], function = argv[4];
  if (!IsIdentifier(function)) {
    std::fprintf(stderr, "zov_pack: '%s' is not a function name\n", function.c_str());
    return 2;
  }
  std::vector<ResourcePackWriter::Item> items;
  for (int i = 5; i < argc; ++i) {
    const char* eq = std::strchr(argv[i], '=');
    if (eq == nullptr) return Usage();
    ResourcePackWriter::Item item;
    item.name.assign(argv[i], size_t(eq - argv[i]));
    if (!Gui::ReadFileBytes(eq + 1, item.bytes)) {
      std::fprintf(stderr, "zov_pack: cannot read %s\n", eq + 1);
      return 1;
    }
    items.push_back(std::move(item));
  }
  std::vector<uint8_t> pack;
  std::string error;
  if (!ResourcePackWriter::Build(items, pack, error)) {
    std::fprintf(stderr, "zov_pack: %s\n", error.c_str());
    return 1;
  }
  const std::string source = SourceFor(pack, function);
  if (!Gui::WriteFileBytes(packPath, pack) ||
      !Gui::WriteFileBytes(sourcePath, std::vector<uint8_t>(source.begin(), source.end()))) {
    std::fprintf(stderr, "zov_pack: cannot write the output\n");
    return 1;
  }
  return 0;
}

int List(int argc, char** argv) {
  if (argc != 3) return Usage();
  std::vector<uint8_t> pack;
  if (!Gui::ReadFileBytes(argv[2], pack) || pack.size() > 0xFFFFFFFFu) {
    std::fprintf(stderr, "zov_pack: cannot read %s\n", argv[2]);
    return 1;
  }
  Resource2Reader reader(pack.data(), uint32_t(pack.size()));
  if (reader.count() == 0) std::printf("(no items: empty or damaged pack)\n");
  for (int32_t i = 0; i < reader.count(); ++i) {
    const Resource2Entry* e = reader.entryAt(i);
    std::printf("%-32s %10u  %s\n", e->name, e->unpackedLength,
                e->storedLength > 0 ? ("zlib " + std::to_string(e->storedLength)).c_str() : "stored");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  if (std::strcmp(argv[1], "build") == 0) return Build(argc, argv);
  if (std::strcmp(argv[1], "list") == 0) return List(argc, argv);
  return Usage();
}
