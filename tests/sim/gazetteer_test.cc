// The simulator's gazetteer: the data file holds what it promises, its
// reader refuses broken files, and its searches find what a caller means.
#include "sim/gazetteer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "sim/geometry.h"
#include "sim/records.h"
#include "sim_fixture.h"

namespace sim_test {
namespace {

using sim_test::operator<<;

using kolvarin::sim::Gazetteer;
using kolvarin::sim::Place;

// The same object has to come back from each call, because the tests below compare addresses of
// places taken from separate calls.
const Gazetteer& G() { return Gazetteer::BuiltIn(); }

// The capital of every prefecture: the municipality where its office is
// (Tokyo's, in Shinjuku).
constexpr const char* kCapitals[47] = {
    "01100", "02201", "03201", "04100", "05201", "06201", "07201", "08201", "09201", "10201",
    "11100", "12100", "13104", "14100", "15100", "16201", "17201", "18201", "19201", "20201",
    "21201", "22100", "23100", "24201", "25201", "26100", "27100", "28100", "29201", "30201",
    "31201", "32201", "33100", "34100", "35203", "36201", "37201", "38201", "39201", "40130",
    "41201", "42201", "43100", "44201", "45201", "46201", "47201"};

constexpr const char* kDesignatedCities[20] = {
    "01100", "04100", "11100", "12100", "14100", "14130", "14150", "15100", "22100", "22130",
    "23100", "26100", "27100", "27140", "28100", "33100", "34100", "40100", "40130", "43100"};

TEST(BuiltInGazetteer, HoldsEveryPrefectureWithItsCapital) {
  for (int i = 0; i < 47; ++i) {
    char code[12];
    // The index turns into a two-digit code, so 0 gives "01" and 12 gives "13", which must match
    // the capital at the same index ("13104"). kCapitals therefore has to stay in the order of the
    // prefecture codes. Twelve bytes hold even the longest int with its sign and terminator.
    std::snprintf(code, sizeof code, "%02d", i + 1);
    const Place* prefecture = G().ByCode(code);
    // The lookups are asserted, not expected, because a null pointer would be dereferenced by the
    // checks that follow.
    ASSERT_NE(prefecture, nullptr) << code;
    EXPECT_EQ(prefecture->level, 1);
    const Place* capital = G().ByCode(kCapitals[i]);
    ASSERT_NE(capital, nullptr) << kCapitals[i];
    // Addresses are compared, not codes: the prefecture reached from the capital must be the very
    // element that the lookup by code returns.
    EXPECT_EQ(&G().PrefectureOf(*capital), prefecture) << kCapitals[i];
    // The prefectural office lies in or near its capital's.
    EXPECT_LT(Haversine(prefecture->lon, prefecture->lat, capital->lon, capital->lat), 10000)
        << code;
  }
  // The empty code stands for the whole country, so the level below it is the prefectures
  // themselves.
  EXPECT_EQ(G().Below("").size(), 47u);
}

TEST(BuiltInGazetteer, HoldsTheTwentyThreeWardsAndTheDesignatedCities) {
  for (int ward = 101; ward <= 123; ++ward) {
    // Ward 101 becomes "13101" and ward 123 becomes "13123", all under prefecture 13.
    const Place* p = G().ByCode("13" + std::to_string(ward));
    ASSERT_NE(p, nullptr) << ward;
    // The character for a ward takes three bytes in UTF-8, so the last three bytes of the name are
    // its last character. The name must hold at least three bytes for the subtraction to stay in
    // range.
    EXPECT_EQ(p->name.substr(p->name.size() - 3), "区") << p->name;
  }
  for (const char* code : kDesignatedCities) {
    const Place* p = G().ByCode(code);
    ASSERT_NE(p, nullptr) << code;
    EXPECT_EQ(p->name.substr(p->name.size() - 3), "市") << p->name;
  }
}

bool IsHiragana(const std::string& text) {
  // Every character three bytes, U+3041 to U+309F: E3 81 81 to E3 82 9F.
  if (text.empty() || text.size() % 3 != 0) return false;
  // The size was found to be a multiple of three, so the two bytes after each lead byte are within
  // the text.
  for (std::size_t i = 0; i < text.size(); i += 3) {
    unsigned b0 = static_cast<unsigned char>(text[i]), b1 = static_cast<unsigned char>(text[i + 1]),
             b2 = static_cast<unsigned char>(text[i + 2]);
    // Three-byte UTF-8 carries 4, 6 and 6 bits of the character. For E3 81 82 this gives 0x3000 +
    // 0x40 + 0x02 = 0x3042, inside the range; E3 82 A2 gives 0x30A2, a katakana letter, and is
    // refused.
    unsigned cp = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
    // The lead byte needs its own test because the mask above dropped its upper four bits: 0x53
    // would otherwise count the same as 0xE3.
    if (b0 != 0xE3 || cp < 0x3041 || cp > 0x309F) return false;
  }
  return true;
}

TEST(BuiltInGazetteer, EveryPlaceIsWellFormedAndNearItsPrefecture) {
  // Inserting a code that is already in the set reports false, which is how the loop finds a
  // postal code shared by two places.
  std::set<std::string> postal_codes;
  for (const Place& p : G().places()) {
    // A failure anywhere in the loop body is then reported with the code and name of the place at
    // fault.
    SCOPED_TRACE(p.code + " " + p.name);
    EXPECT_TRUE(IsHiragana(p.reading)) << p.reading;
    EXPECT_TRUE(postal_codes.insert(p.postal_code).second) << "postal code listed twice";
    EXPECT_TRUE(kolvarin::sim::OnNetwork({p.lon, p.lat}));
    // A three-byte character of UTF-8 takes two bytes in code page 932, so 東京都 goes from 9 bytes
    // to 9 / 3 * 2 = 6. A name holding ASCII would break this sum.
    EXPECT_EQ(Sjis(p.name).size(), p.name.size() / 3 * 2) << "fits code page 932";
    const Place& prefecture = G().PrefectureOf(p);
    // Postal codes are given by region: the first digit is the
    // prefecture's.
    EXPECT_EQ(p.postal_code[0], prefecture.postal_code[0]);
    // A municipality lies within its prefecture (Hokkaido is the widest).
    EXPECT_LT(Haversine(p.lon, p.lat, prefecture.lon, prefecture.lat), 250000);
    // The names fit the narrowest fields that carry them (40 bytes of code
    // page 932 for an address, 64 for a reading, both cut to W - 2).
    EXPECT_LE(Sjis(p.full_name).size(), 38u);
    EXPECT_LE(Sjis(kolvarin::sim::FullReading(G(), p)).size(), 62u);
  }
  // The 47 prefectures, 23 wards and 20 designated cities do not overlap, so the data must hold at
  // least 90 places. The capitals are left out of the sum because some of them are wards or
  // designated cities too, such as 13104 and 01100.
  EXPECT_GE(G().places().size(), 47u + 23u + 20u);
}

// The built-in data and the file in the repository must change together; this test fails when one
// is edited without the other, or when the rows are put in another order.
TEST(BuiltInGazetteer, IsTheDataFileOfTheRepository) {
  std::ifstream file(KOLVARIN_SIM_GAZETTEER_FILE, std::ios::binary);
  std::stringstream text;
  // If the file cannot be opened nothing is copied, the text stays empty, and the parse below
  // fails with its complaint about a missing header.
  text << file.rdbuf();
  Gazetteer read;
  std::string error;
  ASSERT_TRUE(Gazetteer::Parse(text.str(), &read, &error)) << error;
  // The loop indexes both lists with one counter, so differing sizes must end the test first.
  ASSERT_EQ(read.places().size(), G().places().size());
  for (std::size_t i = 0; i < read.places().size(); ++i) {
    EXPECT_EQ(read.places()[i].code, G().places()[i].code);
    EXPECT_EQ(read.places()[i].postal_code, G().places()[i].postal_code);
  }
}

// ---------------------------------------------------------------------------
// Reading a file.

constexpr char kHeader[] = "code\tname\treading\tpostal_code\tlon\tlat\n";
// One valid row serves two faults: without a header before it, and given twice in a row.
constexpr char kTokyo[] = "13\t東京都\tとうきょうと\t163-8001\t139.6917\t35.6895\n";

struct BrokenCase {
  const char* name;
  // Most texts are joined from kHeader and a row. Two character arrays cannot be added, so one
  // side of each sum is made a std::string.
  std::string text;
  const char* error;  // what the message holds
};

class BrokenFiles : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenFiles, AreRefusedNamingTheFault) {
  Gazetteer g;
  std::string error;
  EXPECT_FALSE(Gazetteer::Parse(GetParam().text, &g, &error));
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
  // A refused file must leave no places behind, even when rows before the fault were good: in the
  // CodeTwice case the first Tokyo row is valid and still must not be kept.
  EXPECT_TRUE(g.places().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenFiles,
    ::testing::Values(
        BrokenCase{"NoHeader", kTokyo, "line 1: the header"}, BrokenCase{"Empty", "", "no header"},
        BrokenCase{"FiveColumns",
                   kHeader + std::string("13\t東京都\tとうきょうと\t163-8001\t139.6\n"),
                   "line 2: six"},
        BrokenCase{"ThreeDigitCode",
                   kHeader + std::string("131\t東京都\tとうきょうと\t163-8001\t139.6\t35.6\n"),
                   "line 2: the code"},
        BrokenCase{"PostalCodeWithoutHyphen",
                   kHeader + std::string("13\t東京都\tとうきょうと\t1638001\t139.6\t35.6\n"),
                   "line 2: the postal code"},
        BrokenCase{"LongitudeAndLatitudeSwapped",
                   kHeader + std::string("13\t東京都\tとうきょうと\t163-8001\t35.6\t139.6\n"),
                   "line 2: the position"},
        BrokenCase{
            "NotUtf8",
            kHeader + std::string("13\t\x93\x8C\x8B\x9E\tとうきょうと\t163-8001\t139.6\t35.6\n"),
            "line 2: the name"},
        BrokenCase{"CodeTwice", kHeader + std::string(kTokyo) + kTokyo, "13 is listed twice"},
        BrokenCase{"MunicipalityWithoutPrefecture",
                   kHeader + std::string("14100\t横浜市\tよこはまし\t231-0005\t139.6\t35.4\n"),
                   "has no prefecture 14"}),
    CaseName<BrokenCase>);

// ---------------------------------------------------------------------------
// Searches.

struct FindCase {
  const char* name;
  const char* text;
  // The finest level a match may have: 1 stops at prefectures, 2 goes on to municipalities.
  int finest;
  const char* code;  // "" for none
  // How many bytes of the text the match used up, counting blanks before and between the names.
  std::size_t length;
};

class Find : public ::testing::TestWithParam<FindCase> {};

// In BlankBetween the wide blank takes 3 bytes, 東京都 9, the plain blank 1 and 新宿区 9, which makes
// 22. In ShortPrefecture 大阪 stands for the prefecture without its last character, so 6 + 6 = 12.
// With finest 1, 横浜市 is still recognised but reported as its prefecture 14, with the 9 bytes of
// the city's name.
TEST_P(Find, TakesTheLongestPlaceTheTextBeginsWith) {
  Gazetteer::Match m = G().Find(GetParam().text, GetParam().finest);
  // A search that finds nothing is turned into an empty code, so one comparison serves both kinds
  // of case.
  EXPECT_EQ(m.place != nullptr ? m.place->code : "", GetParam().code);
  EXPECT_EQ(m.length, GetParam().length);
}

// Lengths are UTF-8 bytes: three to a kanji or kana.
INSTANTIATE_TEST_SUITE_P(
    Texts, Find,
    ::testing::Values(FindCase{"Prefecture", "北海道札幌", 2, "01", 9},
                      FindCase{"PrefectureAndWard", "東京都新宿区西新宿", 2, "13104", 18},
                      FindCase{"BlankBetween", "　東京都 新宿区", 2, "13104", 22},
                      FindCase{"CityNotPrefecture", "京都市左京区", 2, "26100", 9},
                      FindCase{"PrefectureThenCity", "京都府京都市", 2, "26100", 18},
                      FindCase{"ShortPrefecture", "大阪堺市", 2, "27140", 12},
                      FindCase{"LongestName", "東大阪市荒本", 2, "27227", 12},
                      FindCase{"FinestIsPrefecture", "東京都新宿区", 1, "13", 9},
                      FindCase{"CityGivesItsPrefecture", "横浜市中区", 1, "14", 9},
                      FindCase{"Nothing", "ロンドン", 2, "", 0}, FindCase{"Empty", "", 2, "", 0}),
    CaseName<FindCase>);

struct PostalCase {
  const char* name;
  const char* text;
  // Whether an incomplete code is accepted, as a search by the beginning of a postal code needs.
  bool prefix;
  const char* digits;
};

class Postal : public ::testing::TestWithParam<PostalCase> {};

TEST_P(Postal, DigitsAreTakenFromTheUsualForms) {
  EXPECT_EQ(kolvarin::sim::PostalDigits(GetParam().text, GetParam().prefix), GetParam().digits);
}

// Six digits are refused as a whole code but accepted as a prefix, while two digits are too few
// even for a prefix. A hyphen is accepted after the third digit, so "16-00021" fails although it
// holds seven digits.
INSTANTIATE_TEST_SUITE_P(Forms, Postal,
                         ::testing::Values(PostalCase{"Hyphen", "160-0021", false, "1600021"},
                                           PostalCase{"Bare", "1600021", false, "1600021"},
                                           PostalCase{"Mark", "〒160-0021", false, "1600021"},
                                           PostalCase{"Blanks", " 160-0021 ", false, "1600021"},
                                           PostalCase{"Short", "160-002", false, ""},
                                           PostalCase{"ShortAsPrefix", "160-002", true, "160002"},
                                           PostalCase{"TwoDigits", "16", true, ""},
                                           PostalCase{"HyphenMisplaced", "16-00021", false, ""},
                                           PostalCase{"Letters", "160-00a1", false, ""}),
                         CaseName<PostalCase>);

// Each hiragana letter lies 0x60 below its katakana partner, as with ゔ (U+3094) and ヴ (U+30F4).
// Kanji, blanks and Latin letters must pass through unchanged.
TEST(Katakana, ReplacesHiraganaOnly) {
  EXPECT_EQ(kolvarin::sim::Katakana("とうきょうと 新宿 ABC ゔ"), "トウキョウト 新宿 ABC ヴ");
}

TEST(Nearest, IsTheClosestMunicipalityNeverAPrefecture) {
  // The start value is one that no distance can have, so it cannot be mistaken for an answer.
  double metres = -1;
  // This is the position the kTokyo row gives for prefecture 13, so a search that also considered
  // prefectures would be drawn to that one instead of the ward.
  const Place* p = G().Nearest(139.6917, 35.6895, &metres);  // Tokyo's office
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->code, "13104");
  EXPECT_NEAR(metres, Haversine(139.6917, 35.6895, p->lon, p->lat), 1);
}

}  // namespace
}  // namespace sim_test
