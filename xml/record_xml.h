// The XML forms of the records: requests write them and answers are read
// back into them, field by field as their tables and forms say.
#ifndef KOLVARIN_XML_RECORD_XML_H_
#define KOLVARIN_XML_RECORD_XML_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/point_list.h"
#include "records/record_table.h"
#include "records/tables.h"
#include "xml/child_reader.h"
#include "xml/list_splitter.h"
#include "xml/response_document.h"

namespace kolvarin::xml {

// ---------------------------------------------------------------------------
// Writing.

// Appends the record as element `element` (default: its table's name), its
// children as the form lists them.  Text fields are read within their width
// (an unterminated field ends at its last byte but one) and go through
// EscapeAndEncode; numbers are decimal, flags true or false, doubles have six
// decimals.  The record is not const: a kTrimmed item trims the field
// itself.
void WriteRecord(std::string* out, const records::Form& form, void* record);
void WriteRecord(std::string* out, std::string_view element, const records::Form& form,
                 void* record);

// A form made ready for writing many records: the text that never changes
// is assembled once.
class CompiledForm {
 public:
  explicit CompiledForm(const records::Form& form);
  CompiledForm(const records::Form& form, std::string_view element);
  ~CompiledForm();

  // Appends the record as WriteRecord does.
  void Write(std::string* out, void* record) const;

  struct Piece;

 private:
  std::vector<Piece> pieces_;
};

// Appends <list> with one element per record of `items`, each in `form`.
template <typename T>
void WriteList(std::string* out, std::string_view list, const records::Form& form,
               std::vector<T>& items) {
  CompiledForm compiled(form);
  out->push_back('<');
  out->append(list);
  out->push_back('>');
  for (T& item : items) compiled.Write(out, &item);
  out->append("</");
  out->append(list);
  out->push_back('>');
}

// ---------------------------------------------------------------------------
// Reading.

// Reads the children of node into the record as the form lists them: texts
// by the response text rule (a field of width W keeps at most W-2 bytes),
// numbers by the decimal rule, flags as 1 for a text containing "true".
// False when a required child is missing (the fields read before it stay
// written).  With Children::kOptional every missing child is passed over.
bool ReadRecord(pugi::xml_node node, const records::Form& form, void* record,
                Children children = Children::kRequired);

namespace internal {

// Reads one child into its field, whatever its type; false when a record
// inside could not be read.
bool ReadValue(pugi::xml_node child, const records::Field& field, char* at);

// One field of table T, read from its child: the field's type, name, place
// and width are known where this is compiled, so a record's reader comes
// out as if written field by field.
template <const records::RecordTable* T, std::size_t I>
inline void ReadField(ChildReader& reader, char* base) {
  constexpr records::Field f = T->fields[I];
  pugi::xml_node child;
  if (!reader.Find(f.name, &child)) return;
  char* at = base + f.offset;
  if constexpr (f.type == records::FieldType::kText || f.type == records::FieldType::kTag) {
    StoreElementText(at, f.width, child);
  } else if constexpr (f.type == records::FieldType::kInt) {
    std::int32_t value = ElementInt(child);
    std::memcpy(at, &value, sizeof value);
  } else if constexpr (f.type == records::FieldType::kFlag) {
    std::int32_t value = ParseFlag(Text(child));
    std::memcpy(at, &value, sizeof value);
  } else if constexpr (f.type == records::FieldType::kShort) {
    std::int16_t value = ParseInt16(Text(child));
    std::memcpy(at, &value, sizeof value);
  } else {
    // Doubles and records inside the record.
    if (!ReadValue(child, T->fields[I], at)) reader.Fail();
  }
}

template <const records::RecordTable* T, std::size_t... I>
inline bool ReadTable(pugi::xml_node node, char* base, Children children,
                      std::index_sequence<I...>) {
  ChildReader reader(node, children);
  (ReadField<T, I>(reader, base), ...);
  return reader.ok();
}

}  // namespace internal

// ReadRecord of the record's own table.
template <typename T>
bool Read(pugi::xml_node node, T* record, Children children = Children::kRequired) {
  constexpr const records::RecordTable* table = records::kTableOf<T>;
  return internal::ReadTable<table>(node, reinterpret_cast<char*>(record), children,
                                    std::make_index_sequence<table->count>{});
}

// A new list from the nodes, one record per node; false when one cannot be
// read (the records read before it are kept).
template <typename T>
bool ReadList(const std::vector<pugi::xml_node>& nodes, std::vector<T>* out) {
  out->assign(nodes.size(), T{});
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!Read(nodes[i], &(*out)[i])) {
      out->resize(i);
      return false;
    }
  }
  return true;
}

