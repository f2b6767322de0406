// Writes what the export table says of Kolvarin.dll: the module-definition
// file the DLL is linked with ("def"), or one "ordinal name" line per export
// ("list"), which the test of the built DLL compares with its export
// directory.  Built for the build machine and run during the build, so that
// the table in exports/ stays the only list of the exports.
#include <cstdio>
#include <cstring>

#include "exports/windows_ordinals.h"

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "def") != 0 && std::strcmp(argv[1], "list") != 0)) {
    std::fprintf(stderr, "usage: %s def|list OUTPUT\n", argv[0]);
    return 2;
  }
  bool def = std::strcmp(argv[1], "def") == 0;
  std::FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  if (def) std::fputs("LIBRARY \"Kolvarin.dll\"\nEXPORTS\n", out);
  constexpr std::size_t kCount = sizeof kolvarin::kExportTable / sizeof kolvarin::kExportTable[0];
  for (std::size_t i = 0; i < kCount; ++i) {
    const char* name = kolvarin::kExportTable[i].name;
    int ordinal = kolvarin::WindowsOrdinal(i);
    if (def) {
      std::fprintf(out, "  %s @%d\n", name, ordinal);
    } else {
      std::fprintf(out, "%d %s\n", ordinal, name);
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
