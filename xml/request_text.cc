#include "xml/request_text.h"

#include <cstdio>

#include "platform/codepage.h"

namespace kolvarin::xml {
namespace {

constexpr std::string_view kNamespaceBase = "http://ws.kolvarin.example";

bool Contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

constexpr std::string_view kNWInfoPlaceholder =
    "<NWInfo><Folder></Folder><Note></Note><IsDetailExist>false</IsDetailExist>"
    "<IsTollExist>false</IsTollExist>"
    "<NWID>{00000000-0000-0000-0000-000000000000}</NWID>"
    "<NWID_WithoutSpeed>{00000000-0000-0000-0000-000000000000}</NWID_WithoutSpeed>"
    "</NWInfo>";

constexpr std::string_view kUserInformationPlaceholder =
    "<MemberKind></MemberKind><ExpiryDate></ExpiryDate>"
    "<CalcInterval>0</CalcInterval><CalcRouteMaxLocs>0</CalcRouteMaxLocs>"
    "<CalcOptRouteMaxLocs>0</CalcOptRouteMaxLocs><CalcAreaMaxTime>0</CalcAreaMaxTime>"
    "<CalcAreaMaxDist>0</CalcAreaMaxDist><CalcAreaMaxLocs>0</CalcAreaMaxLocs>"
    "<GeoMaxAddressLevel>0</GeoMaxAddressLevel><GeoInterval>0</GeoInterval>"
    "<GeoEnumInterval>0</GeoEnumInterval><GeoMaxLocs>0</GeoMaxLocs>"
    "<CalcCount>0</CalcCount><MaxCalcCount>0</MaxCalcCount><GeoCount>0</GeoCount>"
    "<MaxGeoCount>0</MaxGeoCount><Expand_I32_1>0</Expand_I32_1>"
    "<Expand_I32_2>0</Expand_I32_2><Expand_I32_3>0</Expand_I32_3>"
    "<Expand_I32_4>0</Expand_I32_4><Expand_Str_1></Expand_Str_1>"
    "<Expand_Str_2></Expand_Str_2><Expand_Str_3></Expand_Str_3>"
    "<Expand_Str_4></Expand_Str_4>";

// What distinguishes one envelope template from another.
struct Template {
  Service service;
  bool command;                // a generic command: the Command element first
  std::string_view block_open;  // a placeholder block after Environ
  std::string_view block_item;
  int block_repeat;
  std::string_view block_close;
  bool body;                   // the operation's body follows
  std::string_view tail;       // before the operation's end tag
};

constexpr Template kAddressSearch{Service::kKpws, false, "", "", 0, "", true,
                                  "<GeoInfo/>"};
constexpr Template kGeoMessage{Service::kKpws, false, "", "", 0, "", true, ""};
constexpr Template kDistanceMessage{Service::kRvws, false, "", "", 0, "", true, ""};
// Route, optimised route, straight line, area and one-way calculations.
constexpr Template kCalculation{Service::kRvws, false, "", "", 0, "", true,
                                "<NWInfo/>"};
constexpr Template kGeoCommand{
    Service::kKpws, true, "", "", 0, "", true,
    "<GeoInfo xmlns=\"\" xsi:nil=\"true\"/></KPWSGeoCommand>"};
constexpr Template kDistanceCommand{
    Service::kRvws, true, "", "", 0, "", true,
    "<Pnts/><Rns/><Trds/><NWInfo xmlns=\"\" xsi:nil=\"true\"/></DistCalc>"};
constexpr Template kUsableGeoServer{Service::kRvadmin, false, "", "", 0, "", false, ""};
constexpr Template kUsableRVServer{Service::kRvadmin, false, "", "", 0, "", true, ""};
constexpr Template kUsableNWInfos{Service::kRvadmin, false, "<NWInfos>",
                                  kNWInfoPlaceholder, 100, "</NWInfos>", false, ""};
constexpr Template kUserInformation{Service::kRvadmin, false, "<UserInformation>",
                                    kUserInformationPlaceholder, 1,
                                    "</UserInformation>", false, ""};

const Template* ChooseTemplate(std::string_view operation, std::string_view command) {
  if (Contains(operation, "GetUserInformation2")) return &kUserInformation;
  if (Contains(operation, "GetUsableNWInfos")) return &kUsableNWInfos;
  if (Contains(operation, "GetUsableRVServer")) return &kUsableRVServer;
  if (Contains(operation, "InvokeService")) {
    return IsDistanceCommand(command) ? &kDistanceCommand : &kGeoCommand;
  }
  for (std::string_view name : {"CalcRoute", "CalcOptRoute", "CalcStraightLine",
                                "CalcArea", "CalcOneWay"}) {
    if (Contains(operation, name)) return &kCalculation;
  }
  if (Contains(operation, "GetUsableGeoServer")) return &kUsableGeoServer;
  if (Contains(operation, "GetRVWSMessage")) return &kDistanceMessage;
  if (Contains(operation, "GetKPWSMessage")) return &kGeoMessage;
  for (std::string_view name :
       {"SearchAddress", "CreateFullAddressByCode", "CountLowerAddressByCode",
        "EnumLowerAddressByCode", "GetNearestAddress", "SearchZip",
        "CountAddressByZip", "EnumAddressByZip"}) {
    if (Contains(operation, name)) return &kAddressSearch;
  }
  return nullptr;
}

}  // namespace

std::string ServiceNamespace(Service service) {
  std::string ns(kNamespaceBase);
  switch (service) {
    case Service::kRvws:
      return ns + "/RVWS";
    case Service::kKpws:
      return ns + "/KPWS";
    case Service::kRvadmin:
      return ns + "/RVADMIN";
  }
  return ns;
}

void EscapeAndEncode(std::string* out, std::string_view text) {
  // Plain ASCII goes out as it stands, apart from the three escapes.
  std::size_t plain = 0;
  while (plain < text.size() && static_cast<unsigned char>(text[plain]) < 0x80) ++plain;
  std::string converted;
  if (plain < text.size()) {
    platform::Cp932ToUtf8(text, &converted, platform::OnInvalid::kSubstitute);
    text = converted;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* entity = nullptr;
    switch (text[i]) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      default:
        continue;
    }
    out->append(text.substr(start, i - start));
    out->append(entity);
    start = i + 1;
  }
  out->append(text.substr(start));
}

