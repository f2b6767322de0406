#include "admin/admin.h"

#include <cstring>
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "distance/record_xml.h"
#include "distance/records.h"
#include "distance/result_reading.h"
#include "frame/error.h"
#include "frame/session.h"
#include "platform/codepage.h"
#include "transport/soap_call.h"
#include "xml/child_reader.h"
#include "xml/request_text.h"
#include "xml/response_document.h"

namespace kolvarin::admin {
namespace {

constexpr ErrorText kNWInfosCountFailed{1051, u8"GetUsableNWInfosCount実行中に例外[%s]が発生しました"};
constexpr ErrorText kNWInfoFailed{1061, u8"GetUsableNWInfo実行中に例外[%s]が発生しました"};
constexpr ErrorText kRVServerFailed{1071, u8"GetUsableRVServer実行中に例外[%s]が発生しました"};
constexpr ErrorText kGeoServerFailed{2001, u8"GetUsableGeoServerに失敗しました"};
constexpr ErrorText kUserInformationFailed{3001, u8"UserInfomation取得に失敗しました"};
constexpr ErrorText kRVWSMessageFailed{4501, u8"RVWSMessage取得に失敗しました"};
constexpr ErrorText kKPWSMessageFailed{4502, u8"KPWSMessage取得に失敗しました"};

constexpr std::size_t kMessageMax = 510;

// A request addressed with an identity; the administration operations send
// no host.
transport::SoapRequest RequestFor(const Environ& identity, bool with_host,
                                  const char* operation) {
  transport::SoapRequest request;
  request.url = identity.WSURL;
  request.user_id = identity.UserID;
  request.uuid = identity.UUID;
  request.host = with_host ? identity.Host : nullptr;
  request.port = identity.Port;
  request.operation = operation;
  return request;
}

// Loads the answer and checks that its result contains "true".
bool LoadAccepted(std::string body, const char* operation, xml::ResponseDocument* document) {
  if (!document->Load(std::move(body))) return false;
  pugi::xml_node response;
  return distance::CheckResult(*document, operation, distance::ResultRule::kContainsTrue,
                               &response)
      .proceed;
}

// Discovery of a server: the last Environ element of the answer replaces
// *identity.  An identity element that cannot be read changes nothing.
bool DiscoverServer(const Environ& addressed, const char* operation,
                    const std::string& body, Environ* identity) {
  transport::SoapRequest request = RequestFor(addressed, false, operation);
  request.body = body;
  std::string response;
  if (transport::Exchange(request, &response) != transport::kSoapOk) return false;
  xml::ResponseDocument document;
  if (!LoadAccepted(std::move(response), operation, &document)) return false;
  std::string path = "soap:Body/" + std::string(operation) + "Response/Environ";
  for (pugi::xml_node node : document.Select(path)) {
    Environ found{};
    if (!distance::ReadEnviron(node, "WSURL", &found)) return false;
    *identity = found;
  }
  return true;
}

int ServiceMessage(const Environ& identity, const char* operation, int number,
                   char* out, const ErrorText& failed) {
  if (out == nullptr) {
    SetLastError(failed);
    return 0;
  }
  std::string body = "<MsgNumber>";
  xml::AppendNumber(&body, number);
  body += "</MsgNumber>";
  transport::SoapRequest request = RequestFor(identity, true, operation);
  request.body = body;
  std::string response;
  int code = transport::Exchange(request, &response);
  if (code != transport::kSoapOk) {
    SetLastError(code, "");
    transport::ReportConnectionFailure();
    return 0;
  }
  xml::ResponseDocument document;
  pugi::xml_node result;
  if (document.Load(std::move(response))) {
    std::string op(operation);
    result = xml::Child(document.First("soap:Body/" + op + "Response"), op + "Result");
  }
  if (!result) {
    SetLastError(failed);
    return 0;
  }
  std::string text = xml::Text(result);
  std::size_t n = text.size() <= kMessageMax
                      ? text.size()
                      : platform::Cp932CutPoint(text.data(), kMessageMax);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return 1;
}

}  // namespace

int GetUsableNWInfosCount() {
  SessionState& s = Session();
  transport::SoapRequest request = RequestFor(s.distance_environ, false, "GetUsableNWInfos");
  std::string response;
  int code = transport::Exchange(request, &response);
  int result = 0;
  if (code != transport::kSoapOk) {
    SetLastError(code, "");
    transport::ReportConnectionFailure();
    result = -1;
  } else {
    xml::ResponseDocument document;
    if (LoadAccepted(std::move(response), "GetUsableNWInfos", &document)) {
      std::vector<pugi::xml_node> nodes =
          document.Select("soap:Body/GetUsableNWInfosResponse/NWInfos/NWInfo");
      // The table holds the first 100 networks.
      std::size_t count = std::min<std::size_t>(nodes.size(), kUsableNWInfosMax);
      result = static_cast<int>(count);
      for (std::size_t i = 0; i < count; ++i) {
        NWInfo info{};
        if (!distance::ReadNWInfo(nodes[i], &info)) {
          result = 0;
          break;
        }
        s.usable_nwinfos[i] = info;
      }
    }
    if (result == 0) SetLastErrorFormatted(kNWInfosCountFailed, "");
  }
  s.usable_nwinfos_count = result;
  return result;
}

int GetUsableNWInfo(NWInfo* out, int index) {
  SessionState& s = Session();
  if (out == nullptr || index < 0 || index >= s.usable_nwinfos_count) {
    SetLastErrorFormatted(kNWInfoFailed, "");
    return 0;
  }
  CopyNWInfo(out, &s.usable_nwinfos[index]);
  return 1;
}

int GetUsableRVServer(NWInfo* network) {
  if (network == nullptr) {
    SetLastErrorFormatted(kRVServerFailed, "");
    return 0;
  }
  NWInfo copy;
  CopyNWInfo(&copy, network);
  std::string body;
  distance::WriteNWInfo(copy, &body);
  SessionState& s = Session();
  if (!DiscoverServer(s.distance_environ, "GetUsableRVServer", body, &s.distance_environ)) {
    SetLastErrorFormatted(kRVServerFailed, "");
    return 0;
  }
  return 1;
}

int GetUsableGeoServer() {
  SessionState& s = Session();
  if (!DiscoverServer(s.geo_environ, "GetUsableGeoServer", "", &s.geo_environ)) {
    SetLastError(kGeoServerFailed);
    return 0;
  }
  return 1;
}

int GetUserInformation(UserInformation* out) {
  if (out == nullptr) {
    SetLastError(kUserInformationFailed);
    return 0;
  }
  SessionState& s = Session();
  transport::SoapRequest request =
      RequestFor(s.distance_environ, false, "GetUserInformation2");
  std::string response;
  xml::ResponseDocument document;
  bool ok = transport::Exchange(request, &response) == transport::kSoapOk &&
            LoadAccepted(std::move(response), "GetUserInformation2", &document);
  // Read into a copy: the caller's record changes only when every element
  // was read.
  UserInformation info = *out;
  if (ok) {
    for (pugi::xml_node node :
         document.Select("soap:Body/GetUserInformation2Response/UserInformation")) {
      ok = xml::ChildReader(node)
               .Text("MemberKind", info.MemberKind)
               .Text("ExpiryDate", info.ExpiryDate)
               .Int("CalcInterval", &info.CalcInterval)
               .Int("CalcRouteMaxLocs", &info.CalcRouteMaxLocs)
               .Int("CalcOptRouteMaxLocs", &info.CalcOptRouteMaxLocs)
               .Int("CalcAreaMaxTime", &info.CalcAreaMaxTime)
               .Int("CalcAreaMaxDist", &info.CalcAreaMaxDist)
               .Int("CalcAreaMaxLocs", &info.CalcAreaMaxLocs)
               .Int("GeoMaxAddressLevel", &info.GeoMaxAddressLevel)
               .Int("GeoInterval", &info.GeoInterval)
               .Int("GeoEnumInterval", &info.GeoEnumInterval)
               .Int("GeoMaxLocs", &info.GeoMaxLocs)
               .Int("CalcCount", &info.CalcCount)
               .Int("MaxCalcCount", &info.MaxCalcCount)
               .Int("GeoCount", &info.GeoCount)
               .Int("MaxGeoCount", &info.MaxGeoCount)
               .Int("Expand_I32_1", &info.Expand_I32_1)
               .Int("Expand_I32_2", &info.Expand_I32_2)
               .Int("Expand_I32_3", &info.Expand_I32_3)
               .Int("Expand_I32_4", &info.Expand_I32_4)
               .Text("Expand_Str_1", info.Expand_Str_1)
               .Text("Expand_Str_2", info.Expand_Str_2)
               .Text("Expand_Str_3", info.Expand_Str_3)
               .Text("Expand_Str_4", info.Expand_Str_4)
               .ok();
      if (!ok) break;
    }
  }
  if (!ok) {
    SetLastError(kUserInformationFailed);
    return 0;
  }
  *out = info;
  return 1;
}

int GetRVWSMessage(int number, char* out) {
  return ServiceMessage(Session().distance_environ, "GetRVWSMessage", number, out,
                        kRVWSMessageFailed);
}

int GetKPWSMessage(int number, char* out) {
  return ServiceMessage(Session().geo_environ, "GetKPWSMessage", number, out,
                        kKPWSMessageFailed);
}

}  // namespace kolvarin::admin
