/*
 * Runs the administration queries and numbered service messages by pairing a constant
 * pipeline::Operation with a pipeline::Call built on the stack. The Call names the session
 * identity to use and carries lambdas that write the request body and read the answer;
 * pipeline::Run takes both, and its Outcome is turned into the int the caller gets. Server
 * discovery overwrites the session's distance or geocoding identity, which the other queries here
 * then use. GetUsableNWInfosCount fills the session's network table and must succeed before
 * GetUsableNWInfo can hand out an entry.
 */
#include "admin/admin.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frame/error.h"
#include "frame/session.h"
#include "platform/codepage.h"
#include "records/copy.h"
#include "records/forms.h"
#include "xml/record_xml.h"
#include "xml/request_text.h"

namespace kolvarin::admin {
namespace {

using pipeline::OnExchangeFailure;
using pipeline::Reading;
using xml::ResultRule;
using Stage = pipeline::Outcome::Stage;

// With kExchangeCode a failed exchange keeps the transport's code, which goes with the count of
// -1; the kOwnFailure operations report their own code instead.
const pipeline::Operation kUsableNWInfos{"GetUsableNWInfos", &xml::kUsableNWInfosEnvelope,
                                         ResultRule::kContainsTrue, failure::kUsableNWInfosCount,
                                         OnExchangeFailure::kExchangeCode};
const pipeline::Operation kUsableRVServer{"GetUsableRVServer", &xml::kUsableRVServerEnvelope,
                                          ResultRule::kContainsTrue, failure::kUsableRVServer,
                                          OnExchangeFailure::kOwnFailure};
const pipeline::Operation kUsableGeoServer{"GetUsableGeoServer", &xml::kUsableGeoServerEnvelope,
                                           ResultRule::kContainsTrue, failure::kUsableGeoServer,
                                           OnExchangeFailure::kOwnFailure};
const pipeline::Operation kUserInformation{"GetUserInformation2", &xml::kUserInformationEnvelope,
                                           ResultRule::kContainsTrue, failure::kUserInformation,
                                           OnExchangeFailure::kOwnFailure};
// The result element holds the message text, not a true or false, so the rule asks only for its
// presence.
const pipeline::Operation kRVWSMessage{"GetRVWSMessage", &xml::kDistanceMessageEnvelope,
                                       ResultRule::kPresent, failure::kRVWSMessage,
                                       OnExchangeFailure::kExchangeCode};
const pipeline::Operation kKPWSMessage{"GetKPWSMessage", &xml::kGeoMessageEnvelope,
                                       ResultRule::kPresent, failure::kKPWSMessage,
                                       OnExchangeFailure::kExchangeCode};

// The longest service message handed to the caller, in bytes.
constexpr std::size_t kMessageMax = 510;

bool Done(const pipeline::Outcome& outcome) { return outcome.stage == Stage::kDone; }

// Discovery of a server: each Environ element of the answer in turn replaces
// *identity, so the last one counts; the reading stops at one that cannot be
// read.  The administration operations send no host.
bool DiscoverServer(const pipeline::Operation& op, Environ* identity, NWInfo* network) {
  pipeline::Call call;
  call.identity = identity;
  call.send_host = false;
  auto write_body = [&](std::string* body) {
    // The geocoding lookup passes a null network, and its body then gets no NWInfo record.
    if (network != nullptr) xml::WriteRecord(body, records::forms::kNWInfoRequest, network);
  };
  call.write_body = write_body;
  auto read = [&](const pipeline::Answer& answer) {
    for (pugi::xml_node node : answer.document.Select(answer.path + "/Environ")) {
      // A fresh zeroed record per element keeps fields of an earlier server from leaking into a
      // later one. If the third of three elements is unreadable, *identity already holds the
      // second although the function returns false.
      Environ found{};
      if (!xml::Read(node, &found)) return Reading::kUnreadable;
      *identity = found;
    }
    return Reading::kRead;
  };
  call.read = read;
  return Done(pipeline::Run(op, call));
}

int ServiceMessage(const pipeline::Operation& op, Environ* identity, int number, char* out) {
  // Tested before the call is built, so a null out costs no exchange.
  if (out == nullptr) {
    SetLastError(op.failure);
    return 0;
  }
  pipeline::Call call;
  call.identity = identity;
  auto write_body = [&](std::string* body) { xml::AppendInt(body, "MsgNumber", number); };
  call.write_body = write_body;
  auto read = [&](const pipeline::Answer& answer) {
    // The element name is derived from the operation name: GetRVWSMessage is read from
    // GetRVWSMessageResult.
    std::string text = xml::Text(xml::Child(answer.response, std::string(op.name) + "Result"));
    // A plain cut at 510 bytes could split a two-byte CP932 character, so longer text ends at the
    // cut point instead. A text of exactly 510 bytes is copied whole and its terminator lands in
    // out[510].
    std::size_t n = text.size() <= kMessageMax ? text.size()
                                               : platform::Cp932CutPoint(text.data(), kMessageMax);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return Reading::kRead;
  };
  call.read = read;
  return Done(pipeline::Run(op, call)) ? 1 : 0;
}

}  // namespace

int GetUsableNWInfosCount() {
  SessionState& s = Session();
  int count = 0;
  pipeline::Call call;
  call.identity = &s.distance_environ;
  call.send_host = false;
  auto read = [&](const pipeline::Answer& answer) {
    std::vector<pugi::xml_node> nodes = answer.document.Select(answer.path + "/NWInfos/NWInfo");
    // The table holds the first 100 networks.
    std::size_t n = std::min<std::size_t>(nodes.size(), kUsableNWInfosMax);
    // With 130 elements n is 100: the last 30 are neither read nor counted.
    for (std::size_t i = 0; i < n; ++i) {
      NWInfo info{};
      if (!xml::Read(nodes[i], &info)) return Reading::kUnreadable;
      // Entries go straight into the session table, so a failure at the third leaves two new ones
      // behind; the count of 0 stored below keeps them out of reach.
      s.usable_nwinfos[i] = info;
    }
    count = static_cast<int>(n);
    // An empty list is reported as unreadable, so it fails with the operation's code rather than
    // succeeding with 0.
    return n > 0 ? Reading::kRead : Reading::kUnreadable;
  };
  call.read = read;
  pipeline::Outcome outcome = pipeline::Run(kUsableNWInfos, call);
  if (outcome.stage == Stage::kExchange) count = -1;
  if (!Done(outcome) && outcome.stage != Stage::kExchange) count = 0;
  // Stored after failures too: with 0 or -1 here, GetUsableNWInfo rejects every index instead of
  // serving an older table.
  s.usable_nwinfos_count = count;
  return count;
}

int GetUsableNWInfo(NWInfo* out, int index) {
  SessionState& s = Session();
  // The negative test must precede the cast to size_t below, where -1 would become a huge index.
  // With a count of 3, indexes 0 to 2 pass.
  if (out == nullptr || index < 0 || index >= s.usable_nwinfos_count) {
    SetLastError(failure::kUsableNWInfo);
    return 0;
  }
  records::Copy(out, &s.usable_nwinfos[static_cast<std::size_t>(index)]);
  return 1;
}

int GetUsableRVServer(NWInfo* network) {
  if (network == nullptr) {
    SetLastError(failure::kUsableRVServer);
    return 0;
  }
  NWInfo copy;
  records::Copy(&copy, network);
  return DiscoverServer(kUsableRVServer, &Session().distance_environ, &copy) ? 1 : 0;
}

int GetUsableGeoServer() {
  return DiscoverServer(kUsableGeoServer, &Session().geo_environ, nullptr) ? 1 : 0;
}

int GetUserInformation(UserInformation* out) {
  if (out == nullptr) {
    SetLastError(failure::kUserInformation);
    return 0;
  }
  // Read into a copy: the caller's record changes only when every element
  // was read.
  UserInformation info = *out;
  pipeline::Call call;
  call.identity = &Session().distance_environ;
  call.send_host = false;
  auto read = [&](const pipeline::Answer& answer) {
    // Repeated elements are read into the same record without a reset, so fields that no element
    // carries keep the caller's values.
    for (pugi::xml_node node : answer.document.Select(answer.path + "/UserInformation")) {
      if (!xml::Read(node, &info)) return Reading::kUnreadable;
    }
    return Reading::kRead;
  };
  call.read = read;
  if (!Done(pipeline::Run(kUserInformation, call))) return 0;
  *out = info;
  return 1;
}

int GetRVWSMessage(int number, char* out) {
  return ServiceMessage(kRVWSMessage, &Session().distance_environ, number, out);
}

int GetKPWSMessage(int number, char* out) {
  return ServiceMessage(kKPWSMessage, &Session().geo_environ, number, out);
}

// The pointers refer to constants that live as long as the program, so callers must not free them.
// A new operation has to be added to this list by hand.
std::vector<const pipeline::Operation*> Operations() {
  return {&kUsableNWInfos,   &kUsableRVServer, &kUsableGeoServer,
          &kUserInformation, &kRVWSMessage,    &kKPWSMessage};
}

}  // namespace kolvarin::admin
