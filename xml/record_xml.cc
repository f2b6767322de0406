#include "xml/record_xml.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/number.h"
#include "records/copy.h"
#include "xml/request_text.h"

namespace kolvarin::xml {
namespace {

// The next text of a run's texts at *p (up to end), ended by kCutTextEnd,
// and whether it is ASCII; false when no whole text is left.  (A loop: each
// text is short.)
bool NextCutText(const char** p, const char* end, std::string_view* text, bool* ascii) {
  const char* start = *p;
  const char* q = start;
  unsigned high = 0;
  while (q < end && *q != kCutTextEnd) high |= static_cast<unsigned char>(*q++);
  if (q == end) return false;
  *text = std::string_view(start, static_cast<std::size_t>(q - start));
  *ascii = high < 0x80;
  *p = q + 1;
  return true;
}

using records::Field;
using records::FieldType;
using records::Form;
using records::Use;

// One element of a form: its name, its field and what becomes of it.
struct Element {
  std::string_view name;
  const Field& field;
  Use use;
};

template <typename Visit>
void ForEachElement(const Form& form, Visit visit) {
  const records::RecordTable& table = *form.table;
  if (form.items == nullptr) {
    for (std::size_t i = 0; i < table.count; ++i) {
      visit(Element{table.fields[i].name, table.fields[i], Use::kValue});
    }
    return;
  }
  for (std::size_t i = 0; i < form.count; ++i) {
    const records::FormItem& item = form.items[i];
    visit(Element{item.element, table.fields[item.field], item.use});
  }
}

// The form of a record field inside its record.
Form InnerForm(const Field& field) {
  return field.form != nullptr ? *field.form : records::TableForm(*field.record);
}

template <typename T>
T Load(const char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <typename T>
void StoreValue(char* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

// A caller's text field: at most width - 1 bytes, whether or not the caller
// terminated it.
std::string_view FieldText(const char* at, std::size_t width) {
  return std::string_view(at, strnlen(at, width - 1));
}

// Appends a value of the record: a text escaped and encoded, a number in
// decimal, a flag as true or false, a double with six decimals.
void AppendValue(std::string* out, const Field& field, Use use, char* at) {
  switch (field.type) {
    case FieldType::kText:
    case FieldType::kTag:
      if (use == Use::kTrimmed) records::TrimFilledField(at, field.width - 1u);
      EscapeAndEncode(out, FieldText(at, field.width));
      break;
    case FieldType::kInt:
      AppendNumber(out, Load<std::int32_t>(at));
      break;
    case FieldType::kFlag:
      out->append(Load<std::int32_t>(at) != 0 ? "true" : "false");
      break;
    case FieldType::kShort:
      AppendNumber(out, Load<std::int16_t>(at));
      break;
    case FieldType::kDouble:
      out->append(platform::FormatFixed6(Load<double>(at)));
      break;
    case FieldType::kRecord:
      break;  // never a value: records inside are compiled into their fields
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// A form compiled for writing: the fixed text between the values (tags, and
// the elements whose text never changes) merged into one piece each, so that
// writing a record is one append per value.

struct CompiledForm::Piece {
  std::string fixed;             // text before the value
  const Field* field = nullptr;  // null: the last piece, no value follows
  std::size_t offset = 0;        // of the value in the outer record
  Use use = Use::kValue;
};

namespace {

void Compile(std::string_view element, const Form& form, std::size_t base,
             std::vector<CompiledForm::Piece>* pieces, std::string* fixed) {
  auto tag = [fixed](std::string_view name, std::string_view opening, std::string_view end) {
    fixed->append(opening);
    fixed->append(name);
    fixed->append(end);
  };
  tag(element, "<", ">");
  ForEachElement(form, [&](const Element& e) {
    switch (e.use) {
      case Use::kZero:
        tag(e.name, "<", ">0");
        tag(e.name, "</", ">");
        return;
      case Use::kEmpty:
        tag(e.name, "<", ">");
        tag(e.name, "</", ">");
        return;
      case Use::kBare:
        tag(e.name, "<", "/>");
        return;
      case Use::kValue:
      case Use::kTrimmed:
      case Use::kBraced:
      case Use::kExpected:
      case Use::kOptional:
        break;
    }
    if (e.field.type == FieldType::kRecord) {
      Compile(e.name, InnerForm(e.field), base + e.field.offset, pieces, fixed);
      return;
    }
    tag(e.name, "<", e.use == Use::kBraced ? ">{" : ">");
    pieces->push_back(
        CompiledForm::Piece{std::move(*fixed), &e.field, base + e.field.offset, e.use});
    fixed->clear();
    tag(e.name, e.use == Use::kBraced ? "}</" : "</", ">");
  });
  tag(element, "</", ">");
}

}  // namespace

CompiledForm::CompiledForm(const Form& form, std::string_view element) {
  std::string fixed;
  Compile(element, form, 0, &pieces_, &fixed);
  pieces_.push_back(Piece{std::move(fixed)});
}

CompiledForm::CompiledForm(const Form& form) : CompiledForm(form, form.table->name) {}

CompiledForm::~CompiledForm() = default;

void CompiledForm::Write(std::string* out, void* record) const {
  char* base = static_cast<char*>(record);
  for (const Piece& piece : pieces_) {
    out->append(piece.fixed);
    if (piece.field != nullptr) AppendValue(out, *piece.field, piece.use, base + piece.offset);
  }
}

namespace {}  // namespace

void WriteRecord(std::string* out, const Form& form, void* record) {
  CompiledForm(form).Write(out, record);
}

void WriteRecord(std::string* out, std::string_view element, const Form& form, void* record) {
  CompiledForm(form, element).Write(out, record);
}

bool internal::ReadValue(pugi::xml_node child, const Field& field, char* at) {
  switch (field.type) {
    case FieldType::kText:
    case FieldType::kTag:
      StoreElementText(at, field.width, child);
      return true;
    case FieldType::kInt:
      StoreValue<std::int32_t>(at, ElementInt(child));
      return true;
    case FieldType::kFlag:
      StoreValue<std::int32_t>(at, ParseFlag(Text(child)));
      return true;
    case FieldType::kShort:
      StoreValue<std::int16_t>(at, ParseInt16(Text(child)));
      return true;
    case FieldType::kDouble:
      StoreValue<double>(at, platform::ParseDouble(Text(child)));
      return true;
    case FieldType::kRecord:
      return ReadRecord(child, InnerForm(field), at);
  }
  return false;
}

bool ReadRecord(pugi::xml_node node, const Form& form, void* record, Children children) {
  char* base = static_cast<char*>(record);
  ChildReader reader(node, children);
  if (form.items == nullptr) {
    // The table's own form, the usual one: every field by its name.
    const records::RecordTable& table = *form.table;
    for (std::size_t i = 0; i < table.count && reader.ok(); ++i) {
      const Field& field = table.fields[i];
      pugi::xml_node child;
      if (reader.Find(field.name, &child) &&
          !internal::ReadValue(child, field, base + field.offset)) {
        reader.Fail();
      }
    }
    return reader.ok();
  }
  ForEachElement(form, [&](const Element& e) {
    pugi::xml_node child;
    bool found =
        e.use == Use::kOptional ? reader.FindOptional(e.name, &child) : reader.Find(e.name, &child);
    if (!found || e.use == Use::kExpected) return;
    if (!internal::ReadValue(child, e.field, base + e.field.offset)) reader.Fail();
  });
  return reader.ok();
}

void ReadPnt(pugi::xml_node node, Pnt* p) {
  // The usual point: Lon, then Lat, each holding its text alone.  (A long
  // answer carries very many points; this asks the parser for little.)
  pugi::xml_node lon = node.first_child();
  pugi::xml_node lat = lon.next_sibling();
  if (NameMatches(lon.name(), "Lon") && NameMatches(lat.name(), "Lat") && !lon.first_child() &&
      !lat.first_child()) {
    StoreLeafText(p->Lon, lon.value());
    StoreLeafText(p->Lat, lat.value());
    return;
  }
  // Otherwise one pass over the children, as long as none has children of
  // its own that may hide a Lon or Lat coming first in document order.
  lon = pugi::xml_node();
  lat = pugi::xml_node();
  bool flat = true;
  for (pugi::xml_node child = node.first_child(); child && !(lon && lat);
       child = child.next_sibling()) {
    if (child.first_child()) {
      flat = false;
      break;
    }
    if (!lon && NameMatches(child, "Lon")) {
      lon = child;
    } else if (!lat && NameMatches(child, "Lat")) {
      lat = child;
    }
  }
  if (!flat) {
    lon = FirstDescendant(node, "Lon");
    lat = FirstDescendant(node, "Lat");
  }
  StoreElementText(p->Lon, lon);
  StoreElementText(p->Lat, lat);
}

void ReadPnts(const ResponseDocument& document, std::string_view path, PointList* out) {
  ReadPnts(document, path, Cut{}, out);
}

void ReadPnts(const ResponseDocument& document, std::string_view path, const Cut& cut,
              PointList* out) {
  out->Release();
  if (!document.root()) return;
  internal::ListPlace place = internal::PlaceOf(document, path);
  // Counted first, so that the list takes exactly its room, once: growing
  // by doubling would hold the old and the new block at once, megabytes
  // each for a long route.
  std::size_t count = 0;
  std::size_t text_bytes = 0;
  internal::ForEachItem(
      place, cut,
      [&](pugi::xml_node) {
        ++count;
        text_bytes += 2 * PointList::kTextMax;
        return true;
      },
      [&](std::string_view texts) {
        count += internal::CutTexts(texts) / 2;
        text_bytes += texts.size();
        return true;
      });
  out->reserve(count, text_bytes);
  // A point of two ASCII texts goes to the list as its texts stand, cut at
  // W-2 bytes as StoreLeafText cuts them; any other point is made a record
  // first, by the text rule.
  internal::ForEachItem(
      place, cut,
      [&](pugi::xml_node node) {
        Pnt record{};
        ReadPnt(node, &record);
        out->push_back(record);
        return true;
      },
      [&](std::string_view texts) {
        const char* p = texts.data();
        const char* end = p + texts.size();
        for (;;) {
          std::string_view lon;
          std::string_view lat;
          bool lon_ascii = false;
          bool lat_ascii = false;
          if (!NextCutText(&p, end, &lon, &lon_ascii) || !NextCutText(&p, end, &lat, &lat_ascii)) {
            break;
          }
          if (lon_ascii && lat_ascii) {
            out->Append(lon, lat);
          } else {
            Pnt record{};
            StoreLeafText(record.Lon, sizeof record.Lon, lon);
            StoreLeafText(record.Lat, sizeof record.Lat, lat);
            out->push_back(record);
          }
        }
        return true;
      });
}

namespace internal {

ListPlace PlaceOf(const ResponseDocument& document, std::string_view path) {
  ListPlace place;
  pugi::xml_node root = document.root();
  if (!root) return place;
  std::size_t slash = path.rfind('/');
  place.item = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (slash == std::string_view::npos) {
    place.parents.push_back(root);
  } else {
    place.parents = SelectFrom(root, path.substr(0, slash));
  }
  return place;
}

void ReadCutItem(const records::RecordTable& table, std::string_view* texts, char* base) {
  const char* p = texts->data();
  const char* end = p + texts->size();
  for (std::size_t i = 0; i < table.count; ++i) {
    const Field& f = table.fields[i];
    std::string_view text;  // a missing text reads as an empty one
    bool ascii = true;
    NextCutText(&p, end, &text, &ascii);
    char* at = base + f.offset;
    switch (f.type) {
      case FieldType::kText:
      case FieldType::kTag:
        StoreLeafText(at, f.width, text);
        break;
      case FieldType::kInt: {
        // The number rule reads a prefix of ASCII, the same in the text as
        // it came and in code page 932 (see ElementInt).
        std::int32_t value = ParseInt(text);
        std::memcpy(at, &value, sizeof value);
        break;
      }
      case FieldType::kFlag: {
        std::int32_t value = ParseFlag(LeafText(text));
        std::memcpy(at, &value, sizeof value);
        break;
      }
      case FieldType::kShort: {
        std::int16_t value = ParseInt16(LeafText(text));
        std::memcpy(at, &value, sizeof value);
        break;
      }
      case FieldType::kDouble:
      case FieldType::kRecord:
        break;  // never cut
    }
  }
  *texts = std::string_view(p, static_cast<std::size_t>(end - p));
}

}  // namespace internal

}  // namespace kolvarin::xml
