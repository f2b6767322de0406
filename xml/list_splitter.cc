#include "xml/list_splitter.h"

#include <cstring>
#include <utility>

#include "records/record_table.h"

#include "xml/response_document.h"

namespace kolvarin::xml {
namespace {

// The parser's classes of characters (the answer is read as UTF-8, so every
// byte from 0x80 up is a name character), and the characters a cut text may
// hold: printable ASCII and every byte from 0x80 up, which the parser leaves
// as they are, without the characters that would make the parser change the
// text ('&' begins a reference) or end it ('<'); a carriage return would be
// changed too.
enum CharClass : unsigned char {
  kSpace = 1,
  kNameStart = 2,
  kNameChar = 4,
  kCutText = 8,
};

struct CharTable {
  unsigned char of[256] = {};
  constexpr CharTable() {
    for (int c = 0; c < 256; ++c) {
      unsigned char k = 0;
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') k |= kSpace;
      bool start =
          c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
      if (start) k |= kNameStart | kNameChar;
      if ((c >= '0' && c <= '9') || c == '-' || c == '.') k |= kNameChar;
      if ((c >= 0x20 && c <= 0x7E && c != '&' && c != '<') || c >= 0x80) k |= kCutText;
      of[c] = k;
    }
  }
};

constexpr CharTable kChars;

inline bool Is(char c, CharClass k) { return (kChars.of[static_cast<unsigned char>(c)] & k) != 0; }
inline bool IsSpace(char c) { return Is(c, kSpace); }
inline bool IsNameStart(char c) { return Is(c, kNameStart); }
inline bool IsNameChar(char c) { return Is(c, kNameChar); }
inline bool IsCutTextChar(char c) { return Is(c, kCutText); }

// Longest text of a cut item; an item with a longer one stays in the body.
constexpr std::size_t kCutTextMax = 255;

// Longest unfinished token kept for the next piece; a longer one (a long
// comment, say) ends the cutting, and the rest passes as it is.
constexpr std::size_t kCarryMax = std::size_t{64} << 10;

// The element of a run of cut items.
constexpr std::string_view kCutRunStart = "<:->";
constexpr std::string_view kCutRunEnd = "</:->";

using internal::Found;
constexpr Found kYes = Found::kYes;
constexpr Found kNo = Found::kNo;
constexpr Found kNeedMore = Found::kNeedMore;

// Whether [p, end) begins with `literal`: kNeedMore when what there is
// agrees but is shorter.  (A loop: the literals are a few bytes long.)
inline Found StartsWith(const char* p, const char* end, std::string_view literal) {
  for (char c : literal) {
    if (p == end) return kNeedMore;
    if (*p++ != c) return kNo;
  }
  return kYes;
}

// Whether the bytes at p are those of `text` (a loop: names are short).
inline bool SameBytes(const char* p, std::string_view text) {
  for (char c : text) {
    if (*p++ != c) return false;
  }
  return true;
}

// Where `literal` next occurs in [p, end), or null.
const char* Find(const char* p, const char* end, std::string_view literal) {
  std::string_view rest(p, static_cast<std::size_t>(end - p));
  std::size_t at = rest.find(literal);
  return at == std::string_view::npos ? nullptr : p + at;
}

// A name at p: *name_end is where it ends.
inline Found ScanName(const char* p, const char* end, const char** name_end) {
  if (p == end) return kNeedMore;
  if (!IsNameStart(*p)) return kNo;
  ++p;
  while (p < end && IsNameChar(*p)) ++p;
  if (p == end) return kNeedMore;
  *name_end = p;
  return kYes;
}

inline const char* SkipSpace(const char* p, const char* end) {
  while (p < end && IsSpace(*p)) ++p;
  return p;
}

// One text of an item: `<Name>text</Name>`, Name matching `step`.  (No
// initial values: an item's array of them is made for every item, and
// MatchLeaf sets both.)
struct Leaf {
  const char* text;
  std::size_t size;
};

Found MatchLeaf(const char* p, const char* end, std::string_view step, Leaf* leaf,
                const char** leaf_end) {
  if (p == end) return kNeedMore;
  if (*p != '<') return kNo;
  const char* name_end = nullptr;
  // The usual leaf, named as the step is, before any other name.
  std::size_t have = static_cast<std::size_t>(end - p - 1);
  if (have > step.size() && p[1 + step.size()] == '>' && SameBytes(p + 1, step)) {
    name_end = p + 1 + step.size();
  } else {
    if (Found f = ScanName(p + 1, end, &name_end); f != kYes) return f;
    std::string_view name(p + 1, static_cast<std::size_t>(name_end - p - 1));
    if (!NameMatches(name, step) || *name_end != '>') return kNo;
  }
  std::string_view name(p + 1, static_cast<std::size_t>(name_end - p - 1));
  const char* text = name_end + 1;
  // Up to the longest text a cut item holds, and one byte more.
  const char* limit =
      static_cast<std::size_t>(end - text) > kCutTextMax ? text + kCutTextMax + 1 : end;
  const char* q = text;
  while (q < limit && IsCutTextChar(*q)) ++q;
  if (q == end) return kNeedMore;
  if (q == limit || *q != '<') return kNo;  // a text too long, or a character it may not hold
  std::size_t size = static_cast<std::size_t>(q - text);
  // Text of white space alone is dropped by the parser: such an item is
  // left to it.
  if (size > 0 && SkipSpace(text, q) == q) return kNo;
  if (Found f = StartsWith(q, end, "</"); f != kYes) return f;
  q += 2;
  if (Found f = StartsWith(q, end, name); f != kYes) return f;
  q += name.size();
  if (q == end) return kNeedMore;
  if (*q != '>') return kNo;
  leaf->text = text;
  leaf->size = size;
  *leaf_end = q + 1;
  return kYes;
}

// The end of a document type declaration that begins at p ("<!DOCTYPE"),
// following the parser's own reading of it: nested declarations, quoted
// strings, comments, processing instructions and ignored sections.
Found DoctypeEnd(const char* p, const char* end, const char** token_end) {
  std::size_t depth = 0;
  const char* s = p + 2;
  auto at = [&](const char* q, std::size_t i) { return q + i < end ? q[i] : '\0'; };
  while (s < end) {
    if (s[0] == '<' && s + 2 >= end) return kNeedMore;
    if (s[0] == '<' && at(s, 1) == '!' && at(s, 2) != '-') {
      if (at(s, 2) == '[') {
        // An ignored section, which may nest.
        std::size_t nested = 0;
        s += 3;
        for (;;) {
          if (s + 3 > end) return kNeedMore;
          if (s[0] == '<' && s[1] == '!' && s[2] == '[') {
            s += 3;
            ++nested;
          } else if (s[0] == ']' && s[1] == ']' && s[2] == '>') {
            s += 3;
            if (nested == 0) break;
            --nested;
          } else {
            ++s;
          }
        }
      } else {
        s += 2;
        ++depth;
      }
    } else if (s[0] == '"' || s[0] == '\'') {
      const char* close =
          static_cast<const char*>(std::memchr(s + 1, s[0], static_cast<std::size_t>(end - s - 1)));
      if (close == nullptr) return kNeedMore;
      s = close + 1;
    } else if (s[0] == '<') {
      if (at(s, 1) == '?') {
        const char* close = Find(s + 2, end, "?>");
        if (close == nullptr) return kNeedMore;
        s = close + 2;
      } else if (at(s, 1) == '!' && at(s, 2) == '-') {
        if (s + 4 > end) return kNeedMore;
        if (s[3] != '-') return kNo;
        const char* close = Find(s + 4, end, "-->");
        if (close == nullptr) return kNeedMore;
        s = close + 3;
      } else {
        return kNo;
      }
    } else if (s[0] == '>') {
      if (depth == 0) {
        *token_end = s + 1;
        return kYes;
      }
      --depth;
      ++s;
    } else {
      ++s;
    }
  }
  return kNeedMore;
}

}  // namespace

bool CanCut(const records::RecordTable& table) {
  if (table.count > kCutFieldsMax) return false;
  for (std::size_t i = 0; i < table.count; ++i) {
    switch (table.fields[i].type) {
      case records::FieldType::kText:
      case records::FieldType::kTag:
      case records::FieldType::kInt:
      case records::FieldType::kFlag:
      case records::FieldType::kShort:
        break;
      default:
        return false;
    }
  }
  return table.count > 0;
}

Cut Cuts::Of(std::string_view path) const {
  for (std::size_t i = 0; i < paths_.size(); ++i) {
    if (paths_[i] == path) return cuts_[i];
  }
  return Cut{};
}

ListSplitter::ListSplitter(std::string_view response_path, const std::vector<CutList>& lists) {
  for (const CutList& list : lists) {
    if (!CanCut(*list.table)) continue;  // left whole
    Shape shape;
    std::string path = std::string(response_path) + "/" + list.path;
    std::string_view rest = path;
    for (;;) {
      std::size_t slash = rest.find('/');
      if (slash == std::string_view::npos) {
        shape.item = std::string(rest);
        break;
      }
      shape.parents.emplace_back(rest.substr(0, slash));
      rest.remove_prefix(slash + 1);
    }
    for (std::size_t i = 0; i < list.table->count; ++i) {
      shape.leaves.emplace_back(list.table->fields[i].name);
    }
    shapes_.push_back(std::move(shape));
    cuts_.paths_.emplace_back(list.path);
    cuts_.cuts_.emplace_back();
  }
}

std::size_t ListSplitter::ShapeHere() const {
  for (std::size_t s = 0; s < shapes_.size(); ++s) {
    if (depth_ == shapes_[s].parents.size() + 1 && shapes_[s].matched == depth_) return s;
  }
  return kNoShape;
}

bool ListSplitter::Open(std::string_view name) {
  if (name == kCutRunName) return false;
  ++depth_;
  for (Shape& shape : shapes_) {
    if (shape.matched + 1 != depth_) continue;
    // The root element is where the path starts; below it each step names
    // the element of its depth.
    if (depth_ == 1 ||
        (depth_ - 2 < shape.parents.size() && NameMatches(name, shape.parents[depth_ - 2]))) {
      shape.matched = depth_;
    }
  }
  return true;
}

void ListSplitter::EndRun(std::string* body) {
  body->append(kCutRunEnd);
  run_ = kNoShape;
}

void ListSplitter::Close() {
  --depth_;
  for (Shape& shape : shapes_) {
    if (shape.matched > depth_) shape.matched = depth_;
  }
}

Found ListSplitter::MatchItem(std::size_t s, const char* data, const char* end,
                               std::size_t* length, std::string* body) {
  const Shape& shape = shapes_[s];
  const char* name_end = nullptr;
  if (Found f = ScanName(data + 1, end, &name_end); f != kYes) return f;
  std::string_view name(data + 1, static_cast<std::size_t>(name_end - data - 1));
  if (!NameMatches(name, shape.item) || *name_end != '>') return Found::kNo;
  Leaf leaves[kCutFieldsMax];
  std::size_t size = 0;  // of the texts, each with its end
  const char* p = name_end + 1;
  for (std::size_t i = 0; i < shape.leaves.size(); ++i) {
    p = SkipSpace(p, end);
    if (Found f = MatchLeaf(p, end, shape.leaves[i], &leaves[i], &p); f != kYes) return f;
    size += leaves[i].size + 1;
  }
  p = SkipSpace(p, end);
  if (Found f = StartsWith(p, end, "</"); f != kYes) return f;
  p += 2;
  if (Found f = StartsWith(p, end, name); f != kYes) return f;
  p += name.size();
  if (p == end) return Found::kNeedMore;
  if (*p != '>') return Found::kNo;
  *length = static_cast<std::size_t>(p + 1 - data);
  // The texts go to the body at once, with the start of the run's element
  // before the first item of a run.
  if (run_ != s) {
    body->append(kCutRunStart);
    run_ = s;
    ++cuts_.cuts_[s].runs;
  }
  std::size_t at = body->size();
  body->resize(at + size);
  char* to = &(*body)[at];
  for (std::size_t i = 0; i < shape.leaves.size(); ++i) {
    std::memcpy(to, leaves[i].text, leaves[i].size);
    to += leaves[i].size;
    *to++ = kCutTextEnd;
  }
  ++cuts_.cuts_[s].items;
  return Found::kYes;
}

Found ListSplitter::TokenEnd(const char* data, const char* end, const char** token_end) {
  if (data + 1 >= end) return Found::kNeedMore;
  char c = data[1];
  if (c == '/') {
    const char* close = static_cast<const char*>(
        std::memchr(data + 2, '>', static_cast<std::size_t>(end - data - 2)));
    if (close == nullptr) return Found::kNeedMore;
    if (depth_ == 0) return Found::kNo;
    Close();
    *token_end = close + 1;
    return Found::kYes;
  }
  if (c == '!') {
    Found comment = StartsWith(data, end, "<!--");
    if (comment == kYes) {
      const char* close = Find(data + 4, end, "-->");
      if (close == nullptr) return Found::kNeedMore;
      *token_end = close + 3;
      return Found::kYes;
    }
    Found cdata = StartsWith(data, end, "<![CDATA[");
    if (cdata == kYes) {
      const char* close = Find(data + 9, end, "]]>");
      if (close == nullptr) return Found::kNeedMore;
      *token_end = close + 3;
      return Found::kYes;
    }
    Found doctype = StartsWith(data, end, "<!DOCTYPE");
    if (doctype == kYes) {
      // The parser takes one only outside the root element.
      if (depth_ != 0) return Found::kNo;
      return DoctypeEnd(data, end, token_end);
    }
    if (comment == kNeedMore || cdata == kNeedMore || doctype == kNeedMore) {
      return Found::kNeedMore;
    }
    return Found::kNo;
  }
  if (c == '?') {
    const char* target_end = nullptr;
    if (Found f = ScanName(data + 2, end, &target_end); f != kYes) return f;
    const char* close = Find(target_end, end, "?>");
    if (close == nullptr) return Found::kNeedMore;
    *token_end = close + 2;
    return Found::kYes;
  }
  const char* name_end = nullptr;
  if (Found f = ScanName(data + 1, end, &name_end); f != kYes) return f;
  std::string_view name(data + 1, static_cast<std::size_t>(name_end - data - 1));
  // The end of the start tag: attribute values may hold '>'.
  const char* p = name_end;
  bool empty = false;
  for (;;) {
    if (p == end) return Found::kNeedMore;
    if (*p == '"' || *p == '\'') {
      const char* close =
          static_cast<const char*>(std::memchr(p + 1, *p, static_cast<std::size_t>(end - p - 1)));
      if (close == nullptr) return Found::kNeedMore;
      p = close + 1;
    } else if (*p == '>') {
      break;
    } else if (*p == '/') {
      if (p + 1 == end) return Found::kNeedMore;
      if (p[1] == '>') {
        empty = true;
        ++p;
        break;
      }
      ++p;
    } else {
      ++p;
    }
  }
  if (!Open(name)) return Found::kNo;
  if (empty) Close();
  *token_end = p + 1;
  return Found::kYes;
}

std::size_t ListSplitter::Scan(const char* data, std::size_t size, bool last, std::string* body) {
  const char* p = data;
  const char* end = data + size;
  const char* pass = data;  // from here to p the bytes go to the body as they came
  while (p < end && !stopped_) {
    if (run_ != kNoShape) {
      // Only white space since the last cut item: the run goes on if a
      // usual item follows, and the white space between goes with it.
      const char* q = SkipSpace(p, end);
      if (q == end && !last) break;
      if (q < end && *q == '<') {
        std::size_t length = 0;
        Found f = MatchItem(run_, q, end, &length, body);
        if (f == Found::kYes) {
          p = q + length;
          pass = p;
          continue;
        }
        if (f == Found::kNeedMore && !last) break;
      }
      EndRun(body);
      continue;
    }
    if (*p != '<') {
      const char* next =
          static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
      p = next != nullptr ? next : end;
      continue;
    }
    if (std::size_t here = ShapeHere(); here != kNoShape) {
      // The bytes before the item go first; the item's texts follow them.
      body->append(pass, static_cast<std::size_t>(p - pass));
      pass = p;
      std::size_t length = 0;
      Found f = MatchItem(here, p, end, &length, body);
      if (f == Found::kYes) {
        p += length;
        pass = p;
        continue;
      }
      if (f == Found::kNeedMore && !last) break;
    }
    const char* token_end = nullptr;
    Found f = TokenEnd(p, end, &token_end);
    if (f == Found::kYes) {
      p = token_end;
    } else if (f == Found::kNeedMore && !last) {
      break;
    } else {
      stopped_ = true;  // anything in doubt ends the cutting
    }
  }
  if (stopped_) p = end;
  body->append(pass, static_cast<std::size_t>(p - pass));
  return static_cast<std::size_t>(p - data);
}

void ListSplitter::Take(std::string_view piece, std::string* body) {
  // An unfinished token is finished with as few bytes of the piece as it
  // needs, a few at a time, so that a piece is not copied whole; once the
  // scan gets past the held bytes, it goes on in the piece itself.
  constexpr std::size_t kJoin = 4096;
  while (!carry_.empty() && !piece.empty()) {
    std::size_t held = carry_.size();
    std::size_t joined = piece.size() < kJoin ? piece.size() : kJoin;
    carry_.append(piece.data(), joined);
    std::size_t used = Scan(carry_.data(), carry_.size(), false, body);
    if (used >= held) {
      piece.remove_prefix(used - held);
      carry_.clear();
    } else {
      piece.remove_prefix(joined);
      carry_.erase(0, used);
    }
    if (carry_.size() > kCarryMax) break;
  }
  if (carry_.empty()) {
    std::size_t used = Scan(piece.data(), piece.size(), false, body);
    carry_.assign(piece.data() + used, piece.size() - used);
  } else {
    carry_.append(piece);  // stopped, or held beyond the bound: passed below
  }
  if (stopped_ || carry_.size() > kCarryMax) {
    if (run_ != kNoShape) EndRun(body);
    stopped_ = true;
    body->append(carry_);
    std::string().swap(carry_);
  }
}

void ListSplitter::Finish(std::string* body) {
  Scan(carry_.data(), carry_.size(), true, body);
  if (run_ != kNoShape) EndRun(body);  // a run at the very end, in a body cut short
  std::string().swap(carry_);
}

}  // namespace kolvarin::xml
