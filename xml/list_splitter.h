// Takes the usual items of long lists out of an answer while it arrives.
//
// A long route answer is mostly shape points and route nodes: each point is
// three elements of the parsed document and some fifty bytes of the body,
// each route node sixteen elements and three hundred bytes.  The splitter
// follows the answer's element nesting as the body comes in, piece by
// piece, and inside each list it is given it cuts out every usual item:
//
//   <Pnt><Lon>139.1234567</Lon><Lat>35.1234567</Lat></Pnt>
//
// exactly so: one child per field of the item's table, in the table's order,
// each with a text alone (the names may carry a prefix, white space may come
// between the elements), each text of printable ASCII without '&' and '<',
// or bytes from 0x80 up (UTF-8 text beyond ASCII).  Each run of consecutive cut items becomes one element named
// kCutRunName, which no path step matches, holding their texts alone, each
// ended by kCutTextEnd: one node of the document in place of many, a third
// of the bytes or less, and the order of the items stays known beside any
// item left in the body.  Anything else goes to the body untouched and is
// read as without the splitter; whenever the bytes leave any doubt, nothing
// is cut.  ReadPnts and ReadList with the cut read the same records as they
// read from the whole body.
#ifndef KOLVARIN_XML_LIST_SPLITTER_H_
#define KOLVARIN_XML_LIST_SPLITTER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http.h"
#include "records/record_table.h"

namespace kolvarin::xml {

// The name of the element that stands for a run of cut items.  It is a
// name the parser takes, and no path step can match it: its local name "-"
// is no name a document could be read by.
constexpr char kCutRunName[] = ":-";
// Ends each text in the element of a run: a character no cut text holds,
// and no white space (a text of white space alone would be dropped).
constexpr char kCutTextEnd = '\x1F';

// The most fields a table whose items are cut may have.
constexpr std::size_t kCutFieldsMax = 32;

// A list whose usual items are cut: where its items are, below the response
// element ("Rns/Rn"), and the table whose fields name an item's children.
// Only tables of at most kCutFieldsMax texts and whole numbers can be cut.
struct CutList {
  const char* path;
  const records::RecordTable* table;
};

// True when the items of the table can be cut: at most kCutFieldsMax
// fields, each a text or a whole number.
bool CanCut(const records::RecordTable& table);

// What the splitter cut from one list.
struct Cut {
  std::size_t items = 0;  // items cut
  // Elements named kCutRunName it made in that list: the first `runs`
  // elements of that name among the list's children, in document order.
  // Any later one came with the answer itself, and nothing was cut after it.
  std::size_t runs = 0;
};

// What the splitter cut, list by list.
class Cuts {
 public:
  // The cut of the list at `path` (as CutList::path gives it); nothing cut
  // when the splitter had no such list.
  Cut Of(std::string_view path) const;

 private:
  friend class ListSplitter;
  std::vector<std::string> paths_;
  std::vector<Cut> cuts_;
};

namespace internal {
// What one look at the bytes found.
enum class Found { kYes, kNo, kNeedMore };
}  // namespace internal

class ListSplitter final : public platform::BodyFilter {
 public:
  // `response_path` names the response element, as ResponseDocument::Select
  // takes it ("soap:Body/CalcRouteResponse"); each list's path continues it.
  // Steps are matched by name as written, or by local name for an unprefixed
  // step; the envelope namespace is not followed (an answer written with
  // another envelope prefix is left whole).  A list whose table CanCut
  // refuses is left whole.
  ListSplitter(std::string_view response_path, const std::vector<CutList>& lists);

  void Take(std::string_view piece, std::string* body) override;
  void Finish(std::string* body) override;

  // What was cut so far.
  const Cuts& cuts() const { return cuts_; }

 private:
  using Found = internal::Found;

  // One list: the steps to its items and the names of an item's children.
  struct Shape {
    std::vector<std::string> parents;  // the path's steps but the last
    std::string item;                  // the last step
    std::vector<std::string_view> leaves;
    std::size_t matched = 0;  // open elements whose names follow the path
  };

  // Passes and cuts complete tokens of data; returns how many bytes were
  // used (the rest is an unfinished token, kept for the next piece).  With
  // `last` no more bytes follow: an unfinished token is passed as it is.
  std::size_t Scan(const char* data, std::size_t size, bool last, std::string* body);
  // A usual item of shape `s` at data (a '<'): *length is its size, and
  // its texts go to the body.
  Found MatchItem(std::size_t s, const char* data, const char* end, std::size_t* length,
                  std::string* body);
  // Ends the element of the run of cut items.
  void EndRun(std::string* body);
  // The end of the markup token at data (a '<'), or why there is none.
  Found TokenEnd(const char* data, const char* end, const char** token_end);
  // Opens an element of that name; false when it is the cut runs' name.
  bool Open(std::string_view name);
  void Close();
  // The shape whose items are the children of the open elements, or
  // kNoShape.
  std::size_t ShapeHere() const;

  static constexpr std::size_t kNoShape = static_cast<std::size_t>(-1);

  std::vector<Shape> shapes_;
  std::string carry_;      // an unfinished token
  std::size_t depth_ = 0;  // open elements
  bool stopped_ = false;   // nothing more is cut: the rest passes as it is
  std::size_t run_ = kNoShape;  // the shape of the run the last token was a cut item of
  Cuts cuts_;
};

}  // namespace kolvarin::xml

#endif  // KOLVARIN_XML_LIST_SPLITTER_H_
