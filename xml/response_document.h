// Response reading: a parsed SOAP response, path selection, element text in
// code page 932, and the rules by which texts become fields.
//
// Nothing here throws: a missing node or a malformed document is reported
// through return values, and readers turn it into their failure codes.
#ifndef KOLVARIN_XML_RESPONSE_DOCUMENT_H_
#define KOLVARIN_XML_RESPONSE_DOCUMENT_H_

#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kolvarin::xml {

// Longest element text, in bytes of code page 932, that is ever converted;
// the fields it goes into are far smaller.
constexpr std::size_t kElementTextMax = 1023;

class ResponseDocument {
 public:
  ResponseDocument() = default;
  // Gives the body's storage back for the next exchange.
  ~ResponseDocument();
  ResponseDocument(const ResponseDocument&) = delete;
  ResponseDocument& operator=(const ResponseDocument&) = delete;

  // Parses a UTF-8 response body (taken over: parsed in place).  False when
  // it is not a well-formed document with a root element.  A document type
  // declaration is skipped; entities other than the five predefined ones and
  // character references are never expanded.  An element's text before its
  // first child is the element's own value (pugi::xml_node::value()), not a
  // text node; text after a child is a text node as usual.
  bool Load(std::string body);

  // The elements a path selects, in document order, starting from the root
  // element.  Steps are separated by '/'; a step with a prefix matches that
  // name as written, a step without one matches the local name in any
  // namespace.  A step with the prefix "soap" ("soap:Body") also matches its
  // local name in the SOAP 1.1 envelope namespace, whatever prefix declares
  // it there, or as the default namespace.
  std::vector<pugi::xml_node> Select(std::string_view path) const;
  // The first element a path selects (empty when none).
  pugi::xml_node First(std::string_view path) const;

  pugi::xml_node root() const { return root_; }

 private:
  std::string buffer_;
  pugi::xml_document document_;
  pugi::xml_node root_;
};

// The elements a relative path selects below node, in document order.
std::vector<pugi::xml_node> SelectFrom(pugi::xml_node node, std::string_view path);

// True when node is an element whose name matches `step` like a path step.
bool NameMatches(pugi::xml_node node, std::string_view step);
// The same for a node's name (pugi::xml_node::name()), without the
// namespaces in scope: a "soap" step matches only its name as written.
bool NameMatches(const char* name, std::string_view step);
// The same for a name not yet in a document (a name the parser would read
// as written).  Inline: the list splitter asks it for every item.
inline bool NameMatches(std::string_view name, std::string_view step) {
  auto same = [](const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  };
  if (name.size() == step.size() && same(name.data(), step.data(), step.size())) {
    return !step.empty();  // the name as written
  }
  // An unprefixed step matches the local name.
  if (step.find(':') != std::string_view::npos) return false;
  std::size_t colon = name.find(':');
  return colon != std::string_view::npos && name.size() - colon - 1 == step.size() &&
         same(name.data() + colon + 1, step.data(), step.size());
}

// Calls visit(node) for every element a path selects below node, in
// document order, without collecting them first; returns how many.
template <typename Visit>
std::size_t ForEachSelected(pugi::xml_node node, std::string_view path, Visit visit) {
  std::size_t slash = path.rfind('/');
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t count = 0;
  auto visit_children = [&](pugi::xml_node parent) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
      if (NameMatches(child, last)) {
        visit(child);
        ++count;
      }
    }
  };
  if (slash == std::string_view::npos) {
    visit_children(node);
  } else {
    for (pugi::xml_node parent : SelectFrom(node, path.substr(0, slash))) visit_children(parent);
  }
  return count;
}

// The first child element of node named `name` (matched like a path step);
// empty when there is none.
pugi::xml_node Child(pugi::xml_node node, std::string_view name);
// The first element named `name` among start and its following siblings.
pugi::xml_node ChildFrom(pugi::xml_node start, std::string_view name);
// The first element below node, in document order and at any depth, whose
// name matches `name` like a path step.
pugi::xml_node FirstDescendant(pugi::xml_node node, std::string_view name);
// The child element a relative path names ("DistCalc/ResultMessage").
pugi::xml_node Descendant(pugi::xml_node node, std::string_view path);

// The text content of an element (all its text, descendants included),
// converted to code page 932 (characters it lacks become '?') and bounded by
// kElementTextMax bytes.
std::string Text(pugi::xml_node node);

// Copies text into a field of width W: at most W-2 bytes, never half of a
// double-byte character, NUL-terminated; byte W-2 is set to NUL whatever the
// text's length, and the bytes between the text's terminator and it, and
// byte W-1, are left as they were.
void StoreResultText(char* field, std::size_t width, std::string_view text);
template <std::size_t W>
inline void StoreResultText(char (&field)[W], std::string_view text) {
  StoreResultText(field, W, text);
}

// StoreResultText of a text of plain ASCII, which the text rule keeps as it
// stands: at most W-2 bytes, NUL-terminated, and byte W-2 set to NUL.
void StorePlainText(char* field, std::size_t width, std::string_view ascii);

// StoreResultText of the element's Text, without a copy for the usual
// element of one ASCII text.
void StoreElementText(char* field, std::size_t width, pugi::xml_node node);
template <std::size_t W>
inline void StoreElementText(char (&field)[W], pugi::xml_node node) {
  StoreElementText(field, W, node);
}

// StoreElementText of an element without children, given its value (its
// whole text, UTF-8).
void StoreLeafText(char* field, std::size_t width, const char* value);
// The same for a value given with its size (holding no NUL).
void StoreLeafText(char* field, std::size_t width, std::string_view value);

// Text of an element without children, given its value.
std::string LeafText(std::string_view value);
template <std::size_t W>
inline void StoreLeafText(char (&field)[W], const char* value) {
  StoreLeafText(field, W, value);
}

// ParseInt of the element's Text, without a copy for the usual element.
int ElementInt(pugi::xml_node node);

// The decimal value of a text: leading white space, optional sign, digits up
// to the first other character; no digits give 0; clamped to the int range.
int ParseInt(std::string_view text);
// As ParseInt, keeping the low 16 bits as a signed value.
std::int16_t ParseInt16(std::string_view text);
// A flag: 1 when the text contains "true", else its decimal value.
int ParseFlag(std::string_view text);

}  // namespace kolvarin::xml

#endif  // KOLVARIN_XML_RESPONSE_DOCUMENT_H_
