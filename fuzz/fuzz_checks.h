// What the fuzz targets check of the texts, records and arrays the library
// hands back, and how a broken rule stops the run.
#ifndef KOLVARIN_FUZZ_FUZZ_CHECKS_H_
#define KOLVARIN_FUZZ_FUZZ_CHECKS_H_

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "kolvarin.h"
#include "platform/codepage.h"
#include "records/record_table.h"
#include "records/tables.h"

namespace kolvarin::fuzz {

// Stops the run with the rule that broke; libFuzzer then saves the input and
// prints the stack.
[[noreturn]] inline void Broken(const char* rule, const char* context, const char* file, int line) {
  std::fprintf(stderr, "\n*** fuzz rule broken: %s\n*** at %s:%d%s%s\n", rule, file, line,
               context[0] != '\0' ? ", in " : "", context);
  std::abort();
}

#define FUZZ_CHECK(condition) FUZZ_CHECK_IN(condition, "")
#define FUZZ_CHECK_IN(condition, context)                                                  \
  do {                                                                                     \
    if (!(condition)) ::kolvarin::fuzz::Broken(#condition, (context), __FILE__, __LINE__); \
  } while (0)

// A text of a field `width` bytes wide that the library filled from an
// answer (or kept as the caller gave it, short and plain): NUL-terminated
// within width - 2 bytes, code page 932, never ending inside a double-byte
// character.
inline void CheckText(const char* field, std::size_t width, const char* context) {
  const void* nul = std::memchr(field, '\0', width);
  FUZZ_CHECK_IN(nul != nullptr, context);
  auto n = static_cast<std::size_t>(static_cast<const char*>(nul) - field);
  FUZZ_CHECK_IN(n <= width - 2, context);
  FUZZ_CHECK_IN(platform::Cp932CutPoint(field, n) == n, context);
  bool ascii = true;
  for (std::size_t i = 0; i < n && ascii; ++i) ascii = static_cast<unsigned char>(field[i]) < 0x80;
  if (!ascii) FUZZ_CHECK_IN(platform::IsValidCp932(std::string_view(field, n)), context);
}

// Every text field of a record, by its table, records inside it included.
inline void CheckTexts(const records::RecordTable& table, const char* record) {
  for (std::size_t i = 0; i < table.count; ++i) {
    const records::Field& f = table.fields[i];
    if (f.type == records::FieldType::kText || f.type == records::FieldType::kTag) {
      CheckText(record + f.offset, f.width, table.name);
    } else if (f.type == records::FieldType::kRecord) {
      CheckTexts(*f.record, record + f.offset);
    }
  }
}

template <typename T>
void CheckTexts(const T& record) {
  CheckTexts(*records::kTableOf<T>, reinterpret_cast<const char*>(&record));
}

// The bytes of a record that belong to no field (its Reserved areas and
// padding) are zero: so a Get function copies a record out.
inline void MarkFields(const records::RecordTable& table, std::size_t base,
                       std::vector<unsigned char>* covered) {
  for (std::size_t i = 0; i < table.count; ++i) {
    const records::Field& f = table.fields[i];
    if (f.type == records::FieldType::kRecord) {
      MarkFields(*f.record, base + f.offset, covered);
    } else {
      std::memset(covered->data() + base + f.offset, 1, f.width);
    }
  }
}

// The offsets of the bytes of T that belong to no field, found once.
template <typename T>
const std::vector<std::size_t>& ReservedBytes() {
  static const std::vector<std::size_t> reserved = [] {
    std::vector<unsigned char> covered(sizeof(T), 0);
    MarkFields(*records::kTableOf<T>, 0, &covered);
    std::vector<std::size_t> offsets;
    for (std::size_t b = 0; b < sizeof(T); ++b) {
      if (covered[b] == 0) offsets.push_back(b);
    }
    return offsets;
  }();
  return reserved;
}

template <typename T>
void CheckReservedZero(const T& record) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  for (std::size_t b : ReservedBytes<T>()) {
    FUZZ_CHECK_IN(bytes[b] == 0, records::kTableOf<T>->name);
  }
}

// A record as a Get function copies it out: texts by the rule above,
// reserved bytes zero.
template <typename T>
void CheckCopiedOut(const T& record) {
  CheckTexts(record);
  CheckReservedZero(record);
}

template <typename T>
bool SameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// An array of n records of the caller's, between guard bytes that nothing
// may touch.  The records start as `fill` bytes.
template <typename T>
class Guarded {
 public:
  static constexpr std::size_t kGuard = 64;
  static constexpr unsigned char kGuardByte = 0xA5;

  explicit Guarded(std::size_t n, unsigned char fill = 0)
      : n_(n), bytes_(kGuard + n * sizeof(T) + kGuard, kGuardByte) {
    std::memset(bytes_.data() + kGuard, fill, n * sizeof(T));
  }

  // Never null, even for no records.
  T* data() { return reinterpret_cast<T*>(bytes_.data() + kGuard); }
  T& operator[](std::size_t i) { return data()[i]; }
  std::size_t size() const { return n_; }

  void CheckGuards(const char* context) const {
    for (std::size_t i = 0; i < kGuard; ++i) {
      FUZZ_CHECK_IN(bytes_[i] == kGuardByte, context);
      FUZZ_CHECK_IN(bytes_[bytes_.size() - 1 - i] == kGuardByte, context);
    }
  }

  // The records' bytes, to compare with later.
  std::vector<unsigned char> Snapshot() const {
    return std::vector<unsigned char>(bytes_.begin() + kGuard, bytes_.end() - kGuard);
  }
  // True when record i holds the bytes it held in `snapshot`.
  bool Unchanged(const std::vector<unsigned char>& snapshot, std::size_t i) const {
    return std::memcmp(bytes_.data() + kGuard + i * sizeof(T), snapshot.data() + i * sizeof(T),
                       sizeof(T)) == 0;
  }

 private:
  std::size_t n_;
  std::vector<unsigned char> bytes_;
};

// Copies text into a caller's field, NUL-terminated.
template <std::size_t W>
void Put(char (&field)[W], const char* text) {
  std::memset(field, 0, W);
  std::strncpy(field, text, W - 1);
}

}  // namespace kolvarin::fuzz

#endif  // KOLVARIN_FUZZ_FUZZ_CHECKS_H_
