// One road for the nine searches: check the arguments, build the body,
// exchange with the caller's identity, judge the result, read the items,
// read GeoInfo.  Each search is a description of what differs.
#include "geocode/address_search.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "distance/result_reading.h"
#include "distance/records.h"
#include "frame/error.h"
#include "geocode/geo_xml.h"
#include "platform/message_box.h"
#include "transport/soap_call.h"
#include "xml/child_reader.h"
#include "xml/request_text.h"
#include "xml/response_document.h"

namespace kolvarin::geocode {
namespace {

struct Search {
  const char* operation;  // SOAP operation
  ErrorText failed;
  ErrorText capacity;     // code 0 unless an Enum search
};

const Search kSearchAddress{"SearchAddress", {2500, u8"SearchAddressに失敗しました"}, {0, ""}};
const Search kSearchAddressCode{"SearchAddressCode",
                                {2501, u8"SearchAddressCodeに失敗しました"}, {0, ""}};
const Search kCreateFullAddress{"CreateFullAddressByCode",
                                {2502, u8"CreateFullAddressByCodeに失敗しました"}, {0, ""}};
const Search kCountLower{"CountLowerAddressByCode",
                         {2503, u8"CountLowerAddressByCodeに失敗しました"}, {0, ""}};
const Search kEnumLower{"EnumLowerAddressByCode",
                        {2504, u8"EnumLowerAddressByCodeに失敗しました"},
                        {2505, u8"EnumLowerAddressByCodeで引数GeoAddressItem数が足りません"}};
const Search kNearest{"GetNearestAddress", {2506, u8"GetNearestAddressに失敗しました"}, {0, ""}};
const Search kSearchZip{"SearchZip", {2507, u8"SearchZipに失敗しました"}, {0, ""}};
const Search kCountZip{"CountAddressByZip", {2508, u8"CountAddressByZipに失敗しました"}, {0, ""}};
const Search kEnumZip{"EnumAddressByZip", {2509, u8"EnumAddressByZipに失敗しました"},
                      {2510, u8"EnumAddressByZipで引数GeoAddressItem数が足りません"}};

constexpr int kTooMany = -2;  // reading result: more items than the capacity

// Reads the search's own part of the answer below the response element;
// returns 0, -1 (not readable) or kTooMany.
using ItemReader = std::function<int(pugi::xml_node response)>;

bool IsEnum(const Search& search) { return search.capacity.code != 0; }

int Failure(const Search& search, int result) {
  if (IsEnum(search) && result == kTooMany) {
    SetLastError(search.capacity);
    return search.capacity.code;
  }
  SetLastError(search.failed);
  if (IsEnum(search) && result == -1) return search.failed.code;
  return result;
}

int InvalidArguments(const Search& search) { return Failure(search, -1); }

void WriteParam(const AddressSearchParam& p, std::string* out) {
  out->append("<Param>");
  xml::AppendInt(out, "Datum", p.Datum);
  xml::AppendInt(out, "CoordinateFormat", p.CoordinateFormat);
  xml::AppendInt(out, "SearchFlag", p.SearchFlag);
  out->append("</Param>");
}

// The text of a caller's field: at most its width - 1 bytes, whether or not
// the caller terminated it.
template <std::size_t W>
std::string_view FieldText(const char (&field)[W]) {
  return std::string_view(field, strnlen(field, W - 1));
}

// Applies the trailing-blank trim of the copy rule to a caller's field.
template <std::size_t W>
void Trim(char (&field)[W]) {
  char scratch[W];
  CopyText(scratch, field, W);
}

int Run(const Search& search, Environ* caller_environ, GeoInfo* info,
        const std::string& body, const ItemReader& read_items) {
  // The caller's identity as it stands, each text ending within its field.
  Environ environ = *caller_environ;
  for (char* end : {&environ.UserID[sizeof environ.UserID - 1],
                    &environ.UUID[sizeof environ.UUID - 1],
                    &environ.WSURL[sizeof environ.WSURL - 1],
                    &environ.Host[sizeof environ.Host - 1]}) {
    *end = '\0';
  }
  transport::SoapRequest request;
  request.url = environ.WSURL;
  request.user_id = environ.UserID;
  request.uuid = environ.UUID;
  request.host = environ.Host;
  request.port = environ.Port;
  request.operation = search.operation;
  request.body = body;
  std::string response;
  int code = transport::Exchange(request, &response);
  if (code != transport::kSoapOk) {
    SetLastError(code, "");
    transport::ReportConnectionFailure();
    return code;
  }
  xml::ResponseDocument document;
  if (!document.Load(std::move(response))) return Failure(search, -1);
  pugi::xml_node element;
  distance::ResultCheck check = distance::CheckResult(
      document, search.operation, distance::ResultRule::kExactlyZero, &element);
  if (!check.proceed) return check.value == 0 ? 0 : Failure(search, check.value);
  if (int result = read_items(element); result != 0) return Failure(search, result);
  std::vector<pugi::xml_node> infos = xml::SelectFrom(element, "GeoInfo");
  if (infos.size() > 1) return Failure(search, -1);
  if (infos.size() == 1) {
    GeoInfo read = *info;
    if (!ReadGeoInfo(infos.front(), &read)) return Failure(search, -1);
    *info = read;
  }
  return 0;
}

// Runs a search, turning a lack of memory into the search's failure.
int Guard(const Search& search, const std::function<int()>& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    SetLastError(search.failed);
    return 0;
  }
}

// Reads the nodes of `path` below the response into items[0..count-1] (the
// nodes beyond the caller's count are dropped).
template <typename Item, typename ReadOne>
int ReadItems(pugi::xml_node response, const char* path, Item* items, int count,
              ReadOne read_one) {
  std::vector<pugi::xml_node> nodes = xml::SelectFrom(response, path);
  std::size_t n = std::min(nodes.size(), static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < n; ++i) {
    if (!read_one(nodes[i], &items[i])) return -1;
  }
  return 0;
}

bool CommonArgumentsValid(Environ* environ, AddressSearchParam* param, GeoInfo* info) {
  return environ != nullptr && param != nullptr && info != nullptr;
}

bool ArrayValid(int count, const void* items) {
  return count >= 0 && (count == 0 || items != nullptr);
}

// The Count searches: the first Count element's value into *count.
int ReadCount(pugi::xml_node response, int* count) {
  pugi::xml_node node = xml::Child(response, "Count");
  if (!node) return -1;
  *count = xml::ParseInt(xml::Text(node));
  return 0;
}

// The Enum searches: the number of items into *count first; more than the
// capacity writes nothing else.
template <typename Item, typename ReadOne>
int ReadEnumItems(pugi::xml_node response, const char* path, int capacity, Item* items,
                  int* count, ReadOne read_one) {
  std::vector<pugi::xml_node> nodes = xml::SelectFrom(response, path);
  *count = static_cast<int>(std::min<std::size_t>(nodes.size(), INT32_MAX));
  if (nodes.size() > static_cast<std::size_t>(std::max(capacity, 0))) return kTooMany;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!read_one(nodes[i], &items[i])) return -1;
  }
  return 0;
}

}  // namespace

