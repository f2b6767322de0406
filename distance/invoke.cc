#include "distance/invoke.h"

#include <cstring>
#include <new>
#include <string>

#include "distance/lists.h"
#include "distance/record_xml.h"
#include "distance/records.h"
#include "distance/result_reading.h"
#include "frame/error.h"
#include "frame/session.h"
#include "transport/soap_call.h"
#include "xml/response_document.h"

namespace kolvarin::distance {
namespace {

constexpr ErrorText kInvokeFailed{1111, u8"Invokeに失敗しました"};
constexpr const char* kOperation = "InvokeService";
constexpr const char* kResult = "soap:Body/InvokeServiceResponse/DistCalc/";

std::string Path(const char* rest) { return std::string(kResult) + rest; }

// Reads the answer into the session; false when the reading fails.
bool ReadAnswer(std::string body, char* result_message) {
  xml::ResponseDocument document;
  if (!document.Load(std::move(body))) return false;
  SessionState& s = Session();

  pugi::xml_node response = document.First("soap:Body/InvokeServiceResponse");
  if (response && result_message != nullptr) {
    if (pugi::xml_node message = xml::Descendant(response, "DistCalc/ResultMessage")) {
      xml::StoreResultText(result_message, 256, xml::Text(message));
    }
  }
  if (!CheckResult(document, kOperation, ResultRule::kContainsTrue, &response).proceed) {
    return false;
  }
  for (pugi::xml_node node : document.Select(Path("Environ"))) {
    if (!ReadEnviron(node, "WSUrl", &s.response_environ)) return false;
  }
  for (pugi::xml_node node : document.Select(Path("Param"))) {
    if (!ReadParam(node, &s.param)) return false;
  }
  std::vector<pugi::xml_node> locs = document.Select(Path("Locs/Loc"));
  if (!locs.empty()) {
    if (ReadLocsInPlace(locs, &s.locs, /*grow=*/true) < 0) return false;
    s.locs.resize(locs.size());
  }
  ReadPnts(document, Path("Pnts/Pnt"), &s.pnts);
  return ReadRns(document.Select(Path("Rns/Rn")), &s.rns) &&
         ReadTrds(document.Select(Path("Trds/Trd")), &s.trds) &&
         ReadOneNWInfo(document.Select(Path("NWInfo")), &s.nwinfo);
}

int Fail() {
  SetLastError(kInvokeFailed);
  return 0;
}

}  // namespace

int Invoke(const char* command, char* result_message) {
  if (command == nullptr) return Fail();
  SessionState& s = Session();
  try {
    std::string body;
    WriteParam(s.param, &body);
    if (std::strstr(command, "ENUMNEARNODE") != nullptr) ClearLocs();
    ClearResults();
    s.request_locs.resize(s.locs.size());
    for (std::size_t i = 0; i < s.locs.size(); ++i) {
      CopyLoc(&s.request_locs[i], &s.locs[i]);
    }
    WriteLocs(s.request_locs, &body);

    transport::SoapRequest request;
    request.url = s.distance_environ.WSURL;
    request.user_id = s.distance_environ.UserID;
    request.uuid = s.distance_environ.UUID;
    request.host = s.distance_environ.Host;
    request.port = s.distance_environ.Port;
    request.operation = kOperation;
    request.body = body;
    request.command = command;
    std::string response;
    if (transport::Exchange(request, &response) != transport::kSoapOk) return Fail();
    if (!ReadAnswer(std::move(response), result_message)) return Fail();
    return 1;
  } catch (const std::bad_alloc&) {
    return Fail();
  }
}

}  // namespace kolvarin::distance
