#include "xml/response_document.h"

#include <cstring>
#include <utility>

#include "platform/codepage.h"
#include "platform/http.h"
#include "platform/number.h"

namespace kolvarin::xml {
namespace {

// True when name, up to its terminator, is exactly `text`.
inline bool SameName(const char* name, std::string_view text) {
  for (char c : text) {
    if (*name++ != c) return false;
  }
  return *name == '\0';
}

// True when a node's name matches one path step.  Text nodes have an empty
// name and never match.
bool NameIs(const char* name, std::string_view step) {
  return NameMatches(std::string_view(name), step);
}

// The SOAP 1.1 envelope namespace, and the prefix the paths give the
// envelope's elements.
constexpr std::string_view kEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr std::string_view kEnvelopePrefix = "soap:";

// True when the element's name, whose prefix ends at `colon` (null: no
// prefix), is bound to the envelope namespace by the nearest declaration of
// that prefix (the default namespace for a name without one).
bool InEnvelopeNamespace(pugi::xml_node node, const char* name, const char* colon) {
  std::string attribute = "xmlns";
  if (colon != nullptr) attribute.append(":").append(name, static_cast<std::size_t>(colon - name));
  for (pugi::xml_node at = node; at && at.type() == pugi::node_element; at = at.parent()) {
    if (pugi::xml_attribute declared = at.attribute(attribute.c_str())) {
      return declared.value() == kEnvelopeNamespace;
    }
  }
  return false;
}

// A step with the prefix "soap" names an element of the SOAP envelope: it
// matches the name written with that prefix, as the services write it, and
// also an element of that local name in the envelope namespace, whatever
// its prefix, or as the default namespace (other SOAP stacks write
// "SOAP-ENV:Body", "soapenv:Body", "s:Body" or "Body").
bool Matches(pugi::xml_node node, std::string_view step) {
  const char* name = node.name();
  if (NameIs(name, step)) return true;
  if (step.substr(0, kEnvelopePrefix.size()) != kEnvelopePrefix) return false;
  std::string_view local = step.substr(kEnvelopePrefix.size());
  const char* colon = std::strchr(name, ':');
  if (!SameName(colon != nullptr ? colon + 1 : name, local) || local.empty()) return false;
  return InEnvelopeNamespace(node, name, colon);
}

}  // namespace

bool NameMatches(pugi::xml_node node, std::string_view step) { return Matches(node, step); }

bool NameMatches(const char* name, std::string_view step) { return NameIs(name, step); }

namespace {

bool IsAscii(const char* text, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  return true;
}

// Converts UTF-8 element text to code page 932, bounded by kElementTextMax.
std::string ToElementText(const char* utf8, std::size_t size) {
  std::string text;
  if (IsAscii(utf8, size)) {
    // ASCII is the same in both encodings.
    text.assign(utf8, size < kElementTextMax ? size : kElementTextMax);
    return text;
  }
  platform::Utf8ToCp932(std::string_view(utf8, size), &text, platform::OnInvalid::kSubstitute);
  if (text.size() > kElementTextMax) {
    text.resize(platform::Cp932CutPoint(text.data(), kElementTextMax));
  }
  return text;
}

}  // namespace

ResponseDocument::~ResponseDocument() {
  document_.reset();
  platform::KeepBodyStorage(std::move(buffer_));
}

bool ResponseDocument::Load(std::string body) {
  root_ = pugi::xml_node();
  document_.reset();
  platform::KeepBodyStorage(std::move(buffer_));
  buffer_ = std::move(body);
  // Default parsing: no DOCTYPE node, no custom entities; PCDATA kept as is
  // apart from the predefined entities and character references.  As a
  // fragment, so that text outside the root element stays visible and can
  // be refused below.  An element's leading text is kept as the element's
  // own value instead of a text node of its own: a long answer is mostly
  // elements holding one text each, and this halves the nodes to build and
  // walk.
  pugi::xml_parse_result result = document_.load_buffer_inplace(
      buffer_.data(), buffer_.size(),
      pugi::parse_default | pugi::parse_fragment | pugi::parse_embed_pcdata, pugi::encoding_utf8);
  if (!result) return false;
  // One root element and nothing but markup around it, as XML requires.
  int elements = 0;
  for (pugi::xml_node node = document_.first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_element) ++elements;
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) return false;
  }
  if (elements != 1) return false;
  root_ = document_.document_element();
  return !root_.empty();
}

std::vector<pugi::xml_node> ResponseDocument::Select(std::string_view path) const {
  if (root_.empty()) return {};
  return SelectFrom(root_, path);
}

std::vector<pugi::xml_node> SelectFrom(pugi::xml_node node, std::string_view path) {
  std::vector<pugi::xml_node> current;
  if (!node) return current;
  current.push_back(node);
  std::vector<pugi::xml_node> next;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view step = path.substr(0, slash);
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    next.clear();
    for (pugi::xml_node parent : current) {
      for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (Matches(child, step)) next.push_back(child);
      }
    }
    current.swap(next);
    if (current.empty()) break;
  }
  return current;
}

pugi::xml_node ResponseDocument::First(std::string_view path) const {
  std::vector<pugi::xml_node> nodes = Select(path);
  return nodes.empty() ? pugi::xml_node() : nodes.front();
}

pugi::xml_node Child(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (Matches(child, name)) return child;
  }
  return pugi::xml_node();
}

