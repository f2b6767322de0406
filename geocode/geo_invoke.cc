#include "geocode/geo_invoke.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "distance/result_reading.h"
#include "frame/error.h"
#include "frame/session.h"
#include "geocode/geo_xml.h"
#include "transport/soap_call.h"
#include "xml/child_reader.h"
#include "xml/request_text.h"
#include "xml/response_document.h"

namespace kolvarin::geocode {
namespace {

constexpr ErrorText kInvokeFailed{2111, u8"Invokeに失敗しました"};
constexpr const char* kOperation = "InvokeService";
constexpr const char* kCommand = "soap:Body/InvokeServiceResponse/KPWSGeoCommand/";

void WriteBody(const SessionState& s, std::string* out) {
  const GeoParam& p = s.geo_param;
  out->append("<Param>");
  xml::AppendInt(out, "Datum", p.Datum);
  xml::AppendInt(out, "CoordinateFormat", p.CoordinateFormat);
  xml::AppendInt(out, "AddressLevel", p.AddressLevel);
  xml::AppendText(out, "SearchEnumString", p.SearchEnumString);
  xml::AppendInt(out, "SearchFlag", p.SearchFlag);
  out->append("</Param><GeoItems>");
  for (const GeoItem& item : s.geo_items) {
    out->append("<GeoItem>");
    xml::AppendText(out, "SearchString", item.SearchString);
    xml::AppendInt(out, "ResultLevel", item.ResultLevel);
    xml::AppendInt(out, "UpperLevel", item.UpperLevel);
    xml::AppendInt(out, "LowerLevel", item.LowerLevel);
    out->append(
        "<ResultCode></ResultCode><ResultAddress></ResultAddress>"
        "<ResultRestAddress></ResultRestAddress><ResultKana></ResultKana>"
        "<ResultKataKana></ResultKataKana><ResultZip></ResultZip>"
        "<Lon></Lon><Lat></Lat>");
    xml::AppendText(out, "Tag", item.Tag);
    out->append("</GeoItem>");
  }
  out->append("</GeoItems>");
}

bool ReadAnswer(std::string body, char* message, SessionState& s) {
  xml::ResponseDocument document;
  if (!document.Load(std::move(body))) return false;
  pugi::xml_node response = document.First("soap:Body/InvokeServiceResponse");
  // The message comes first, so that a refused command still delivers it.
  pugi::xml_node result_message = xml::Descendant(response, "KPWSGeoCommand/ResultMessage");
  if (!result_message) return false;
  if (message != nullptr) xml::StoreResultText(message, 256, xml::Text(result_message));
  if (!distance::CheckResult(document, kOperation, distance::ResultRule::kContainsTrue,
                             &response)
           .proceed) {
    return false;
  }
  std::vector<pugi::xml_node> items = document.Select(std::string(kCommand) + "GeoItems/GeoItem");
  // The table holds 10000 items; further ones are dropped.
  std::size_t count = std::min<std::size_t>(items.size(), kGeoItemsMax);
  s.geo_items.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (!ReadGeoItem(items[i], &s.geo_items[i])) return false;
  }
  for (pugi::xml_node node : document.Select(std::string(kCommand) + "GeoInfo")) {
    if (!ReadGeoInfo(node, &s.geo_info)) return false;
  }
  return true;
}

int Fail(int result) {
  SetLastError(kInvokeFailed);
  return result;
}

}  // namespace

int GeoInvoke(const char* command, char* message) {
  if (command == nullptr) return Fail(-1);
  SessionState& s = Session();
  try {
    if (std::strstr(command, "ENUM") != nullptr) s.geo_items.clear();
    std::string body;
    WriteBody(s, &body);
    transport::SoapRequest request;
    request.url = s.geo_environ.WSURL;
    request.user_id = s.geo_environ.UserID;
    request.uuid = s.geo_environ.UUID;
    request.host = s.geo_environ.Host;
    request.port = s.geo_environ.Port;
    request.operation = kOperation;
    request.body = body;
    request.command = command;
    std::string response;
    if (transport::Exchange(request, &response) != transport::kSoapOk) return Fail(0);
    if (!ReadAnswer(std::move(response), message, s)) return Fail(0);
    return 1;
  } catch (const std::bad_alloc&) {
    return Fail(0);
  }
}

}  // namespace kolvarin::geocode
