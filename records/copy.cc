/*
 * Copies a record field by field as its table directs: text passes through CopyTextBounded,
 * numbers are copied raw, and nested records recurse through CopyFields. CopyRecord zeroes the
 * destination first, so bytes that no field writes stay zero.
 */
#include "records/copy.h"

#include <cstdint>
#include <cstring>

#include "platform/codepage.h"

namespace kolvarin::records {
namespace {

constexpr std::size_t kTagScan = 127;
constexpr std::size_t kTagKeep = 126;

// The common rule, with the number of bytes looked at (`scan`, at most the
// field's width - 1) and the number copied (`keep` <= scan).
void CopyTextBounded(char* dst, char* src, std::size_t scan, std::size_t keep) {
  TrimFilledField(src, scan);
  std::size_t len = strnlen(src, keep);
  // A NUL at src[len] means the text fits exactly and needs no cut.
  if (len == keep && src[len] != '\0') len = platform::Cp932CutPoint(src, len);
  std::memcpy(dst, src, len);
  dst[len] = '\0';
}

void CopyFields(const RecordTable& table, char* dst, char* src) {
  for (std::size_t i = 0; i < table.count; ++i) {
    const Field& f = table.fields[i];
    char* to = dst + f.offset;
    char* from = src + f.offset;
    switch (f.type) {
      case FieldType::kText:
        CopyText(to, from, f.width);
        // A field of nothing but blanks arrives here as one blank, because the trim spares byte 0.
        if (f.blank_is_empty && std::strcmp(to, " ") == 0) to[0] = '\0';
        break;
      case FieldType::kTag:
        CopyTag(to, from);
        break;
      case FieldType::kInt:
      case FieldType::kFlag:
      case FieldType::kShort:
      case FieldType::kDouble:
        std::memcpy(to, from, f.width);
        break;
      case FieldType::kRecord:
        CopyFields(*f.record, to, from);
        break;
    }
  }
}

}  // namespace

void TrimFilledField(char* field, std::size_t scan) {
  std::size_t n = strnlen(field, scan);
  // With a NUL inside scan, field[n] is that NUL and the loop ends at once. Four blanks with scan
  // 3 lose bytes 3, 2 and 1, leaving " ".
  for (std::size_t i = n; i > 0 && field[i] == ' '; --i) field[i] = '\0';
}

void CopyText(char* dst, char* src, std::size_t width) {
  CopyTextBounded(dst, src, width - 1, width - 1);
}

void CopyTag(char* dst, char* src) { CopyTextBounded(dst, src, kTagScan, kTagKeep); }

int CopyRecord(const RecordTable& table, void* dst, void* src) {
  if (dst == nullptr || src == nullptr) return -1;
  std::memset(dst, 0, table.size);
  CopyFields(table, static_cast<char*>(dst), static_cast<char*>(src));
  return 0;
}

}  // namespace kolvarin::records
