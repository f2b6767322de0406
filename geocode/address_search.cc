// The nine address searches.  Each is a description: its operation, the
// form of its items in the request and in the answer, and for the Count and
// Enum searches the element that carries what is searched.  Three readings
// serve them all: items written back position by position into the caller's
// array, a count, and an enumeration that must fit the caller's array.
#include "geocode/address_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frame/error.h"
#include "platform/message_box.h"
#include "records/forms.h"
#include "xml/record_xml.h"
#include "xml/request_text.h"

namespace kolvarin::geocode {
namespace {

namespace forms = records::forms;
using pipeline::Reading;
using Stage = pipeline::Outcome::Stage;

struct Search {
  pipeline::Operation op;
  // The element of the searched code or postal code (Count and Enum
  // searches), and whether "<Count>0</Count>" follows it.
  const char* key_element;
  bool count_element;
  const records::Form* request;  // the items in the request (item searches)
  const records::Form* answer;   // the items in the answer
  const char* answer_items;      // their path below the answer's element
};

constexpr pipeline::Operation Operation(const char* name, const Failure& failed,
                                        const Failure& overflow = {0, ""}) {
  return pipeline::Operation{name,
                             &xml::kAddressSearchEnvelope,
                             xml::ResultRule::kExactlyZero,
                             failed,
                             pipeline::OnExchangeFailure::kExchangeCode,
                             overflow};
}

const records::Form kGeoAddressItemAnswer = records::TableForm(records::kGeoAddressItem);
const records::Form kZipItemAnswer = records::TableForm(records::kZipItem);

const Search kSearchAddress{Operation("SearchAddress", failure::kSearchAddress),
                            nullptr,
                            false,
                            &forms::kSearchAddressItemRequest,
                            &forms::kSearchAddressItemAnswer,
                            "Items/SearchAddressItem"};
const Search kCreateFullAddress{Operation("CreateFullAddressByCode", failure::kCreateFullAddress),
                                nullptr,
                                false,
                                &forms::kCreateFullAddressByCodeItemRequest,
                                &forms::kCreateFullAddressByCodeItemAnswer,
                                "Items/CreateFullAddressByCodeItem"};
const Search kSearchAddressCode{Operation("SearchAddressCode", failure::kSearchAddressCode),
                                nullptr,
                                false,
                                &forms::kSearchAddressCodeItemRequest,
                                &forms::kSearchAddressCodeItemAnswer,
                                "Items/SearchAddressCodeItem"};
const Search kNearestAddress{Operation("GetNearestAddress", failure::kNearestAddress),
                             nullptr,
                             false,
                             &forms::kGetNearestAddressItemRequest,
                             &forms::kGetNearestAddressItemAnswer,
                             "Items/GetNearestAddressItem"};
const Search kSearchZip{Operation("SearchZip", failure::kSearchZip),
                        nullptr,
                        false,
                        &forms::kSearchZipItemRequest,
                        &forms::kSearchZipItemAnswer,
                        "Items/SearchZipItem"};
const Search kCountLowerAddress{Operation("CountLowerAddressByCode", failure::kCountLowerAddress),
                                "SearchAddressCode",
                                true,
                                nullptr,
                                nullptr,
                                nullptr};
const Search kCountAddressByZip{Operation("CountAddressByZip", failure::kCountAddressByZip),
                                "SearchZip",
                                true,
                                nullptr,
                                nullptr,
                                nullptr};
const Search kEnumLowerAddress{Operation("EnumLowerAddressByCode", failure::kEnumLowerAddress,
                                         failure::kEnumLowerAddressCapacity),
                               "SearchAddressCode",
                               false,
                               nullptr,
                               &kGeoAddressItemAnswer,
                               "Items/AddressItem"};
const Search kEnumAddressByZip{
    Operation("EnumAddressByZip", failure::kEnumAddressByZip, failure::kEnumAddressByZipCapacity),
    "SearchZip",
    true,
    nullptr,
    &kZipItemAnswer,
    "Items/ZipItem"};

bool IsEnum(const Search& search) { return search.op.overflow.code != 0; }

// What a search returns for an answer it could not read, or for arguments
// it cannot use: -1, but the Enum searches return their failure code.
int Unreadable(const Search& search) { return IsEnum(search) ? search.op.failure.code : -1; }

int InvalidArguments(const Search& search) {
  SetLastError(search.op.failure);
  return Unreadable(search);
}

bool CommonArgumentsValid(const Environ* environ, const AddressSearchParam* param,
                          const GeoInfo* info) {
  return environ != nullptr && param != nullptr && info != nullptr;
}

bool ArrayValid(int count, const void* items) {
  return count >= 0 && (count == 0 || items != nullptr);
}

// The i-th record of an array of the form's records.
void* At(void* items, const records::Form& form, std::size_t i) {
  return static_cast<char*>(items) + i * form.table->size;
}

// Runs a search: the parameters, the search's own part of the body, the
// exchange with the caller's identity, its own part of the answer, then
// GeoInfo when the answer carries one.
int RunSearch(const Search& search, Environ* environ, AddressSearchParam* param, GeoInfo* info,
              pipeline::FunctionRef<void(std::string*)> write_rest,
              pipeline::FunctionRef<Reading(pugi::xml_node response)> read_rest) {
  pipeline::Call call;
  call.identity = environ;
  auto write_body = [&](std::string* body) {
    xml::WriteRecord(body, records::TableForm(records::kAddressSearchParam), param);
    write_rest(body);
  };
  call.write_body = write_body;
  auto read = [&](const pipeline::Answer& answer) {
    Reading reading = read_rest(answer.response);
    if (reading != Reading::kRead) return reading;
    std::vector<pugi::xml_node> infos = xml::SelectFrom(answer.response, "GeoInfo");
    if (infos.size() > 1) return Reading::kUnreadable;
    if (infos.size() == 1) {
      GeoInfo taken = *info;
      if (!xml::Read(infos.front(), &taken)) return Reading::kUnreadable;
      *info = taken;
    }
    return Reading::kRead;
  };
  call.read = read;
  pipeline::Outcome outcome = pipeline::Run(search.op, call);
  switch (outcome.stage) {
    case Stage::kDone:
    case Stage::kNoMemory:
      return 0;
    case Stage::kUnreadable:
      return Unreadable(search);
    case Stage::kExchange:
    case Stage::kRefused:
    case Stage::kOverflow:
      break;
  }
  return outcome.value;
}

// The searches of an array of items: each item is sent, and the answer's
// items are written back over them position by position (items beyond the
// caller's count are dropped).
int SearchItems(const Search& search, Environ* environ, AddressSearchParam* param, const int* level,
                int count, void* items, GeoInfo* info) {
  if (!CommonArgumentsValid(environ, param, info) || !ArrayValid(count, items)) {
    return InvalidArguments(search);
  }
  const records::Form& request = *search.request;
  const records::Form& answer = *search.answer;
  auto n = static_cast<std::size_t>(count);
  auto write_items = [&](std::string* body) {
    if (level != nullptr) xml::AppendInt(body, "SearchAddressLevel", *level);
    body->append("<Items>");
    for (std::size_t i = 0; i < n; ++i) xml::WriteRecord(body, request, At(items, request, i));
    body->append("</Items>");
  };
  auto read_items = [&](pugi::xml_node response) {
    std::vector<pugi::xml_node> nodes = xml::SelectFrom(response, search.answer_items);
    std::size_t read = std::min(nodes.size(), n);
    for (std::size_t i = 0; i < read; ++i) {
      if (!xml::ReadRecord(nodes[i], answer, At(items, answer, i))) return Reading::kUnreadable;
    }
    return Reading::kRead;
  };
  return RunSearch(search, environ, param, info, write_items, read_items);
}

void WriteKey(const Search& search, const char* key, std::string* body) {
  xml::AppendText(body, search.key_element, key);
  if (search.count_element) body->append("<Count>0</Count>");
}

// The Count searches: the value of the answer's first Count element.
int CountByKey(const Search& search, Environ* environ, AddressSearchParam* param, const char* key,
               int* count, GeoInfo* info) {
  if (!CommonArgumentsValid(environ, param, info) || key == nullptr || count == nullptr) {
    return InvalidArguments(search);
  }
  auto write_key = [&](std::string* body) { WriteKey(search, key, body); };
  auto read_count = [&](pugi::xml_node response) {
    pugi::xml_node node = xml::Child(response, "Count");
    if (!node) return Reading::kUnreadable;
    *count = xml::ParseInt(xml::Text(node));
    return Reading::kRead;
  };
  return RunSearch(search, environ, param, info, write_key, read_count);
}

// The Enum searches: the number of items into *count first; more than the
// capacity writes nothing else.
int EnumByKey(const Search& search, Environ* environ, AddressSearchParam* param, const char* key,
              int capacity, void* items, int* count, GeoInfo* info) {
  if (!CommonArgumentsValid(environ, param, info) || key == nullptr || count == nullptr ||
      !ArrayValid(capacity, items)) {
    return InvalidArguments(search);
  }
  const records::Form& answer = *search.answer;
  auto write_key = [&](std::string* body) { WriteKey(search, key, body); };
  auto read_items = [&](pugi::xml_node response) {
    std::vector<pugi::xml_node> nodes = xml::SelectFrom(response, search.answer_items);
    *count = static_cast<int>(std::min<std::size_t>(nodes.size(), INT32_MAX));
    if (nodes.size() > static_cast<std::size_t>(std::max(capacity, 0))) return Reading::kOverflow;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (!xml::ReadRecord(nodes[i], answer, At(items, answer, i))) return Reading::kUnreadable;
    }
    return Reading::kRead;
  };
  return RunSearch(search, environ, param, info, write_key, read_items);
}

}  // namespace

