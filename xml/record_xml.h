// The XML forms of the records: requests write them and answers are read
// back into them, field by field as their tables and forms say.
#ifndef KOLVARIN_XML_RECORD_XML_H_
#define KOLVARIN_XML_RECORD_XML_H_

#include <pugixml.hpp>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "records/record_table.h"
#include "records/tables.h"
#include "xml/child_reader.h"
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

// Appends <list> with one element per record of `records`, each in `form`.
template <typename T>
void WriteList(std::string* out, std::string_view list, const records::Form& form,
               std::vector<T>& items) {
  out->push_back('<');
  out->append(list);
  out->push_back('>');
  for (T& item : items) WriteRecord(out, form, &item);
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

template <typename T>
bool Read(pugi::xml_node node, T* record, Children children = Children::kRequired) {
  return ReadRecord(node, records::TableForm(*records::kTableOf<T>), record, children);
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

// A shape point: the first Lon and Lat elements inside the node, at any
// depth; a point without them gets empty fields.
void ReadPnt(pugi::xml_node node, Pnt* out);

// The points `path` selects below the root, read in one pass, as a long
// answer carries very many of them.
void ReadPnts(const ResponseDocument& document, std::string_view path, std::vector<Pnt>* out);

}  // namespace kolvarin::xml

#endif  // KOLVARIN_XML_RECORD_XML_H_
