#include "xml/record_xml.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "records/copy.h"
#include "xml/request_text.h"

namespace kolvarin::xml {
namespace {

using records::Field;
using records::FieldType;
using records::Form;
using records::Use;

// One element of a form: its name, its field and what becomes of it.
struct Element {
  const char* name;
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

void OpenTag(std::string* out, std::string_view name) {
  out->push_back('<');
  out->append(name);
  out->push_back('>');
}

void CloseTag(std::string* out, std::string_view name) {
  out->append("</");
  out->append(name);
  out->push_back('>');
}

void WriteValue(std::string* out, const Element& e, char* at) {
  switch (e.field.type) {
    case FieldType::kText:
    case FieldType::kTag:
      AppendText(out, e.name, FieldText(at, e.field.width));
      break;
    case FieldType::kInt:
      AppendInt(out, e.name, Load<std::int32_t>(at));
      break;
    case FieldType::kFlag:
      AppendBool(out, e.name, Load<std::int32_t>(at));
      break;
    case FieldType::kShort:
      AppendInt(out, e.name, Load<std::int16_t>(at));
      break;
    case FieldType::kDouble: {
      // Fixed notation with six decimals, whatever the size of the value.
      double value = Load<double>(at);
      int n = std::snprintf(nullptr, 0, "%f", value);
      std::string digits(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
      std::snprintf(&digits[0], digits.size() + 1, "%f", value);
      OpenTag(out, e.name);
      out->append(digits);
      CloseTag(out, e.name);
      break;
    }
    case FieldType::kRecord:
      WriteRecord(out, e.name, InnerForm(e.field), at);
      break;
  }
}

void WriteElement(std::string* out, const Element& e, char* at) {
  switch (e.use) {
    case Use::kTrimmed:
      records::TrimFilledField(at, e.field.width - 1u);
      WriteValue(out, e, at);
      break;
    case Use::kZero:
      OpenTag(out, e.name);
      out->push_back('0');
      CloseTag(out, e.name);
      break;
    case Use::kEmpty:
      OpenTag(out, e.name);
      CloseTag(out, e.name);
      break;
    case Use::kBare:
      out->push_back('<');
      out->append(e.name);
      out->append("/>");
      break;
    case Use::kBraced:
      OpenTag(out, e.name);
      out->push_back('{');
      EscapeAndEncode(out, FieldText(at, e.field.width));
      out->push_back('}');
      CloseTag(out, e.name);
      break;
    case Use::kValue:
    case Use::kExpected:
    case Use::kOptional:
      WriteValue(out, e, at);
      break;
  }
}

bool ReadValue(pugi::xml_node child, const Field& field, char* at) {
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
      StoreValue<double>(at, std::strtod(Text(child).c_str(), nullptr));
      return true;
    case FieldType::kRecord:
      return ReadRecord(child, InnerForm(field), at);
  }
  return false;
}

}  // namespace

void WriteRecord(std::string* out, const Form& form, void* record) {
  WriteRecord(out, form.table->name, form, record);
}

void WriteRecord(std::string* out, std::string_view element, const Form& form, void* record) {
  char* base = static_cast<char*>(record);
  OpenTag(out, element);
  ForEachElement(form, [&](const Element& e) { WriteElement(out, e, base + e.field.offset); });
  CloseTag(out, element);
}

bool ReadRecord(pugi::xml_node node, const Form& form, void* record, Children children) {
  char* base = static_cast<char*>(record);
  ChildReader reader(node, children);
  ForEachElement(form, [&](const Element& e) {
    pugi::xml_node child;
    bool found = e.use == Use::kOptional ? reader.FindOptional(e.name, &child)
                                         : reader.Find(e.name, &child);
    if (!found || e.use == Use::kExpected) return;
    if (!ReadValue(child, e.field, base + e.field.offset)) reader.Fail();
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

void ReadPnts(const ResponseDocument& document, std::string_view path, std::vector<Pnt>* out) {
  out->clear();
  if (!document.root()) return;
  ForEachSelected(document.root(), path, [out](pugi::xml_node node) {
    out->emplace_back();
    ReadPnt(node, &out->back());
  });
}

}  // namespace kolvarin::xml
