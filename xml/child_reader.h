// Reads the children of one response element into the fields of a record,
// in order, each looked up by name.  A missing child ends the reading when
// children are required (the fields read before it stay written) and is
// skipped when they are optional.
#ifndef KOLVARIN_XML_CHILD_READER_H_
#define KOLVARIN_XML_CHILD_READER_H_

#include <cstdint>
#include <cstdlib>
#include <string>

#include "xml/response_document.h"

namespace kolvarin::xml {

enum class Children { kRequired, kOptional };

class ChildReader {
 public:
  explicit ChildReader(pugi::xml_node node, Children children = Children::kRequired)
      : node_(node), next_(node.first_child()), children_(children) {}

  // A text field of width W keeps at most W-2 bytes.
  template <std::size_t W>
  ChildReader& Text(const char* name, char (&field)[W]) {
    pugi::xml_node child;
    if (Find(name, &child)) StoreElementText(field, child);
    return *this;
  }
  ChildReader& Int(const char* name, std::int32_t* field) {
    pugi::xml_node child;
    if (Find(name, &child)) *field = ElementInt(child);
    return *this;
  }
  ChildReader& Int16(const char* name, std::int16_t* field) {
    pugi::xml_node child;
    if (Find(name, &child)) *field = ParseInt16(xml::Text(child));
    return *this;
  }
  // 1 when the text contains "true", else its decimal value.
  ChildReader& Flag(const char* name, std::int32_t* field) {
    pugi::xml_node child;
    if (Find(name, &child)) *field = ParseFlag(xml::Text(child));
    return *this;
  }
  ChildReader& Double(const char* name, double* field) {
    pugi::xml_node child;
    if (Find(name, &child)) {
      std::string text = xml::Text(child);
      *field = std::strtod(text.c_str(), nullptr);
    }
    return *this;
  }
  // A child that must be present but is not kept.
  ChildReader& Expect(const char* name) {
    pugi::xml_node child;
    Find(name, &child);
    return *this;
  }
  bool ok() const { return ok_; }

 private:
  // A child named `name`.  Children usually come in the order they are
  // read, so the search starts after the last child found and only then
  // goes back to the first child (with a name repeated out of order, the
  // one after the last child found is taken).
  bool Find(const char* name, pugi::xml_node* child) {
    if (!ok_) return false;
    if (NameMatches(next_.name(), name)) {  // a null node's name is empty
      *child = next_;
    } else {
      *child = next_ ? ChildFrom(next_, name) : pugi::xml_node();
      if (!*child) *child = Child(node_, name);
      if (!*child) {
        if (children_ == Children::kRequired) ok_ = false;
        return false;
      }
    }
    next_ = child->next_sibling();
    return true;
  }

  pugi::xml_node node_;
  pugi::xml_node next_;
  Children children_;
  bool ok_ = true;
};

}  // namespace kolvarin::xml

#endif  // KOLVARIN_XML_CHILD_READER_H_
