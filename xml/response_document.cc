#include "xml/response_document.h"

#include <cctype>
#include <climits>
#include <cstring>

#include "platform/codepage.h"

namespace kolvarin::xml {
namespace {

// True when name, up to its terminator, is exactly `text`.
inline bool SameName(const char* name, std::string_view text) {
  for (char c : text) {
    if (*name++ != c) return false;
  }
  return *name == '\0';
}

// True when the element's name matches one path step.  Text nodes have an
// empty name and never match.
bool Matches(pugi::xml_node node, std::string_view step) {
  const char* name = node.name();
  if (SameName(name, step)) return !step.empty();  // the name as written
  if (step.find(':') != std::string_view::npos) return false;
  // An unprefixed step matches the local name.
  const char* colon = std::strchr(name, ':');
  return colon != nullptr && SameName(colon + 1, step);
}

}  // namespace

bool NameMatches(pugi::xml_node node, std::string_view step) { return Matches(node, step); }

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
  platform::Utf8ToCp932(std::string_view(utf8, size), &text,
                        platform::OnInvalid::kSubstitute);
  if (text.size() > kElementTextMax) {
    text.resize(platform::Cp932CutPoint(text.data(), kElementTextMax));
  }
  return text;
}

}  // namespace

bool ResponseDocument::Load(std::string body) {
  buffer_ = std::move(body);
  root_ = pugi::xml_node();
  // Default parsing: no DOCTYPE node, no custom entities; PCDATA kept as is
  // apart from the predefined entities and character references.  As a
  // fragment, so that text outside the root element stays visible and can
  // be refused below.
  pugi::xml_parse_result result =
      document_.load_buffer_inplace(buffer_.data(), buffer_.size(),
                                    pugi::parse_default | pugi::parse_fragment,
                                    pugi::encoding_utf8);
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
      for (pugi::xml_node child = parent.first_child(); child;
           child = child.next_sibling()) {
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
  // The usual element holds one text node and nothing else.
  pugi::xml_node first = node.first_child();
  if (!first) return std::string();
  if (!first.next_sibling() && !first.first_child()) {
    // One child without children: its value is the element's text (a text
    // node's content; nothing for an empty element).
    const char* value = first.type() == pugi::node_element ? "" : first.value();
    return ToElementText(value, std::strlen(value));
  }
  // Otherwise collect the text of every text node below, in document order,
  // without recursion (documents may nest deeply) and only as far as the
  // converted text can still grow: each UTF-8 character gives at most two
  // bytes of code page 932 and at least one.
  constexpr std::size_t kUtf8Max = kElementTextMax * 4 + 4;
  std::string utf8;
  pugi::xml_node current = first;
  while (current && utf8.size() < kUtf8Max) {
    if (current.type() == pugi::node_pcdata || current.type() == pugi::node_cdata) {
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
}

void StoreElementText(char* field, std::size_t width, pugi::xml_node node) {
  pugi::xml_node first = node.first_child();
  if (first && !first.next_sibling() && first.type() == pugi::node_pcdata) {
    const char* value = first.value();
    std::size_t keep = width - 2;
    std::size_t n = 0;
    while (n <= keep && value[n] != '\0' && static_cast<unsigned char>(value[n]) < 0x80) ++n;
    if (value[n] == '\0' || n > keep) {
      // Plain ASCII: the field takes it as it stands, cut at W-2 bytes.
      if (n > keep) n = keep;
      std::memcpy(field, value, n);
      field[n] = '\0';
      return;
    }
  }
  StoreResultText(field, width, Text(node));
}

int ElementInt(pugi::xml_node node) {
  pugi::xml_node first = node.first_child();
  if (first && !first.next_sibling() && first.type() == pugi::node_pcdata) {
    return ParseInt(first.value());
  }
  return ParseInt(Text(node));
}

int ParseInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

std::int16_t ParseInt16(std::string_view text) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(
      static_cast<std::uint32_t>(ParseInt(text)) & 0xFFFFu));
}

int ParseFlag(std::string_view text) {
  if (text.find("true") != std::string_view::npos) return 1;
  return ParseInt(text);
}

}  // namespace kolvarin::xml
