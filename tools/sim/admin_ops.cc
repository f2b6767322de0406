// The administration service (networks, servers, account) and the service
// messages of the distance and geocoding services.
#include <string>

#include "sim/handlers.h"
#include "sim/records.h"
#include "sim/soap.h"
#include "sim/text.h"

namespace kolvarin::sim {
namespace {

// The host and port of a base URL "http://host:port/".
void SplitBase(std::string_view url, std::string* host, int* port) {
  // The scheme is optional: when the text holds no "//", all of it up to the first slash is taken
  // as host and port.
  std::size_t start = url.find("//");
  std::string_view rest = start == std::string_view::npos ? url : url.substr(start + 2);
  rest = rest.substr(0, rest.find('/'));
  // The last colon separates the port unless a ']' follows it, for then it lies inside a bracketed
  // IPv6 address. So "[::1]" is a host alone and gets port 80, while "[::1]:8080" splits into
  // "[::1]" and 8080.
  std::size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos || rest.find(']', colon) != std::string_view::npos) {
    *host = std::string(rest);
    *port = 80;
    return;
  }
  *host = std::string(rest.substr(0, colon));
  *port = ParseInt(rest.substr(colon + 1)).value_or(80);
}

// A network identifier without braces or blanks, in lower case.
std::string BareId(std::string_view id) {
  // "{AB-1}" becomes "ab-1". Only the letters A to Z are folded, by arithmetic and not through the
  // locale.
  std::string out;
  for (char c : TrimBlanks(id)) {
    if (c == '{' || c == '}') continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

}  // namespace

Identity IdentityFor(const Call& call, pugi::xml_node environ, Service service) {
  Identity id;
  id.user = ChildText(environ, "UserID");
  id.uuid = ChildText(environ, "UUID");
  id.hwuid = "SIM-HW-0001";
  const char* path = service == Service::kRvws   ? "RVWS/Service.asmx"
                     : service == Service::kKpws ? "KPWS/Service.asmx"
                                                 : "RVAdmin/Admin.asmx";
  // The path is appended as it is, so the base URL has to end in a slash.
  id.url = std::string(call.base_url) + path;
  SplitBase(call.base_url, &id.host, &id.port);
  return id;
}

int RunUsableNetworks(Call& call) {
  pugi::xml_node list = call.out.append_child("NWInfos");
  for (const Network& network : Networks()) WriteNWInfo(list, network);
  return kOk;
}

int RunUsableServer(Call& call, Service service) {
  if (service == Service::kRvws) {
    // Only the distance service names a network in its request; for the other services the check
    // is passed over.
    pugi::xml_node chosen = Child(call.request, "NWInfo");
    if (!chosen) return kMalformed;
    std::string id = BareId(ChildText(chosen, "NWID"));
    bool usable = false;
    for (const Network& network : Networks()) {
      // Either form of the identifier is accepted. Only the requested one is normalised by BareId,
      // so the table has to hold its own without braces and in lower case.
      usable = usable || id == network.id || id == network.id_without_speed;
    }
    // The refusal comes before anything is added to the answer.
    if (!usable) return kUnknownNetwork;
  }
  WriteEnviron(call.out, IdentityFor(call, Child(call.request, "Environ"), service), "WSURL");
  return kOk;
}

int RunUserInformation(Call& call) {
  const Limits& l = call.limits;
  pugi::xml_node info = call.out.append_child("UserInformation");
  Add(info, "MemberKind", "シミュレータ");
  Add(info, "ExpiryDate", "2099/12/31");
  // The table also fixes the order of the elements. The two usage counts are loaded one after the
  // other, so under concurrent calls they may belong to slightly different moments.
  const std::pair<const char*, long long> figures[] = {
      {"CalcInterval", 0},
      {"CalcRouteMaxLocs", l.route_locations},
      {"CalcOptRouteMaxLocs", l.optimised_locations},
      {"CalcAreaMaxTime", l.area_minutes},
      {"CalcAreaMaxDist", l.area_metres},
      {"CalcAreaMaxLocs", l.one_way_destinations},
      {"GeoMaxAddressLevel", kMunicipalityLevel},
      {"GeoInterval", 0},
      {"GeoEnumInterval", 0},
      {"GeoMaxLocs", l.geo_items},
      {"CalcCount", call.usage.calculations.load()},
      {"MaxCalcCount", 1000000000},
      {"GeoCount", call.usage.geocodings.load()},
      {"MaxGeoCount", 1000000000},
      {"Expand_I32_1", l.points},
      {"Expand_I32_2", 0},
      {"Expand_I32_3", 0},
      {"Expand_I32_4", 0},
  };
  for (const auto& [name, value] : figures) AddInt(info, name, value);
  Add(info, "Expand_Str_1", "kolvarin-sim");
  Add(info, "Expand_Str_2", ChildText(Child(call.request, "Environ"), "UserID"));
  Add(info, "Expand_Str_3", "");
  Add(info, "Expand_Str_4", "");
  return kOk;
}

int RunMessage(Call& call, Service service) {
  std::optional<int> number = ParseInt(ChildText(call.request, "MsgNumber"));
  // Text that is no number ends the call with an exception, not with a result code as in the other
  // operations here.
  if (!number) throw RequestFault{"MsgNumber must hold a whole number"};
  // The message is set as the text of the result element itself, where the other operations add
  // child elements to call.out.
  call.result.append_child(pugi::node_pcdata)
      .set_value(XmlSafe(ServiceMessage(service, *number)).c_str());
  return kOk;
}

}  // namespace kolvarin::sim
