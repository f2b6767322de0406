// Finds the children of one response element by name, in the order a
// record's fields are read.  A missing child ends the reading when children
// are required (the fields read before it stay written) and is skipped when
// they are optional.
#ifndef KOLVARIN_XML_CHILD_READER_H_
#define KOLVARIN_XML_CHILD_READER_H_

#include <string_view>

#include "xml/response_document.h"

namespace kolvarin::xml {

enum class Children { kRequired, kOptional };

class ChildReader {
 public:
  explicit ChildReader(pugi::xml_node node, Children children = Children::kRequired)
      : node_(node), next_(node.first_child()), children_(children) {}

  // The child called `name`: true when there is one.  A missing child ends
  // the reading when children are required (every later Find then fails
  // too) and is passed over when they are optional.
  bool Find(std::string_view name, pugi::xml_node* child) {
    if (!ok_) return false;
    if (FindFrom(name, child)) return true;
    if (children_ == Children::kRequired) ok_ = false;
    return false;
  }
  // The child called `name`, which may be missing whatever the children are.
  bool FindOptional(std::string_view name, pugi::xml_node* child) {
    return ok_ && FindFrom(name, child);
  }
  // Ends the reading as failed.
  void Fail() { ok_ = false; }
  bool ok() const { return ok_; }

 private:
  // Children usually come in the order they are read, so the search starts
  // after the last child found and only then goes back to the first child
  // (with a name repeated out of order, the one after the last child found
  // is taken).
  bool FindFrom(std::string_view name, pugi::xml_node* child) {
    if (NameMatches(next_.name(), name)) {  // a null node's name is empty
      *child = next_;
    } else {
      *child = next_ ? ChildFrom(next_, name) : pugi::xml_node();
      if (!*child) *child = Child(node_, name);
      if (!*child) return false;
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