pugi::xml_node ChildFrom(pugi::xml_node start, std::string_view name) {
  for (pugi::xml_node child = start; child; child = child.next_sibling()) {
    if (Matches(child, name)) return child;
  }
  return pugi::xml_node();
}

pugi::xml_node FirstDescendant(pugi::xml_node node, std::string_view name) {
  pugi::xml_node current = node.first_child();
  while (current) {
    if (Matches(current, name)) return current;
    if (pugi::xml_node child = current.first_child()) {
      current = child;
      continue;
    }
    while (current != node && !current.next_sibling()) current = current.parent();
    if (current == node) break;
    current = current.next_sibling();
  }
  return pugi::xml_node();
}

pugi::xml_node Descendant(pugi::xml_node node, std::string_view path) {
  while (node && !path.empty()) {
    std::size_t slash = path.find('/');
    node = Child(node, path.substr(0, slash));
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
  }
  return node;
}

std::string Text(pugi::xml_node node) {
  // The usual element holds its text as its own value and has no children.
  pugi::xml_node first = node.first_child();
  if (!first) {
    const char* value = node.value();
    return ToElementText(value, std::strlen(value));
  }
  // Otherwise collect, in document order, the element's own leading text and
  // the text below it: text nodes, and the leading text each element below
  // holds as its value (which comes before that element's children).  No
  // recursion (documents may nest deeply), and only as far as the converted
  // text can still grow: each UTF-8 character gives at most two bytes of code
  // page 932 and at least one.
  constexpr std::size_t kUtf8Max = kElementTextMax * 4 + 4;
  std::string utf8 = node.value();
  pugi::xml_node current = first;
  while (current && utf8.size() < kUtf8Max) {
    pugi::xml_node_type type = current.type();
    if (type == pugi::node_pcdata || type == pugi::node_cdata || type == pugi::node_element) {
      utf8.append(current.value());
    }
    if (current.first_child()) {
      current = current.first_child();
      continue;
    }
    while (current && current != node && !current.next_sibling()) {
      current = current.parent();
    }
    if (!current || current == node) break;
    current = current.next_sibling();
  }
  if (utf8.size() > kUtf8Max) utf8.resize(kUtf8Max);
  return ToElementText(utf8.data(), utf8.size());
}

void StoreResultText(char* field, std::size_t width, std::string_view text) {
  std::size_t n = text.size();
  if (n > width - 2) n = platform::Cp932CutPoint(text.data(), width - 2);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
  // Byte W-2 ends the field whatever the text's length; the bytes between
  // the terminator and it keep what the record held.
  field[width - 2] = '\0';
}

void StorePlainText(char* field, std::size_t width, std::string_view ascii) {
  std::size_t keep = width - 2;
  std::size_t n = ascii.size() < keep ? ascii.size() : keep;
  std::memcpy(field, ascii.data(), n);
  field[n] = '\0';
  field[keep] = '\0';
}

void StoreLeafText(char* field, std::size_t width, const char* value) {
  std::size_t keep = width - 2;
  std::size_t n = 0;
  while (n <= keep && value[n] != '\0' && static_cast<unsigned char>(value[n]) < 0x80) ++n;
  if (value[n] == '\0' || n > keep) {
    // Plain ASCII as far as the field reaches: no need to measure the rest.
    StorePlainText(field, width, std::string_view(value, n));
    return;
  }
  StoreLeafText(field, width, std::string_view(value));
}

void StoreLeafText(char* field, std::size_t width, std::string_view value) {
  std::size_t keep = width - 2;
  std::size_t n = 0;
  while (n <= keep && n < value.size() && static_cast<unsigned char>(value[n]) < 0x80) ++n;
  if (n == value.size() || n > keep) {
    // Plain ASCII: the field takes it as it stands, cut at W-2 bytes.
    StorePlainText(field, width, value.substr(0, n));
    return;
  }
  StoreResultText(field, width, ToElementText(value.data(), value.size()));
}

std::string LeafText(std::string_view value) { return ToElementText(value.data(), value.size()); }

void StoreElementText(char* field, std::size_t width, pugi::xml_node node) {
  if (!node.first_child()) {
    // Its value is all its text (nothing for an empty or a null node).
    StoreLeafText(field, width, node.value());
    return;
  }
  StoreResultText(field, width, Text(node));
}

int ElementInt(pugi::xml_node node) {
  if (!node.first_child()) {
    // The number rule reads a prefix of plain ASCII, which the text rule
    // keeps as it stands up to kElementTextMax bytes.
    const char* value = node.value();
    std::size_t n = 0;
    while (n < kElementTextMax && value[n] != '\0') ++n;
    return ParseInt(std::string_view(value, n));
  }
  return ParseInt(Text(node));
}

int ParseInt(std::string_view text) {
  constexpr platform::NumberRule kAnswerNumber{platform::NumberRule::Base::kDecimal,
                                               platform::NumberRule::Extent::kLeadingNumber,
                                               platform::NumberRule::Range::kClampToInt};
  return platform::ParseInteger(text, kAnswerNumber).value_or(0);
}

std::int16_t ParseInt16(std::string_view text) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint32_t>(ParseInt(text)) & 0xFFFFu));
}

int ParseFlag(std::string_view text) {
  if (text.find("true") != std::string_view::npos) return 1;
  return ParseInt(text);
}

}  // namespace kolvarin::xml
