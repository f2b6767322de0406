// The records of the interface as the tool prints them: one table per
// record, listing its fields in layout order by the names the interface
// gives them.  The reserved areas have no entry.
#ifndef KOLVARIN_TOOLS_CLI_RECORDS_H_
#define KOLVARIN_TOOLS_CLI_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "kolvarin.h"

namespace kolvarin_cli {

// One printed value: a text (UTF-8), a whole number or a real number; or
// nothing.
struct Value {
  enum class Kind { kNone, kText, kInteger, kReal };
  Kind kind = Kind::kNone;
  std::string text;
  long long integer = 0;
  double real = 0;

  Value() = default;
  Value(std::string t) : kind(Kind::kText), text(std::move(t)) {}  // NOLINT: implicit
  Value(long long i) : kind(Kind::kInteger), integer(i) {}         // NOLINT: implicit
  Value(double r) : kind(Kind::kReal), real(r) {}                  // NOLINT: implicit
};

struct Field {
  enum class Kind { kText, kInt32, kInt16, kReal };
  std::string name;
  Kind kind;
  std::size_t offset;
  std::size_t width;
  // The record field this one lies in ("AddressItem"), or empty.
  std::string group;
};

// A record type: its name and its fields.
struct RecordType {
  std::string name;
  std::vector<Field> fields;
};

// The value of `field` in the record at `record`; texts converted to UTF-8.
Value Read(const Field& field, const void* record);

template <typename T>
constexpr Field::Kind KindOf() {
  if constexpr (std::is_array_v<T>) {
    static_assert(std::is_same_v<std::remove_extent_t<T>, char>, "text fields are char arrays");
    return Field::Kind::kText;
  } else if constexpr (std::is_same_v<T, int32_t>) {
    return Field::Kind::kInt32;
  } else if constexpr (std::is_same_v<T, int16_t>) {
    return Field::Kind::kInt16;
  } else {
    static_assert(std::is_same_v<T, double>, "fields are texts, integers or doubles");
    return Field::Kind::kReal;
  }
}

// The field `member` of record type `R`, named as in the interface.
#define KOLVARIN_CLI_FIELD(R, member)                                              \
  ::kolvarin_cli::Field {                                                          \
#member, ::kolvarin_cli::KindOf < decltype(R::member)>(), offsetof(R, member), \
        sizeof(R::member), std::string()                                           \
  }

// The fields of the record type that lies at `offset` in another record, as
// fields of that other record in the group `group`.
std::vector<Field> Embedded(const std::string& group, std::size_t offset, const RecordType& inner);

// The printed form of each record of the interface.
const RecordType& TypeOf(const Environ*);
const RecordType& TypeOf(const Param*);
const RecordType& TypeOf(const Loc*);
const RecordType& TypeOf(const Pnt*);
const RecordType& TypeOf(const Rn*);
const RecordType& TypeOf(const Trd*);
const RecordType& TypeOf(const NWInfo*);
const RecordType& TypeOf(const GeoLoc*);
const RecordType& TypeOf(const UserInformation*);
const RecordType& TypeOf(const GeoItem*);
const RecordType& TypeOf(const GeoInfo*);
const RecordType& TypeOf(const GeoAddressItem*);
const RecordType& TypeOf(const SearchAddressItem*);
const RecordType& TypeOf(const CreateFullAddressByCodeItem*);
const RecordType& TypeOf(const SearchAddressCodeItem*);
const RecordType& TypeOf(const GetNearestAddressItem*);
const RecordType& TypeOf(const SearchZipItem*);
const RecordType& TypeOf(const ZipItem*);

template <typename R>
const RecordType& TypeOf() {
  return TypeOf(static_cast<const R*>(nullptr));
}

}  // namespace kolvarin_cli

#endif  // KOLVARIN_TOOLS_CLI_RECORDS_H_
