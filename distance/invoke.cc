/*
 * Sends a command text with the session's generic parameters and locations, and stores whatever
 * the answer holds back in the session. Invoke builds a Call out of hooks and hands it to
 * pipeline::Run: one hook writes the body, one fetches the service's message before the result is
 * judged, and one passes an accepted answer to ReadAnswer. The parameters and the location list
 * are both input and output, so a command can change what the next one sends.
 */
#include "distance/invoke.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "distance/lists.h"
#include "frame/error.h"
#include "frame/session.h"
#include "records/forms.h"
#include "xml/record_xml.h"

namespace kolvarin::distance {
namespace {

using pipeline::Reading;

// Where the answer's points, route nodes and toll sections are, below its
// response element; their usual items are cut out of the body as it
// arrives.
constexpr char kPointsPath[] = "DistCalc/Pnts/Pnt";
constexpr char kRouteNodesPath[] = "DistCalc/Rns/Rn";
constexpr char kTollsPath[] = "DistCalc/Trds/Trd";
constexpr xml::CutList kCutLists[] = {{kPointsPath, &records::kPnt},
                                      {kRouteNodesPath, &records::kRn},
                                      {kTollsPath, &records::kTrd}};

const pipeline::Operation kInvoke{"InvokeService",
                                  &xml::kCommandEnvelope,
                                  xml::ResultRule::kContainsTrue,
                                  failure::kInvoke,
                                  pipeline::OnExchangeFailure::kOwnFailure,
                                  {0, ""},
                                  kCutLists,
                                  std::size(kCutLists)};

// Reads what the answer carries into the session.
Reading ReadAnswer(const pipeline::Answer& answer, SessionState& s) {
  const xml::ResponseDocument& document = answer.document;
  const std::string base = answer.path + "/DistCalc/";
  // The answer's identity goes to response_environ, apart from the distance_environ that requests
  // send. Without such an element the loop does nothing; with several, the last one read stands.
  for (pugi::xml_node node : document.Select(base + "Environ")) {
    if (!xml::ReadRecord(node, records::forms::kEnvironCommandAnswer, &s.response_environ)) {
      return Reading::kUnreadable;
    }
  }
  // This is the same record the request was written from, so the answered parameters go out with
  // the next command unless SetParam replaces them.
  for (pugi::xml_node node : document.Select(base + "Param")) {
    if (!xml::Read(node, &s.param)) return Reading::kUnreadable;
  }
  std::vector<pugi::xml_node> locs = document.Select(base + "Locs/Loc");
  // An answer without locations must leave the session's list alone; without this test the resize
  // below would empty it. With 5 held and 3 answered, the list ends at 3; with 2 held and 4
  // answered, it ends at 4.
  if (!locs.empty()) {
    if (xml::ReadInPlace(locs, &s.locs, /*grow=*/true) < 0) return Reading::kUnreadable;
    s.locs.resize(locs.size());
  }
  const std::string list_base = answer.path + "/";
  xml::ReadPnts(document, list_base + kPointsPath, answer.cuts.Of(kPointsPath), &s.pnts);
  // The chain stops at the first list that cannot be read: if the route nodes fail, the toll
  // sections and NWInfo are not tried. What was stored before that point is not undone here.
  bool read = xml::ReadList(document, list_base + kRouteNodesPath, answer.cuts.Of(kRouteNodesPath),
                            &s.rns) &&
              xml::ReadList(document, list_base + kTollsPath, answer.cuts.Of(kTollsPath), &s.trds) &&
              xml::ReadAtMostOne(document.Select(base + "NWInfo"), &s.nwinfo);
  return read ? Reading::kRead : Reading::kUnreadable;
}

}  // namespace

// A null command is turned down before the session is touched, so earlier results survive it and
// result_message is not written. The hooks capture locals by reference and are valid only while
// this call runs.
int Invoke(const char* command, char* result_message) {
  if (command == nullptr) {
    SetLastError(failure::kInvoke);
    return 0;
  }
  SessionState& s = Session();
  pipeline::Call call;
  call.identity = &s.distance_environ;
  call.command = command;
  auto write_body = [&](std::string* body) {
    xml::WriteRecord(body, records::TableForm(records::kParam), &s.param);
    // The match is case-sensitive and may lie anywhere in the command. Such a command sends an
    // empty location list, which the answer can then fill. ClearResults also empties the working
    // copy, so it has to run before WriteRequestLocs fills that copy.
    if (std::strstr(command, "ENUMNEARNODE") != nullptr) ClearLocs();
    ClearResults();
    WriteRequestLocs(body);
  };
  call.write_body = write_body;
  // The service's message comes before the result is judged, so that a
  // refused command still delivers it.
  auto before_check = [&](const xml::ResponseDocument& document) {
    pugi::xml_node response = document.First(xml::ResponsePath(kInvoke.name));
    if (response && result_message != nullptr) {
      if (pugi::xml_node message = xml::Descendant(response, "DistCalc/ResultMessage")) {
        xml::StoreResultText(result_message, 256, xml::Text(message));
      }
    }
    // A missing response or message does not stop the call; the result is still judged.
    return true;
  };
  call.before_check = before_check;
  auto read = [&](const pipeline::Answer& answer) { return ReadAnswer(answer, s); };
  call.read = read;
  // Callers see only done or not done: each other stage becomes 0, and the outcome's value is
  // dropped.
  return pipeline::Run(kInvoke, call).stage == pipeline::Outcome::Stage::kDone ? 1 : 0;
}

const pipeline::Operation& InvokeOperation() { return kInvoke; }

}  // namespace kolvarin::distance