void AppendNumber(std::string* out, long long value) {
  char digits[32];
  int n = std::snprintf(digits, sizeof digits, "%lld", value);
  out->append(digits, static_cast<std::size_t>(n));
}

void AppendText(std::string* out, std::string_view name, std::string_view text) {
  out->push_back('<');
  out->append(name);
  out->push_back('>');
  EscapeAndEncode(out, text);
  out->append("</");
  out->append(name);
  out->push_back('>');
}

void AppendInt(std::string* out, std::string_view name, long long value) {
  out->push_back('<');
  out->append(name);
  out->push_back('>');
  AppendNumber(out, value);
  out->append("</");
  out->append(name);
  out->push_back('>');
}

void AppendBool(std::string* out, std::string_view name, int value) {
  out->push_back('<');
  out->append(name);
  out->push_back('>');
  out->append(value != 0 ? "true" : "false");
  out->append("</");
  out->append(name);
  out->push_back('>');
}

bool IsDistanceCommand(std::string_view command) {
  for (std::string_view word : {"CALCROUTE", "CALCOPTROUTE", "CALCAREA",
                                "GETNETWORKINFO", "GETNEARESTNODE", "ENUMNEARNODE"}) {
    if (Contains(command, word)) return true;
  }
  return false;
}

bool BuildEnvelope(const EnvelopeFields& f, std::string* out) {
  const Template* t = ChooseTemplate(f.operation, f.command);
  out->clear();
  if (t == nullptr) return false;
  out->reserve(f.body.size() + 1024 +
               static_cast<std::size_t>(t->block_repeat) * t->block_item.size());
  out->append(
      "<?xml version=\"1.0\"?>\n"
      "<SOAP-ENV:Envelope"
      " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
      " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
      "<SOAP-ENV:Body><");
  out->append(f.operation);
  out->append(" xmlns=\"");
  out->append(ServiceNamespace(t->service));
  out->append("\">");
  if (t->command) {
    out->append(t->service == Service::kRvws ? "<DistCalc>" : "<KPWSGeoCommand>");
    out->append("<Command>");
    EscapeAndEncode(out, f.command);
    out->append("</Command><ResultMessage></ResultMessage>");
  }
  out->append("<Environ>");
  AppendText(out, "UserID", f.user_id);
  AppendText(out, "UUID", f.uuid);
  out->append("<HWUID></HWUID>");
  AppendText(out, "WSURL", f.wsurl);
  AppendText(out, "Host", f.host != nullptr ? std::string_view(f.host) : "");
  AppendInt(out, "Port", f.port);
  out->append("</Environ>");
  if (t->block_repeat > 0) {
    out->append(t->block_open);
    for (int i = 0; i < t->block_repeat; ++i) out->append(t->block_item);
    out->append(t->block_close);
  }
  if (t->body) out->append(f.body);
  out->append(t->tail);
  out->append("</");
  out->append(f.operation);
  out->append("></SOAP-ENV:Body></SOAP-ENV:Envelope>");
  return true;
}

}  // namespace kolvarin::xml