int SearchAddress(Environ* environ, AddressSearchParam* param, int level, int count,
                  SearchAddressItem* items, GeoInfo* info) {
  const Search& search = kSearchAddress;
  // The box comes before any check, as it always has.
  std::string shown;
  if (items != nullptr && count > 0) {
    shown.assign(items[0].SearchAddress,
                 strnlen(items[0].SearchAddress, sizeof items[0].SearchAddress));
  }
  platform::ShowMessageBox(shown, "NVX_KPWS_SearchAddress", platform::Buttons::kOk);
  if (!CommonArgumentsValid(environ, param, info) || !ArrayValid(count, items)) {
    return InvalidArguments(search);
  }
  return Guard(search, [&] {
    std::string body;
    WriteParam(*param, &body);
    xml::AppendInt(&body, "SearchAddressLevel", level);
    body += "<Items>";
    for (int i = 0; i < count; ++i) {
      Trim(items[i].SearchAddress);
      body += "<SearchAddressItem>";
      xml::AppendText(&body, "SearchAddress", FieldText(items[i].SearchAddress));
      xml::AppendInt(&body, "AddressLevel", items[i].AddressLevel);
      body += "<AddressCode/><AnalyzedAddress/><RestAddress/><Lon/><Lat/><FullAddress/>"
              "<Tag/></SearchAddressItem>";
    }
    body += "</Items>";
    return Run(search, environ, info, body, [&](pugi::xml_node response) {
      return ReadItems(response, "Items/SearchAddressItem", items, count,
                       [](pugi::xml_node node, SearchAddressItem* item) {
                         return xml::ChildReader(node)
                             .Expect("SearchAddress")
                             .Int("AddressLevel", &item->AddressLevel)
                             .Text("AddressCode", item->AddressCode)
                             .Text("AnalyzedAddress", item->AnalyzedAddress)
                             .Text("RestAddress", item->RestAddress)
                             .Text("Lon", item->Lon)
                             .Text("Lat", item->Lat)
                             .Text("FullAddress", item->FullAddress)
                             .Text("Tag", item->Tag)
                             .ok();
                       });
    });
  });
}

