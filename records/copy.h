// The copy rule of the records that cross the interface.
//
// A copy zeroes the whole destination, copies numbers as they stand and
// copies each text field by CopyText.  Copies take a non-const source:
// CopyText trims, in the source itself, the trailing blanks of a field that
// fills its whole width.
#ifndef KOLVARIN_RECORDS_COPY_H_
#define KOLVARIN_RECORDS_COPY_H_

#include <cstddef>

#include "records/record_table.h"
#include "records/tables.h"

namespace kolvarin::records {

// The trim of the copy rule: when the first `scan` bytes of field hold no
// NUL, the run of blanks that ends at byte `scan` (the field's last byte)
// becomes NULs.  The field itself changes.
void TrimFilledField(char* field, std::size_t scan);

// Copies the text of a field of `width` bytes into a field of the same width:
// the trim above over width-1 bytes, then at most width-1 bytes, cut back so
// that no half of a double-byte character is left, and a terminator.
void CopyText(char* dst, char* src, std::size_t width);

// The Tag rule: the text is looked at up to 127 bytes, but at most 126 bytes
// are copied.
void CopyTag(char* dst, char* src);

// Copies the record src of the table's type into dst by the rule above;
// returns -1 when a pointer is null (nothing is written), else 0.
int CopyRecord(const RecordTable& table, void* dst, void* src);

template <typename T>
int Copy(T* dst, T* src) {
  static_assert(kHasTable<T>, "a record of the interface");
  return CopyRecord(*kTableOf<T>, dst, src);
}

}  // namespace kolvarin::records

#endif  // KOLVARIN_RECORDS_COPY_H_
