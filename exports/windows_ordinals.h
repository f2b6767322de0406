// The ordinals of Kolvarin.dll, the Windows build of the library.
//
// The export table gives every function of the interface its ordinal.  The
// library's own additions have ordinal 0 there (the Linux build needs none);
// in the DLL they take kFirstAdditionOrdinal, kFirstAdditionOrdinal + 1 and
// so on, in the order of the table.  New additions therefore go at the end
// of the table: the ordinals already given never change.
#ifndef KOLVARIN_EXPORTS_WINDOWS_ORDINALS_H_
#define KOLVARIN_EXPORTS_WINDOWS_ORDINALS_H_

#include <cstddef>

#include "exports/export_table.h"

namespace kolvarin {

// Above every ordinal of the interface (1 to 281).
inline constexpr int kFirstAdditionOrdinal = 1000;

// The DLL's ordinal of entry `index` of kExportTable.
constexpr int WindowsOrdinal(std::size_t index) {
  if (kExportTable[index].ordinal != 0) return kExportTable[index].ordinal;
  int additions = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (kExportTable[i].ordinal == 0) ++additions;
  }
  return kFirstAdditionOrdinal + additions;
}

}  // namespace kolvarin

#endif  // KOLVARIN_EXPORTS_WINDOWS_ORDINALS_H_