int CreateFullAddressByCd(Environ* environ, AddressSearchParam* param, int count,
                          CreateFullAddressByCodeItem* items, GeoInfo* info) {
  const Search& search = kCreateFullAddress;
  if (!CommonArgumentsValid(environ, param, info) || !ArrayValid(count, items)) {
    return InvalidArguments(search);
  }
  return Guard(search, [&] {
    std::string body;
    WriteParam(*param, &body);
    body += "<Items>";
    for (int i = 0; i < count; ++i) {
      body += "<CreateFullAddressByCodeItem>";
      xml::AppendText(&body, "SearchAddressCode", FieldText(items[i].SearchAddressCode));
      xml::AppendInt(&body, "AddressLevel", items[i].AddressLevel);
      body += "<AddressCode/><FullAddress/><PrefAddress/><CityAddress/><StreetAddress/>"
              "<BlockAddress/><HouseAddress/><OtherAddress/><Tag/>"
              "</CreateFullAddressByCodeItem>";
    }
    body += "</Items>";
    return Run(search, environ, info, body, [&](pugi::xml_node response) {
      return ReadItems(response, "Items/CreateFullAddressByCodeItem", items, count,
                       [](pugi::xml_node node, CreateFullAddressByCodeItem* item) {
                         return xml::ChildReader(node)
                             .Expect("SearchAddressCode")
                             .Int("AddressLevel", &item->AddressLevel)
                             .Text("AddressCode", item->AddressCode)
                             .Text("FullAddress", item->FullAddress)
                             .Text("PrefAddress", item->PrefAddress)
                             .Text("CityAddress", item->CityAddress)
                             .Text("StreetAddress", item->StreetAddress)
                             .Text("BlockAddress", item->BlockAddress)
                             .Text("HouseAddress", item->HouseAddress)
                             .Text("OtherAddress", item->OtherAddress)
                             .Text("Tag", item->Tag)
                             .ok();
                       });
    });
  });
}

int SearchAddressCd(Environ* environ, AddressSearchParam* param, int count,
                    SearchAddressCodeItem* items, GeoInfo* info) {
  const Search& search = kSearchAddressCode;
  if (!CommonArgumentsValid(environ, param, info) || !ArrayValid(count, items)) {
    return InvalidArguments(search);
  }
  return Guard(search, [&] {
    for (int i = 0; i < count; ++i) Trim(items[i].SearchAddressCode);
    std::string body;
    WriteParam(*param, &body);
    body += "<Items>";
    for (int i = 0; i < count; ++i) {
      body += "<SearchAddressCodeItem>";
      xml::AppendText(&body, "SearchAddressCode", FieldText(items[i].SearchAddressCode));
      body += "<AddressItem/><Tag/></SearchAddressCodeItem>";
    }
    body += "</Items>";
    return Run(search, environ, info, body, [&](pugi::xml_node response) {
      return ReadItems(response, "Items/SearchAddressCodeItem", items, count,
                       [](pugi::xml_node node, SearchAddressCodeItem* item) {
                         if (!xml::Child(node, "SearchAddressCode")) return false;
                         pugi::xml_node address = xml::Child(node, "AddressItem");
                         if (!address || !ReadGeoAddressItem(address, &item->AddressItem)) {
                           return false;
                         }
                         return xml::ChildReader(node).Text("Tag", item->Tag).ok();
                       });
    });
  });
}

int CountLowerAddressByCd(Environ* environ, AddressSearchParam* param,
                          const char* code, int* count, GeoInfo* info) {
  const Search& search = kCountLower;
  if (!CommonArgumentsValid(environ, param, info) || code == nullptr || count == nullptr) {
    return InvalidArguments(search);
  }
  return Guard(search, [&] {
    std::string body;
    WriteParam(*param, &body);
    xml::AppendText(&body, "SearchAddressCode", code);
    body += "<Count>0</Count>";
    return Run(search, environ, info, body,
               [&](pugi::xml_node response) { return ReadCount(response, count); });
  });
}

int EnumLowerAddressByCd(Environ* environ, AddressSearchParam* param,
                         const char* code, int capacity, GeoAddressItem* items,
                         int* count, GeoInfo* info) {
  const Search& search = kEnumLower;
  if (!CommonArgumentsValid(environ, param, info) || code == nullptr || count == nullptr ||
      !ArrayValid(capacity, items)) {
    return InvalidArguments(search);
  }
  return Guard(search, [&] {
    std::string body;
    WriteParam(*param, &body);
    xml::AppendText(&body, "SearchAddressCode", code);
    return Run(search, environ, info, body, [&](pugi::xml_node response) {
      return ReadEnumItems(response, "Items/AddressItem", capacity, items, count,
                           ReadGeoAddressItem);
    });
  });
}