int SearchAddress(Environ* environ, AddressSearchParam* param, int level, int count,
                  SearchAddressItem* items, GeoInfo* info) {
  // The first address is shown before anything is checked, so that a caller
  // sees what it asked for even when the arguments are refused.
  std::string shown;
  if (items != nullptr && count > 0) {
    shown.assign(items[0].SearchAddress,
                 strnlen(items[0].SearchAddress, sizeof items[0].SearchAddress));
  }
  platform::ShowMessageBox(shown, "NVX_KPWS_SearchAddress", platform::Buttons::kOk);
  return SearchItems(kSearchAddress, environ, param, &level, count, items, info);
}

int CreateFullAddressByCd(Environ* environ, AddressSearchParam* param, int count,
                          CreateFullAddressByCodeItem* items, GeoInfo* info) {
  return SearchItems(kCreateFullAddress, environ, param, nullptr, count, items, info);
}

int SearchAddressCd(Environ* environ, AddressSearchParam* param, int count,
                    SearchAddressCodeItem* items, GeoInfo* info) {
  return SearchItems(kSearchAddressCode, environ, param, nullptr, count, items, info);
}

int CountLowerAddressByCd(Environ* environ, AddressSearchParam* param, const char* code, int* count,
                          GeoInfo* info) {
  return CountByKey(kCountLowerAddress, environ, param, code, count, info);
}

