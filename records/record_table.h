// How the records of the interface are described: one table per record,
// listing its fields in layout order, and forms that give the order and the
// treatment of its elements in a request or an answer where these differ
// from the table.
//
// A field's name is also the name of its XML element.  The tables drive the
// copy of a record (records/copy.h), and with the forms its XML writer and
// reader (xml/record_xml.h).
#ifndef KOLVARIN_RECORDS_RECORD_TABLE_H_
#define KOLVARIN_RECORDS_RECORD_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace kolvarin::records {

enum class FieldType : std::uint8_t {
  kText,    // char[width]: NUL-terminated code page 932 text
  kTag,     // char[128]: the caller's free text, at most 126 bytes kept
  kInt,     // int32_t, decimal in XML
  kFlag,    // int32_t 0 or 1: "true"/"false" in requests, "true" or a number in answers
  kShort,   // int16_t: the low 16 bits of a decimal in answers
  kDouble,  // double: six decimals in requests
  kRecord,  // a record inside the record
};

struct RecordTable;
struct Form;

struct Field {
  std::string_view name;  // also the name of its element
  FieldType type;
  std::uint16_t offset;
  std::uint16_t width;  // bytes of the field
  // kRecord: the inner record, and its form inside this record (null: the
  // inner record's own table).
  const RecordTable* record = nullptr;
  const Form* form = nullptr;
  // kText: a text that is a single blank after the copy is stored empty.
  bool blank_is_empty = false;
};

struct RecordTable {
  const char* name;  // the record's element name
  const Field* fields;
  std::size_t count;
  std::size_t size;  // sizeof the record
};

// What becomes of a field in a form.
enum class Use : std::uint8_t {
  kValue,     // written from the field; read into the field
  kTrimmed,   // written from the field after the copy rule's trim of trailing
              // blanks, which changes the field itself when its text fills it
  kZero,      // written as 0, whatever the field holds
  kEmpty,     // written as an empty element, <X></X>
  kBare,      // written as a self-closing element, <X/>
  kBraced,    // written as the field's text between braces, {text}
  kExpected,  // read: the element must be there; the field keeps its value
  kOptional,  // read: a record that is read only when its element is there
};

struct FormItem {
  std::string_view element;
  std::uint8_t field;  // index into the record's table
  Use use;
};

// The elements of a record in a request or an answer, in order.  A form
// without items is the table's own (TableForm).
struct Form {
  const RecordTable* table;
  const FormItem* items;
  std::size_t count;
};

// The form a record takes where no other form is given: every field, by its
// own name, in table order.
constexpr Form TableForm(const RecordTable& table) { return Form{&table, nullptr, 0}; }

// Building tables and forms at compile time.

// The index of the field called name; a misspelt name stops the build.
constexpr std::uint8_t FieldIndex(const RecordTable& table, std::string_view name) {
  for (std::size_t i = 0; i < table.count; ++i) {
    if (table.fields[i].name == name) return static_cast<std::uint8_t>(i);
  }
  throw std::logic_error("no such field");
}

// The form item of field `name`, as element `element` (default: its name).
constexpr FormItem Item(const RecordTable& table, std::string_view name, Use use = Use::kValue,
                        std::string_view element = {}) {
  return FormItem{element.empty() ? name : element, FieldIndex(table, name), use};
}

template <std::size_t N>
constexpr Form MakeForm(const RecordTable& table, const FormItem (&items)[N]) {
  return Form{&table, items, N};
}

}  // namespace kolvarin::records

// One field of record type R: its name, type, place and width.
#define KOLVARIN_FIELD(R, name, type)                                                             \
  ::kolvarin::records::Field {                                                                    \
#name, ::kolvarin::records::FieldType::type, static_cast < std::uint16_t>(offsetof(R, name)), \
        static_cast < std::uint16_t>(sizeof(R::name))                                             \
  }
// A record field of record type R, with its inner record's table and form.
#define KOLVARIN_RECORD_FIELD(R, name, table, form)                   \
  ::kolvarin::records::Field {                                        \
#name, ::kolvarin::records::FieldType::kRecord,                   \
        static_cast < std::uint16_t>(offsetof(R, name)),              \
        static_cast < std::uint16_t>(sizeof(R::name)), &(table), form \
  }

#endif  // KOLVARIN_RECORDS_RECORD_TABLE_H_