int GetNearestAddress(Environ* environ, AddressSearchParam* param, int count,
                      GetNearestAddressItem* items, GeoInfo* info) {
  const Search& search = kNearest;
  if (!CommonArgumentsValid(environ, param, info) || !ArrayValid(count, items)) {
    return InvalidArguments(search);
  }
  return Guard(search, [&] {
    std::string body;
    WriteParam(*param, &body);
    body += "<Items>";
    for (int i = 0; i < count; ++i) {
      Trim(items[i].SearchLon);
      Trim(items[i].SearchLat);
      body += "<GetNearestAddressItem>";
      xml::AppendText(&body, "SearchLon", FieldText(items[i].SearchLon));
      xml::AppendText(&body, "SearchLat", FieldText(items[i].SearchLat));
      body += "<FullAddress/><AddressItem/><Distance>";
      // Fixed notation with six decimals, whatever the size of the value.
      int n = std::snprintf(nullptr, 0, "%f", items[i].Distance);
      std::string distance(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
      std::snprintf(&distance[0], distance.size() + 1, "%f", items[i].Distance);
      body += distance;
      body += "</Distance><Tag/></GetNearestAddressItem>";
    }
    body += "</Items>";
    return Run(search, environ, info, body, [&](pugi::xml_node response) {
      return ReadItems(response, "Items/GetNearestAddressItem", items, count,
                       [](pugi::xml_node node, GetNearestAddressItem* item) {
                         if (!xml::ChildReader(node).Text("FullAddress", item->FullAddress).ok()) {
                           return false;
                         }
                         if (pugi::xml_node address = xml::Child(node, "AddressItem")) {
                           if (!ReadGeoAddressItem(address, &item->AddressItem)) return false;
                         }
                         return xml::ChildReader(node)
                             .Double("Distance", &item->Distance)
                             .Text("Tag", item->Tag)
                             .ok();
                       });
    });
  });
}

int SearchZip(Environ* environ, AddressSearchParam* param, int count,
              SearchZipItem* items, GeoInfo* info) {
  const Search& search = kSearchZip;
  if (!CommonArgumentsValid(environ, param, info) || !ArrayValid(count, items)) {
    return InvalidArguments(search);
  }
  return Guard(search, [&] {
    std::string body;
    WriteParam(*param, &body);
    body += "<Items>";
    for (int i = 0; i < count; ++i) {
      Trim(items[i].SearchZip);
      body += "<SearchZipItem>";
      xml::AppendText(&body, "SearchZip", FieldText(items[i].SearchZip));
      xml::AppendInt(&body, "AddressLevel", items[i].AddressLevel);
      body += "<AddressCode/><FullAddress/><Lon/><Lat/><Tag/></SearchZipItem>";
    }
    body += "</Items>";
    return Run(search, environ, info, body, [&](pugi::xml_node response) {
      return ReadItems(response, "Items/SearchZipItem", items, count,
                       [](pugi::xml_node node, SearchZipItem* item) {
                         return xml::ChildReader(node)
                             .Expect("SearchZip")
                             .Int("AddressLevel", &item->AddressLevel)
                             .Text("AddressCode", item->AddressCode)
                             .Text("FullAddress", item->FullAddress)
                             .Text("Lon", item->Lon)
                             .Text("Lat", item->Lat)
                             .Text("Tag", item->Tag)
                             .ok();
                       });
    });
  });
}

int CountAddressByZip(Environ* environ, AddressSearchParam* param, const char* zip,
                      int* count, GeoInfo* info) {
  const Search& search = kCountZip;
  if (!CommonArgumentsValid(environ, param, info) || zip == nullptr || count == nullptr) {
    return InvalidArguments(search);
  }
  return Guard(search, [&] {
    std::string body;
    WriteParam(*param, &body);
    xml::AppendText(&body, "SearchZip", zip);
    body += "<Count>0</Count>";
    return Run(search, environ, info, body,
               [&](pugi::xml_node response) { return ReadCount(response, count); });
  });
}

int EnumAddressByZip(Environ* environ, AddressSearchParam* param, const char* zip,
                     int capacity, ZipItem* items, int* count, GeoInfo* info) {
  const Search& search = kEnumZip;
  if (!CommonArgumentsValid(environ, param, info) || zip == nullptr || count == nullptr ||
      !ArrayValid(capacity, items)) {
    return InvalidArguments(search);
  }
  return Guard(search, [&] {
    std::string body;
    WriteParam(*param, &body);
    xml::AppendText(&body, "SearchZip", zip);
    body += "<Count>0</Count>";
    return Run(search, environ, info, body, [&](pugi::xml_node response) {
      return ReadEnumItems(response, "Items/ZipItem", capacity, items, count,
                           [](pugi::xml_node node, ZipItem* item) {
                             return xml::ChildReader(node)
                                 .Int("AddressLevel", &item->AddressLevel)
                                 .Text("AddressCode", item->AddressCode)
                                 .Text("FullAddress", item->FullAddress)
                                 .Text("Zip", item->Zip)
                                 .Text("Lon", item->Lon)
                                 .Text("Lat", item->Lat)
                                 .ok();
                           });
    });
  });
}

}  // namespace kolvarin::geocode
