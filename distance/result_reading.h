// Reading the records of a distance response into the session's lists.
// Shared by every operation that receives locations, points, route nodes,
// toll sections or a network description.
#ifndef KOLVARIN_DISTANCE_RESULT_READING_H_
#define KOLVARIN_DISTANCE_RESULT_READING_H_

#include <string_view>
#include <vector>

#include "distance/record_xml.h"
#include "kolvarin.h"
#include "xml/response_document.h"

namespace kolvarin::distance {

// How the text of a result element is judged.
enum class ResultRule {
  kContainsTrue,  // generic commands: contains "true"
  kExactlyZero,   // calculations: exactly "0", else its decimal value
  kContainsZero,  // optimised route: contains the character 0
};

// The outcome of judging a response's result element.
struct ResultCheck {
  bool proceed = false;  // the records of the response are to be read
  int value = -1;        // when not proceeding: the reading's result
};

// Finds the response element ("soap:Body/<operation>Response") and its
// result child ("<operation>Result") and judges the result's text by rule.
// A missing element or result, or a failed "true"/"0" test, stops with -1;
// kExactlyZero stops on any text other than "0" with its decimal value (so a
// text such as "00" stops with 0: nothing is read, and nothing failed).
// *response_element receives the response element when it exists.
ResultCheck CheckResult(const xml::ResponseDocument& document,
                        std::string_view operation, ResultRule rule,
                        pugi::xml_node* response_element);

// Writes the i-th selected Loc element over the i-th location of *locs.
// Elements beyond the list are appended when `grow` is set, and ignored
// otherwise.  Returns the number of elements read, or -1 when one lacks a
// child (the locations read before it stay written).
int ReadLocsInPlace(const std::vector<pugi::xml_node>& nodes, std::vector<Loc>* locs,
                    bool grow);

// A new list from the selected elements, one record per element; false when
// one lacks a child (the records read before it are kept).
// Points are read in one pass over the elements `path` selects below the
// root, as a long answer carries very many of them.
void ReadPnts(const xml::ResponseDocument& document, std::string_view path,
              std::vector<Pnt>* out);
bool ReadRns(const std::vector<pugi::xml_node>& nodes, std::vector<Rn>* out);
bool ReadTrds(const std::vector<pugi::xml_node>& nodes, std::vector<Trd>* out);

// The network description: none leaves *out as it is; more than one, or a
// missing child (with kRequired), is a failure.
bool ReadOneNWInfo(const std::vector<pugi::xml_node>& nodes, NWInfo* out,
                   Children children = Children::kRequired);

}  // namespace kolvarin::distance

#endif  // KOLVARIN_DISTANCE_RESULT_READING_H_
