// Takes the usual shape points out of an answer while it arrives.
//
// A long route answer is mostly points, each three elements of the parsed
// document and some fifty bytes of the body.  The splitter follows the
// answer's element nesting as the body comes in, piece by piece, and inside
// each element at the points path it cuts out every usual point:
//
//   <Pnt><Lon>139.1234567</Lon><Lat>35.1234567</Lat></Pnt>
//
// exactly so (the names may carry a prefix, white space may come between the
// elements), each text plain printable ASCII without '&' and '<'.  Each run
// of consecutive cut points becomes one element named kCutRunName, which no
// path step matches, holding their texts alone, each ended by
// kCutTextEnd: one node of the document in place of three a point, some
// twenty bytes of the body in place of fifty, and the order of the points
// stays known beside any point left in the body.  Anything else goes to the
// body untouched and is read as without the splitter; whenever the bytes
// leave any doubt, nothing is cut.  ReadPnts with the cut points reads the
// same points as ReadPnts of the whole body.
#ifndef KOLVARIN_XML_POINT_SPLITTER_H_
#define KOLVARIN_XML_POINT_SPLITTER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http.h"

namespace kolvarin::xml {

// The name of the element that stands for a run of cut points.  It is a
// name the parser takes, and no path step can match it: its local name "-"
// is no name a document could be read by.
constexpr char kCutRunName[] = ":-";
// Ends each text in the element of a run: a character no cut text holds,
// and no white space (a text of white space alone would be dropped).
constexpr char kCutTextEnd = '\x1F';

// What the splitter cut.
struct CutPoints {
  std::size_t points = 0;  // points cut
  // Elements named kCutRunName it made: the first `runs` elements of that
  // name in document order.  Any later one came with the answer itself, and
  // no point was cut after it.
  std::size_t runs = 0;
};

namespace internal {
// What one look at the bytes found.
enum class Found { kYes, kNo, kNeedMore };
}  // namespace internal

class PointSplitter final : public platform::BodyFilter {
 public:
  // `points_path` selects the points below the root element, as
  // ResponseDocument::Select takes it ("soap:Body/CalcRouteResponse/Pnts/Pnt").
  // Its steps are matched by name as written, or by local name for an
  // unprefixed step; the envelope namespace is not followed (an answer
  // written with another envelope prefix is left whole).
  explicit PointSplitter(std::string_view points_path);

  void Take(std::string_view piece, std::string* body) override;
  void Finish(std::string* body) override;

  // The points cut so far.
  CutPoints& cut() { return cut_; }

 private:
  using Found = internal::Found;

  // Passes and cuts complete tokens of data; returns how many bytes were
  // used (the rest is an unfinished token, kept for the next piece).  With
  // `last` no more bytes follow: an unfinished token is passed as it is.
  std::size_t Scan(const char* data, std::size_t size, bool last, std::string* body);
  // A usual point at data (a '<'): *length is its size, and its texts go to
  // the body.
  Found MatchPoint(const char* data, const char* end, std::size_t* length, std::string* body);
  // Ends the element of the run of cut points.
  void EndRun(std::string* body);
  // The end of the markup token at data (a '<'), or why there is none.
  Found TokenEnd(const char* data, const char* end, const char** token_end);
  // Opens an element of that name; false when it is the cut runs' name.
  bool Open(std::string_view name);
  void Close();

  std::vector<std::string> parents_;  // the path's steps but the last
  std::string point_;                 // the last step
  std::string carry_;                 // an unfinished token
  std::size_t depth_ = 0;             // open elements
  std::size_t matched_ = 0;           // open elements whose names follow the path
  bool stopped_ = false;              // nothing more is cut: the rest passes as it is
  bool in_run_ = false;               // the last token was a cut point
  CutPoints cut_;
};

}  // namespace kolvarin::xml

#endif  // KOLVARIN_XML_POINT_SPLITTER_H_