int EnumLowerAddressByCd(Environ* environ, AddressSearchParam* param, const char* code,
                         int capacity, GeoAddressItem* items, int* count, GeoInfo* info) {
  return EnumByKey(kEnumLowerAddress, environ, param, code, capacity, items, count, info);
}

int GetNearestAddress(Environ* environ, AddressSearchParam* param, int count,
                      GetNearestAddressItem* items, GeoInfo* info) {
  return SearchItems(kNearestAddress, environ, param, nullptr, count, items, info);
}

int SearchZip(Environ* environ, AddressSearchParam* param, int count, SearchZipItem* items,
              GeoInfo* info) {
  return SearchItems(kSearchZip, environ, param, nullptr, count, items, info);
}

int CountAddressByZip(Environ* environ, AddressSearchParam* param, const char* zip, int* count,
                      GeoInfo* info) {
  return CountByKey(kCountAddressByZip, environ, param, zip, count, info);
}

int EnumAddressByZip(Environ* environ, AddressSearchParam* param, const char* zip, int capacity,
                     ZipItem* items, int* count, GeoInfo* info) {
  return EnumByKey(kEnumAddressByZip, environ, param, zip, capacity, items, count, info);
}

std::vector<const pipeline::Operation*> Operations() {
  std::vector<const pipeline::Operation*> all;
  for (const Search* s : {&kSearchAddress, &kCreateFullAddress, &kSearchAddressCode,
                          &kCountLowerAddress, &kEnumLowerAddress, &kNearestAddress, &kSearchZip,
                          &kCountAddressByZip, &kEnumAddressByZip}) {
    all.push_back(&s->op);
  }
  return all;
}

}  // namespace kolvarin::geocode
