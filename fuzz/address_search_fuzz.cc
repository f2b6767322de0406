// Fuzz target of the address searches: the fuzzer's bytes are the answer to
// each of the nine, read by the library's own readers behind the public
// functions (fuzz/served_answer.h), into the caller's records and arrays.
//
// Besides memory errors (the sanitizers), it stops when
//  - anything around the caller's identity, parameters, data set, count or
//    item array is written (guard bytes), or the identity or parameters
//    change;
//  - a search reports failure without its own code, or succeeds with one;
//  - an item search changes what the caller searched for, or leaves a text
//    that breaks the text rule (at most W-2 bytes, code page 932, never
//    half a double-byte character);
//  - an enumeration writes past *count, sets *count above its capacity on
//    success, or writes any item when the addresses do not fit;
//  - the data-set description breaks the text rule.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/api_support.h"
#include "fuzz/served_answer.h"
#include "kolvarin.h"

namespace {

using namespace kolvarin::fuzz;

constexpr int kItems = 3;
constexpr int kCountUnwritten = -7777;
constexpr unsigned char kUnwritten = 0x5A;

// The caller's identity, parameters and data set, guarded, as every search
// takes them.
struct Arguments {
  Guarded<Environ> environ{1};
  Guarded<AddressSearchParam> param{1};
  Guarded<GeoInfo> info{1};
  Environ environ_sent;
  AddressSearchParam param_sent;

  Arguments() {
    environ[0] = SampleEnviron("fuzz-search");
    param[0].Datum = 2;
    param[0].CoordinateFormat = 1;
    param[0].SearchFlag = 3;
    Put(info[0].Folder, "old-folder");
    environ_sent = environ[0];
    param_sent = param[0];
  }

  // The result and the last error: a failure stores the search's code (a
  // failed exchange would store its own, which the served exchange never
  // gives); success leaves the last error alone, and so does a result that
  // only reads as 0.
  static void CheckResult(int result, int failed, const char* context) {
    int code = LastCode();
    if (result != 0) {
      FUZZ_CHECK_IN(code == failed, context);
    } else {
      FUZZ_CHECK_IN(code == kSentinelCode || code == failed, context);
    }
  }

