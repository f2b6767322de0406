/*
 * Judges whether a response reports success and reads its lists into records. CheckResult decides
 * from the result text whether to go on and hands back the response element; the readers fill
 * records from selected nodes, and they differ in what they leave behind when a node cannot be
 * read.
 */
#include "distance/result_reading.h"

#include <algorithm>
#include <string>

namespace kolvarin::distance {
namespace {

template <typename T, typename Reader>
bool ReadList(const std::vector<pugi::xml_node>& nodes, std::vector<T>* out,
              Reader read) {
  out->assign(nodes.size(), T{});
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!read(nodes[i], &(*out)[i])) {
      // Keeps the records read before the failing one: if the third of five nodes fails, i is 2
      // and two records remain.
      out->resize(i);
      return false;
    }
  }
  return true;
}

}  // namespace

// Sets response_element before any early return, so a caller has the response even when it holds
// no result element.
ResultCheck CheckResult(const xml::ResponseDocument& document,
                        std::string_view operation, ResultRule rule,
                        pugi::xml_node* response_element) {
  std::string path = "soap:Body/" + std::string(operation) + "Response";
  pugi::xml_node response = document.First(path);
  *response_element = response;
  ResultCheck check;
  if (!response) return check;
  pugi::xml_node result = xml::Child(response, std::string(operation) + "Result");
  if (!result) return check;
  std::string text = xml::Text(result);
  // The rules differ on a text such as 10: it proceeds under kContainsZero, but under kExactlyZero
  // it does not and 10 becomes the value.
  switch (rule) {
    case ResultRule::kContainsTrue:
      check.proceed = text.find("true") != std::string::npos;
      break;
    case ResultRule::kContainsZero:
      check.proceed = text.find('0') != std::string::npos;
      break;
    case ResultRule::kExactlyZero:
      check.proceed = text == "0";
      if (!check.proceed) check.value = xml::ParseInt(text);
      break;
  }
  if (check.proceed) check.value = 0;
  return check;
}

int ReadLocsInPlace(const std::vector<pugi::xml_node>& nodes, std::vector<Loc>* locs,
                    bool grow) {
  // Without grow the vector's size is the limit: with five nodes and three records three are read,
  // and with two nodes the third record stays untouched.
  std::size_t count = grow ? nodes.size() : std::min(nodes.size(), locs->size());
  if (locs->size() < count) locs->resize(count, Loc{});
  for (std::size_t i = 0; i < count; ++i) {
    Loc& loc = (*locs)[i];
    if (!ReadLoc(nodes[i], &loc)) return -1;
  }
  return static_cast<int>(count);
}

void ReadPnts(const xml::ResponseDocument& document, std::string_view path,
              std::vector<Pnt>* out) {
  out->clear();
  if (!document.root()) return;
  xml::ForEachSelected(document.root(), path, [out](pugi::xml_node node) {
    out->emplace_back();
    ReadPnt(node, &out->back());
  });
}

bool ReadRns(const std::vector<pugi::xml_node>& nodes, std::vector<Rn>* out) {
  return ReadList(nodes, out, ReadRn);
}

bool ReadTrds(const std::vector<pugi::xml_node>& nodes, std::vector<Trd>* out) {
  return ReadList(nodes, out, ReadTrd);
}

bool ReadOneNWInfo(const std::vector<pugi::xml_node>& nodes, NWInfo* out,
                   Children children) {
  // Having no element is not an error; out keeps what it held.
  if (nodes.empty()) return true;
  if (nodes.size() > 1) return false;
  return ReadNWInfo(nodes.front(), out, children);
}

}  // namespace kolvarin::distance
