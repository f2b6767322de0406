// The nine address searches answered from the simulator's gazetteer,
// through the library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_fixture.h"

namespace sim_test {
namespace {

using sim_test::operator<<;

// Shared ground for the address tests. Each test starts from a zeroed search parameter and result
// info, and calls the library through geo_env_, a copy of the base environment that differs only
// in its service URL.
class Address : public SimTest {
 protected:
  void SetUp() override {
    // The base has to run first: geo_env_ is copied from env_ and its URL is built from sim_.
    SimTest::SetUp();
    geo_env_ = env_;
    Put(geo_env_.WSURL, sim_.Url("KPWS/Service.asmx"));
  }
  Environ geo_env_{};
  AddressSearchParam param_{};
  GeoInfo info_{};
};

// ---------------------------------------------------------------------------
// By text.

struct TextCase {
  // One text and the split expected of it. In every row analyzed followed by rest gives back text
  // exactly, so nothing the caller wrote is lost. An unmatched text comes back whole in rest, with
  // level 0 and an empty code.
  const char* name;
  const char* text;  // UTF-8
  // The deepest level the search may reach. With 1 the Nagoya row stops at its prefecture, code
  // 23, and the city name stays in rest; the rows with 0 go down to the municipality where the
  // text names one.
  int finest;        // searchAddressLevel
  const char* code;
  int level;
  // The matched part as the caller wrote it, while full is the gazetteer's spelling: "大阪 堺市" keeps
  // its space and short prefecture name here and becomes "大阪府堺市" there.
  const char* analyzed;
  const char* rest;
  const char* full;
};

// WithParamInterface rather than TestWithParam, because Address already brings in the Test base
// and a second one would be ambiguous.
class SearchAddress : public Address, public ::testing::WithParamInterface<TextCase> {};

TEST_P(SearchAddress, FindsThePlaceTheTextBeginsWith) {
  const TextCase& c = GetParam();
  SearchAddressItem item{};
  // The library's text fields hold Shift_JIS, so the UTF-8 case is converted on the way in and the
  // results are converted back before comparing.
  Put(item.SearchAddress, Sjis(c.text));
  // Filled beforehand so that the empty Tag checked below proves the call overwrote it.
  Put(item.Tag, "the caller's");
  ASSERT_EQ(NVX_KPWS_SearchAddress(&geo_env_, &param_, c.finest, 1, &item, &info_), 0)
      << ReadLastError();
  EXPECT_STREQ(item.AddressCode, c.code);
  EXPECT_EQ(item.AddressLevel, c.level);
  EXPECT_EQ(Utf8Of(item.AnalyzedAddress), c.analyzed);
  EXPECT_EQ(Utf8Of(item.RestAddress), c.rest);
  EXPECT_EQ(Utf8Of(item.FullAddress), c.full);
  EXPECT_STREQ(item.Tag, "");
  EXPECT_STRNE(info_.Folder, "");
}

// CityBeforePrefecture guards the matching order. "京都市中京区" also begins with the short prefecture
// name "京都"; taking that first would give code 26 and leave "市中京区", where 26100 is wanted.
INSTANTIATE_TEST_SUITE_P(
    Texts, SearchAddress,
    ::testing::Values(TextCase{"Prefecture", "北海道", 0, "01", 1, "北海道", "", "北海道"},
                      TextCase{"Ward", "東京都新宿区歌舞伎町1-4-1", 0, "13104", 2, "東京都新宿区",
                               "歌舞伎町1-4-1", "東京都新宿区"},
                      TextCase{"CityAlone", "横浜市中区本町6-50-10", 0, "14100", 2, "横浜市",
                               "中区本町6-50-10", "神奈川県横浜市"},
                      TextCase{"CityBeforePrefecture", "京都市中京区", 0, "26100", 2, "京都市",
                               "中京区", "京都府京都市"},
                      TextCase{"ShortPrefectureName", "大阪 堺市堺区", 0, "27140", 2, "大阪 堺市",
                               "堺区", "大阪府堺市"},
                      TextCase{"PrefectureLevelOnly", "愛知県名古屋市中区", 1, "23", 1, "愛知県",
                               "名古屋市中区", "愛知県"},
                      TextCase{"Unknown", "Atlantis 1-2-3", 0, "", 0, "", "Atlantis 1-2-3", ""}),
    CaseName<TextCase>);

// ---------------------------------------------------------------------------
// By code.

TEST_F(Address, CreateFullAddressSplitsAnAddressCode) {
  // A municipality, a prefecture and an unknown code in one call. The unknown one does not fail
  // the batch: the call still returns 0 and only that item stays at level 0 with empty text.
  CreateFullAddressByCodeItem items[3] = {};
  Put(items[0].SearchAddressCode, "13104");
  Put(items[1].SearchAddressCode, "47");
  Put(items[2].SearchAddressCode, "99999");
  ASSERT_EQ(NVX_KPWS_CreateFullAddressByCd(&geo_env_, &param_, 3, items, &info_), 0)
      << ReadLastError();
  EXPECT_EQ(items[0].AddressLevel, 2);
  EXPECT_STREQ(items[0].AddressCode, "13104");
  EXPECT_EQ(Utf8Of(items[0].FullAddress), "東京都新宿区");
  EXPECT_EQ(Utf8Of(items[0].PrefAddress), "東京都");
  EXPECT_EQ(Utf8Of(items[0].CityAddress), "新宿区");
  EXPECT_STREQ(items[0].StreetAddress, "");
  EXPECT_EQ(items[1].AddressLevel, 1);
  EXPECT_EQ(Utf8Of(items[1].PrefAddress), "沖縄県");
  EXPECT_STREQ(items[1].CityAddress, "");
  EXPECT_EQ(items[2].AddressLevel, 0) << "an unknown code names nothing";
  EXPECT_STREQ(items[2].FullAddress, "");
}

TEST_F(Address, SearchAddressCodeGivesTheAddressRecordWithItsReadings) {
  SearchAddressCodeItem items[2] = {};
  Put(items[0].SearchAddressCode, "27");
  Put(items[1].SearchAddressCode, "01100");
  ASSERT_EQ(NVX_KPWS_SearchAddressCd(&geo_env_, &param_, 2, items, &info_), 0) << ReadLastError();
  const GeoAddressItem& osaka = items[0].AddressItem;
  // For a prefecture, level 1, the upper level is 0 and the lower level 2. A municipality has no
  // finer level, so its lower level repeats its own 2.
  EXPECT_EQ(osaka.AddressLevel, 1);
  EXPECT_EQ(osaka.UpperAddressLevel, 0);
  EXPECT_EQ(osaka.LowerAddressLevel, 2);
  EXPECT_EQ(Utf8Of(osaka.Address), "大阪府");
  EXPECT_EQ(Utf8Of(osaka.Kana), "おおさかふ");
  EXPECT_EQ(Utf8Of(osaka.KataKana), "オオサカフ");
  EXPECT_STREQ(osaka.Zip, "540-8570");
  const GeoAddressItem& sapporo = items[1].AddressItem;
  EXPECT_EQ(Utf8Of(sapporo.Address), "北海道札幌市");
  EXPECT_EQ(Utf8Of(sapporo.Kana), "ほっかいどうさっぽろし");
  EXPECT_EQ(sapporo.LowerAddressLevel, 2) << "nothing below a municipality";
  EXPECT_NEAR(Number(sapporo.Lon), kSapporo.lon, 1e-6);
  EXPECT_NEAR(Number(sapporo.Lat), kSapporo.lat, 1e-6);
}

// A parent code with the number of addresses directly below it and the codes of the first and
// last. An empty code stands for the whole country, whose children are the 47 prefectures.
struct LowerCase {
  const char* name;
  const char* code;
  int count;
  const char* first;
  const char* last;
};

class LowerAddresses : public Address, public ::testing::WithParamInterface<LowerCase> {};

TEST_P(LowerAddresses, CountAndEnumerationAgree) {
  const LowerCase& c = GetParam();
  // Starts at -1 so that the row expecting 0 passes only if the call writes the count.
  int count = -1;
  ASSERT_EQ(NVX_KPWS_CountLowerAddressByCd(&geo_env_, &param_, c.code, &count, &info_), 0)
      << ReadLastError();
  EXPECT_EQ(count, c.count);
  // One element more than needed keeps data() pointing at real storage when the count is 0. The
  // capacity passed below is still the exact count, so an exact fit must be accepted.
  std::vector<GeoAddressItem> items(static_cast<std::size_t>(c.count) + 1);
  int listed = -1;
  ASSERT_EQ(NVX_KPWS_EnumLowerAddressByCd(&geo_env_, &param_, c.code, c.count, items.data(),
                                          &listed, &info_),
            0)
      << ReadLastError();
  ASSERT_EQ(listed, c.count);
  // With nothing listed there is no first or last entry to compare, and count - 1 would index out
  // of range.
  if (c.count == 0) return;
  EXPECT_STREQ(items.front().AddressCode, c.first);
  EXPECT_STREQ(items[static_cast<std::size_t>(c.count) - 1].AddressCode, c.last);
  for (int i = 0; i < c.count; ++i) {
    EXPECT_STRNE(items[static_cast<std::size_t>(i)].Address, "") << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, LowerAddresses,
                         ::testing::Values(LowerCase{"Prefectures", "", 47, "01", "47"},
                                           LowerCase{"Tokyo", "13", 25, "13101", "13209"},
                                           LowerCase{"Kanagawa", "14", 4, "14100", "14201"},
                                           LowerCase{"BelowAMunicipality", "13104", 0, "", ""}),
                         CaseName<LowerCase>);

// Room for 10 when 47 are needed. The count is still written, so a caller can size an array from
// it and call again. Here 2505 is the return value itself, whereas an unknown code returns 3 and
// leaves its detail in the last error.
TEST_F(Address, EnumeratingIntoTooSmallAnArrayGivesTheCountNeeded) {
  GeoAddressItem items[10] = {};
  int count = -1;
  char all[] = "";
  EXPECT_EQ(NVX_KPWS_EnumLowerAddressByCd(&geo_env_, &param_, all, 10, items, &count, &info_),
            2505);
  EXPECT_EQ(count, 47);
}

// Unlike a municipality, which succeeds with a count of 0, a code the gazetteer lacks is an error.
TEST_F(Address, AnUnknownCodeHasNoLowerAddresses) {
  int count = -1;
  char unknown[] = "98";
  EXPECT_EQ(NVX_KPWS_CountLowerAddressByCd(&geo_env_, &param_, unknown, &count, &info_), 3);
  EXPECT_EQ(ReadLastError().code, 2503);
}

// ---------------------------------------------------------------------------
// By position.

class NearestAddress : public Address, public ::testing::WithParamInterface<City> {};

TEST_P(NearestAddress, OfAMunicipalOfficeIsThatMunicipality) {
  const City& city = GetParam();
  GetNearestAddressItem items[2] = {};
  // std::to_string keeps six decimals, so the position sent can differ slightly from the office's;
  // hence a distance below 1 is accepted instead of exactly 0.
  Put(items[0].SearchLon, std::to_string(city.lon));
  Put(items[0].SearchLat, std::to_string(city.lat));
  // About 1.1 km north.
  Put(items[1].SearchLon, std::to_string(city.lon));
  Put(items[1].SearchLat, std::to_string(city.lat + 0.01));
  ASSERT_EQ(NVX_KPWS_GetNearestAddress(&geo_env_, &param_, 2, items, &info_), 0) << ReadLastError();
  EXPECT_STREQ(items[0].AddressItem.AddressCode, city.code);
  EXPECT_LT(items[0].Distance, 1.0);
  std::string full = Utf8Of(items[0].FullAddress);
  // Compares only the ending, since the full address may put the prefecture before the city's
  // name.
  EXPECT_EQ(full.substr(full.size() - std::string(city.name).size()), city.name);
  EXPECT_EQ(Utf8Of(items[0].AddressItem.Address), full);
  // Holds only while the city's own office is still the nearest one from the shifted point.
  EXPECT_NEAR(items[1].Distance, Haversine(city.lon, city.lat, city.lon, city.lat + 0.01), 1);
}

INSTANTIATE_TEST_SUITE_P(Offices, NearestAddress,
                         ::testing::Values(kShinjuku, kShibuya, kYokohama, kNagoya, kKyoto, kOsaka,
                                           kSapporo, kFukuoka, kNaha),
                         [](const ::testing::TestParamInfo<City>& p) {
                           // Test names may contain only ASCII letters, digits and underscores and
                           // must be unique, so the city's code is used.
                           return std::string("JIS") + p.param.code;
                         });

// Valid coordinates, but far from Japan: the search fails instead of returning some very distant
// municipality.
TEST_F(Address, APositionOutsideTheNetworkIsRefused) {
  GetNearestAddressItem item{};
  Put(item.SearchLon, "-74.0");
  Put(item.SearchLat, "40.7");
  EXPECT_EQ(NVX_KPWS_GetNearestAddress(&geo_env_, &param_, 1, &item, &info_), 3);
  EXPECT_EQ(ReadLastError().code, 2506);
}

// ---------------------------------------------------------------------------
// By postal code.

TEST_F(Address, SearchZipFindsAWardByItsPostalCode) {
  // A hyphenated code, one without the hyphen and one that matches nothing. The last leaves its
  // item at level 0 with empty fields while the call as a whole succeeds.
  SearchZipItem items[3] = {};
  Put(items[0].SearchZip, "160-0021");
  Put(items[1].SearchZip, "1500042");
  Put(items[2].SearchZip, "999-9999");
  ASSERT_EQ(NVX_KPWS_SearchZip(&geo_env_, &param_, 3, items, &info_), 0) << ReadLastError();
  EXPECT_STREQ(items[0].AddressCode, "13104");
  EXPECT_EQ(items[0].AddressLevel, 2);
  EXPECT_EQ(Utf8Of(items[0].FullAddress), "東京都新宿区");
  EXPECT_NEAR(Number(items[0].Lon), kShinjuku.lon, 1e-6);
  EXPECT_STREQ(items[1].AddressCode, kShibuya.code) << "the hyphen may be left out";
  EXPECT_EQ(items[2].AddressLevel, 0);
  EXPECT_STREQ(items[2].AddressCode, "");
  EXPECT_STREQ(items[2].Lon, "");
}

// A whole postal code or just its leading three digits, with the number of matches and the address
// code of the first. For "060" the prefecture, 01, is listed ahead of its city.
struct ZipCase {
  const char* name;
  const char* zip;
  int count;
  const char* first;
};

class AddressesByZip : public Address, public ::testing::WithParamInterface<ZipCase> {};

TEST_P(AddressesByZip, CountAndEnumerationAgree) {
  const ZipCase& c = GetParam();
  int count = -1;
  ASSERT_EQ(NVX_KPWS_CountAddressByZip(&geo_env_, &param_, c.zip, &count, &info_), 0)
      << ReadLastError();
  EXPECT_EQ(count, c.count);
  // Eight is more than any row's count, so this checks that listed reports the matches found and
  // not the capacity.
  std::vector<ZipItem> items(8);
  int listed = -1;
  ASSERT_EQ(NVX_KPWS_EnumAddressByZip(&geo_env_, &param_, c.zip, 8, items.data(), &listed, &info_),
            0)
      << ReadLastError();
  ASSERT_EQ(listed, c.count);
  if (c.count > 0) {
    EXPECT_STREQ(items[0].AddressCode, c.first);
    // Three digits are what a whole code and an area code have in common, so one check serves both
    // kinds of row.
    std::string zip = items[0].Zip;
    EXPECT_EQ(zip.substr(0, 3), std::string(c.zip).substr(0, 3));
  }
}

// 060 holds Hokkaido's office and Sapporo's.
INSTANTIATE_TEST_SUITE_P(Codes, AddressesByZip,
                         ::testing::Values(ZipCase{"Whole", "160-0021", 1, "13104"},
                                           ZipCase{"Area", "060", 2, "01"},
                                           ZipCase{"Nothing", "0000000", 0, ""}),
                         CaseName<ZipCase>);

// Text that is not a postal code returns 1, while "0000000" is well formed and simply succeeds
// with a count of 0.
TEST_F(Address, APostalCodeThatIsNoneIsRefused) {
  int count = -1;
  EXPECT_EQ(NVX_KPWS_CountAddressByZip(&geo_env_, &param_, "north", &count, &info_), 1);
  EXPECT_EQ(ReadLastError().code, 2508);
}

}  // namespace
}  // namespace sim_test