  // Nothing around the caller's records is written, the identity and
  // parameters are as sent, and the data set is readable text.
  void CheckRecords(const char* context) {
    environ.CheckGuards(context);
    param.CheckGuards(context);
    info.CheckGuards(context);
    FUZZ_CHECK_IN(SameBytes(environ[0], environ_sent), context);
    FUZZ_CHECK_IN(SameBytes(param[0], param_sent), context);
    CheckTexts(info[0]);
  }
};

// ---------------------------------------------------------------------------
// Item searches: what the caller searches for, which no answer changes.

void Fill(SearchAddressItem* item, int i) {
  Put(item->SearchAddress, i == 0 ? "Tokyo" : "Chiyoda 1-1");
  item->AddressLevel = 5;
}
bool SameSearch(const SearchAddressItem& a, const SearchAddressItem& b) {
  return std::strcmp(a.SearchAddress, b.SearchAddress) == 0;
}

void Fill(CreateFullAddressByCodeItem* item, int i) {
  Put(item->SearchAddressCode, i == 0 ? "13101" : "13101001");
  item->AddressLevel = 3;
}
bool SameSearch(const CreateFullAddressByCodeItem& a, const CreateFullAddressByCodeItem& b) {
  return std::strcmp(a.SearchAddressCode, b.SearchAddressCode) == 0;
}

void Fill(SearchAddressCodeItem* item, int i) {
  Put(item->SearchAddressCode, i == 0 ? "13" : "13101");
}
bool SameSearch(const SearchAddressCodeItem& a, const SearchAddressCodeItem& b) {
  return std::strcmp(a.SearchAddressCode, b.SearchAddressCode) == 0;
}

void Fill(GetNearestAddressItem* item, int i) {
  Put(item->SearchLon, i == 0 ? "139.76" : "135.50");
  Put(item->SearchLat, i == 0 ? "35.68" : "34.69");
  item->Distance = 100.0 * (i + 1);
}
bool SameSearch(const GetNearestAddressItem& a, const GetNearestAddressItem& b) {
  return std::strcmp(a.SearchLon, b.SearchLon) == 0 && std::strcmp(a.SearchLat, b.SearchLat) == 0;
}

void Fill(SearchZipItem* item, int i) {
  Put(item->SearchZip, i == 0 ? "1000001" : "5300001");
  item->AddressLevel = 4;
}
bool SameSearch(const SearchZipItem& a, const SearchZipItem& b) {
  return std::strcmp(a.SearchZip, b.SearchZip) == 0;
}

template <typename Item>
using ItemSearch = int (*)(Environ*, AddressSearchParam*, int count, Item* items, GeoInfo*);

template <typename Item>
void SearchItems(ItemSearch<Item> search, int failed, int count, const char* context) {
  Arguments args;
  auto n = static_cast<std::size_t>(count);
  Guarded<Item> items(n);
  for (std::size_t i = 0; i < n; ++i) Fill(&items[i], static_cast<int>(i));
  std::vector<Item> sent(items.data(), items.data() + n);
  StoreSentinelError();
  int result =
      search(args.environ.data(), args.param.data(), count, items.data(), args.info.data());
  Arguments::CheckResult(result, failed, context);
  args.CheckRecords(context);
  items.CheckGuards(context);
  for (std::size_t i = 0; i < n; ++i) {
    FUZZ_CHECK_IN(SameSearch(items[i], sent[i]), context);
    CheckTexts(items[i]);
  }
}

int SearchAddressAtLevel3(Environ* environ, AddressSearchParam* param, int count,
                          SearchAddressItem* items, GeoInfo* info) {
  return NVX_KPWS_SearchAddress(environ, param, 3, count, items, info);
}

// ---------------------------------------------------------------------------
// Count and Enum searches.

using CountSearch = int (*)(Environ*, AddressSearchParam*, const char* key, int* count, GeoInfo*);

void Count(CountSearch search, int failed, const char* key, const char* context) {
  Arguments args;
  Guarded<int> count(1);
  count[0] = kCountUnwritten;
  StoreSentinelError();
  int result = search(args.environ.data(), args.param.data(), key, count.data(), args.info.data());
  Arguments::CheckResult(result, failed, context);
  args.CheckRecords(context);
  count.CheckGuards(context);
  // A refused search writes no count.
  if (result != 0 && result != -1) FUZZ_CHECK_IN(count[0] == kCountUnwritten, context);
}

template <typename Item>
using EnumSearch = int (*)(Environ*, AddressSearchParam*, const char* key, int capacity,
                           Item* items, int* count, GeoInfo*);

template <typename Item>
void Enumerate(EnumSearch<Item> search, int failed, int overflow, int capacity,
               const char* context) {
  Arguments args;
  auto n = static_cast<std::size_t>(capacity);
  Guarded<Item> items(n, kUnwritten);
  std::vector<unsigned char> before = items.Snapshot();
  Guarded<int> count(1);
  count[0] = kCountUnwritten;
  StoreSentinelError();
  int result = search(args.environ.data(), args.param.data(), "13101", capacity,
                      capacity > 0 ? items.data() : nullptr, count.data(), args.info.data());
  int code = LastCode();
  args.CheckRecords(context);
  items.CheckGuards(context);
  count.CheckGuards(context);
  if (code == overflow) {
    // More addresses than room: the number needed, and no item written.
    FUZZ_CHECK_IN(result == overflow, context);
    FUZZ_CHECK_IN(count[0] > capacity, context);
    for (std::size_t i = 0; i < n; ++i) FUZZ_CHECK_IN(items.Unchanged(before, i), context);
    return;
  }
  Arguments::CheckResult(result, failed, context);
  if (code == kSentinelCode) {
    // Read whole, or (for a result that only reads as 0) not read at all.
    FUZZ_CHECK_IN(result == 0, context);
    std::size_t written = 0;
    if (count[0] != kCountUnwritten) {
      FUZZ_CHECK_IN(count[0] >= 0 && count[0] <= capacity, context);
      written = static_cast<std::size_t>(count[0]);
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (i < written) {
        CheckTexts(items[i]);
      } else {
        FUZZ_CHECK_IN(items.Unchanged(before, i), context);
      }
    }
  } else if (result != failed && result != 0) {
    // Refused: nothing read.
    FUZZ_CHECK_IN(count[0] == kCountUnwritten, context);
    for (std::size_t i = 0; i < n; ++i) FUZZ_CHECK_IN(items.Unchanged(before, i), context);
  }
}

// Bad arguments are refused before anything is sent.
void RefuseBadArguments() {
  Arguments args;
  Guarded<int> count(1);
  StoreSentinelError();
  FUZZ_CHECK(NVX_KPWS_CountAddressByZip(args.environ.data(), args.param.data(), nullptr,
                                        count.data(), args.info.data()) == -1);
  FUZZ_CHECK(LastCode() == NVX_ERR_COUNT_ADDRESS_BY_ZIP);
  StoreSentinelError();
  FUZZ_CHECK(NVX_KPWS_EnumLowerAddressByCd(args.environ.data(), args.param.data(), "13", 2, nullptr,
                                           count.data(),
                                           args.info.data()) == NVX_ERR_ENUM_LOWER_ADDRESS);
  FUZZ_CHECK(LastCode() == NVX_ERR_ENUM_LOWER_ADDRESS);
  StoreSentinelError();
  FUZZ_CHECK(NVX_KPWS_SearchZip(args.environ.data(), args.param.data(), -1, nullptr,
                                args.info.data()) == -1);
  FUZZ_CHECK(LastCode() == NVX_ERR_SEARCH_ZIP);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  AnswerBoxesWithOk();
  RefuseBadArguments();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ServeAnswer(data, size);
  SearchItems<SearchAddressItem>(SearchAddressAtLevel3, NVX_ERR_SEARCH_ADDRESS, kItems,
                                 "SearchAddress");
  SearchItems<CreateFullAddressByCodeItem>(
      NVX_KPWS_CreateFullAddressByCd, NVX_ERR_CREATE_FULL_ADDRESS, kItems, "CreateFullAddressByCd");
  SearchItems<SearchAddressCodeItem>(NVX_KPWS_SearchAddressCd, NVX_ERR_SEARCH_ADDRESS_CODE, kItems,
                                     "SearchAddressCd");
  SearchItems<GetNearestAddressItem>(NVX_KPWS_GetNearestAddress, NVX_ERR_NEAREST_ADDRESS, kItems,
                                     "GetNearestAddress");
  SearchItems<SearchZipItem>(NVX_KPWS_SearchZip, NVX_ERR_SEARCH_ZIP, kItems, "SearchZip");
  // No items: the answer's items have nowhere to go.
  SearchItems<SearchZipItem>(NVX_KPWS_SearchZip, NVX_ERR_SEARCH_ZIP, 0, "SearchZip, no items");

  Count(NVX_KPWS_CountLowerAddressByCd, NVX_ERR_COUNT_LOWER_ADDRESS, "13101",
        "CountLowerAddressByCd");
  Count(NVX_KPWS_CountAddressByZip, NVX_ERR_COUNT_ADDRESS_BY_ZIP, "1000001", "CountAddressByZip");

  for (int capacity : {0, kItems}) {
    Enumerate<GeoAddressItem>(NVX_KPWS_EnumLowerAddressByCd, NVX_ERR_ENUM_LOWER_ADDRESS,
                              NVX_ERR_ENUM_LOWER_ADDRESS_CAPACITY, capacity,
                              "EnumLowerAddressByCd");
    Enumerate<ZipItem>(NVX_KPWS_EnumAddressByZip, NVX_ERR_ENUM_ADDRESS_BY_ZIP,
                       NVX_ERR_ENUM_ADDRESS_BY_ZIP_CAPACITY, capacity, "EnumAddressByZip");
  }
  return 0;
}