// Writes the i-th node over the i-th record of *list.  Nodes beyond the list
// are appended when `grow` is set, and ignored otherwise.  Returns the number
// of nodes read, or -1 when one cannot be read (the records before it stay
// written).
template <typename T>
int ReadInPlace(const std::vector<pugi::xml_node>& nodes, std::vector<T>* list, bool grow) {
  std::size_t count = grow ? nodes.size() : std::min(nodes.size(), list->size());
  if (list->size() < count) list->resize(count, T{});
  for (std::size_t i = 0; i < count; ++i) {
    if (!Read(nodes[i], &(*list)[i])) return -1;
  }
  return static_cast<int>(count);
}

// A record that an answer carries at most once: none leaves *out as it is;
// more than one, or one that cannot be read, is a failure.
template <typename T>
bool ReadAtMostOne(const std::vector<pugi::xml_node>& nodes, T* out,
                   Children children = Children::kRequired) {
  if (nodes.empty()) return true;
  if (nodes.size() > 1) return false;
  return Read(nodes.front(), out, children);
}

// ---------------------------------------------------------------------------
// Lists that went through a ListSplitter.

namespace internal {

// Where a list's items are: the elements the path selects but its last
// step, and that step.
struct ListPlace {
  std::vector<pugi::xml_node> parents;
  std::string_view item;
};
ListPlace PlaceOf(const ResponseDocument& document, std::string_view path);

// True for an element that stands for a run of cut items.
inline bool IsRun(pugi::xml_node node) { return std::strcmp(node.name(), kCutRunName) == 0; }

// Calls element(node) for each item at the place and run(texts) for each run
// the splitter made there (the first cut.runs elements of the run's name:
// any beyond them came with the answer, and are neither), in document
// order; stops at the first call that returns false, and then returns
// false.
template <typename OnElement, typename OnRun>
bool ForEachItem(const ListPlace& place, const Cut& cut, OnElement element, OnRun run) {
  std::size_t runs = 0;
  for (pugi::xml_node parent : place.parents) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
      if (NameMatches(child, place.item)) {
        if (!element(child)) return false;
      } else if (runs < cut.runs && IsRun(child)) {
        ++runs;
        if (!run(std::string_view(child.value()))) return false;
      }
    }
  }
  return true;
}

// The number of texts in the texts of a run.
inline std::size_t CutTexts(std::string_view texts) {
  return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), kCutTextEnd));
}

// Reads the record of one cut item from the texts at *texts, one per field
// of the table in its order (as CanCut allows), each ended by kCutTextEnd,
// and moves *texts past them.  Each text is read by its field's rule as the
// element that held it would be.
void ReadCutItem(const records::RecordTable& table, std::string_view* texts, char* base);

}  // namespace internal

// A new list from the items at `path` below the root, one record per item,
// as ReadList of the items' nodes, for a document whose body went through a
// ListSplitter with that list: the cut items are read in their place.
template <typename T>
bool ReadList(const ResponseDocument& document, std::string_view path, const Cut& cut,
              std::vector<T>* out) {
  constexpr const records::RecordTable* table = records::kTableOf<T>;
  internal::ListPlace place = internal::PlaceOf(document, path);
  // Counted first, so that the list takes its room once.
  std::size_t count = 0;
  internal::ForEachItem(
      place, cut,
      [&](pugi::xml_node) {
        ++count;
        return true;
      },
      [&](std::string_view texts) {
        count += internal::CutTexts(texts) / table->count;
        return true;
      });
  std::vector<T>(count).swap(*out);
  std::size_t read = 0;
  bool ok = internal::ForEachItem(
      place, cut, [&](pugi::xml_node node) { return Read(node, &(*out)[read++]); },
      [&](std::string_view texts) {
        for (std::size_t n = internal::CutTexts(texts) / table->count; n > 0 && read < count; --n) {
          internal::ReadCutItem(*table, &texts, reinterpret_cast<char*>(&(*out)[read++]));
        }
        return true;
      });
  if (!ok) out->resize(read - 1);
  return ok;
}

// A shape point: the first Lon and Lat elements inside the node, at any
// depth; a point without them gets empty fields.
void ReadPnt(pugi::xml_node node, Pnt* out);

// The points `path` selects below the root, read in one pass, as a long
// answer carries very many of them.
void ReadPnts(const ResponseDocument& document, std::string_view path, PointList* out);

// The same for a document whose body went through a ListSplitter with that
// list: each element standing for a run of cut points gives the run's
// points, in their place among the points left in the document.
void ReadPnts(const ResponseDocument& document, std::string_view path, const Cut& cut,
              PointList* out);

}  // namespace kolvarin::xml

#endif  // KOLVARIN_XML_RECORD_XML_H_
