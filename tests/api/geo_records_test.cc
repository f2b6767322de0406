// The geocoded destinations (GeoLoc) and the records of the generic
// geocoding command: GeoEnviron, GeoParam, GeoItems and GeoInfo.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using kolvarin_test::Bytes;
using kolvarin_test::Failure;
using kolvarin_test::FieldDifferences;
using kolvarin_test::FillDistinct;
using kolvarin_test::FillText;
using kolvarin_test::Layout;
using kolvarin_test::LayoutProblems;
using kolvarin_test::ReadLastError;
using kolvarin_test::Sjis;

// This has to be a macro, since a bare member name cannot be passed to a function.
#define FIELD(kind, Record, member) KOLVARIN_TEST_FIELD(kind, Record, member)

// The reserved areas are listed along with the real fields because the layout has to account for
// every byte of the record. A member added to GeoLoc must be added here too, or CoverEveryByte
// fails.
Layout GeoLocLayout() {
  return {FIELD(kText, GeoLoc, SearchString),
          FIELD(kInt32, GeoLoc, GeoLevel),
          FIELD(kReserved, GeoLoc, Reserved1),
          FIELD(kText, GeoLoc, AddrCode),
          FIELD(kText, GeoLoc, Address),
          FIELD(kText, GeoLoc, RestAddress),
          FIELD(kText, GeoLoc, ZipCode),
          FIELD(kText, GeoLoc, Node),
          FIELD(kText, GeoLoc, Lon),
          FIELD(kText, GeoLoc, Lat),
          FIELD(kInt32, GeoLoc, Time),
          FIELD(kInt32, GeoLoc, DSec),
          FIELD(kInt32, GeoLoc, Dist),
          FIELD(kInt32, GeoLoc, HighwayTime),
          FIELD(kInt32, GeoLoc, HighwayDSec),
          FIELD(kInt32, GeoLoc, HighwayDist),
          FIELD(kInt32, GeoLoc, Toll_SS),
          FIELD(kInt32, GeoLoc, Toll_S),
          FIELD(kInt32, GeoLoc, Toll_M),
          FIELD(kInt32, GeoLoc, Toll_L),
          FIELD(kInt32, GeoLoc, Toll_LL),
          FIELD(kReserved, GeoLoc, Reserved2),
          FIELD(kText, GeoLoc, Tag)};
}

Layout GeoParamLayout() {
  return {FIELD(kInt32, GeoParam, Datum), FIELD(kInt32, GeoParam, CoordinateFormat),
          FIELD(kInt32, GeoParam, AddressLevel), FIELD(kInt32, GeoParam, SearchFlag),
          FIELD(kText, GeoParam, SearchEnumString)};
}

// The three levels are 16-bit, unlike GeoLevel in GeoLoc, which is 32-bit.
Layout GeoItemLayout() {
  return {FIELD(kText, GeoItem, SearchString),
          FIELD(kInt16, GeoItem, ResultLevel),
          FIELD(kInt16, GeoItem, UpperLevel),
          FIELD(kInt16, GeoItem, LowerLevel),
          FIELD(kReserved, GeoItem, Reserved1),
          FIELD(kText, GeoItem, ResultCode),
          FIELD(kText, GeoItem, ResultAddress),
          FIELD(kReserved, GeoItem, Reserved2),
          FIELD(kText, GeoItem, ResultRestAddress),
          FIELD(kText, GeoItem, ResultKana),
          FIELD(kText, GeoItem, ResultKataKana),
          FIELD(kText, GeoItem, ResultZip),
          FIELD(kText, GeoItem, Lon),
          FIELD(kText, GeoItem, Lat),
          FIELD(kText, GeoItem, Tag)};
}

// The field-by-field tests below rest on these tables: a field missing from a layout would go
// unchecked there, so the tables themselves are checked first.
TEST(GeoRecordLayouts, CoverEveryByte) {
  EXPECT_EQ(LayoutProblems(GeoLocLayout(), sizeof(GeoLoc)), "");
  EXPECT_EQ(LayoutProblems(GeoParamLayout(), sizeof(GeoParam)), "");
  EXPECT_EQ(LayoutProblems(GeoItemLayout(), sizeof(GeoItem)), "");
}

// ---------------------------------------------------------------------------
// GeoLoc

GeoLoc AddAndReadBack(GeoLoc* in) {
  // Works only on an empty list, as the new count must be 1. The pointer is not const because
  // adding can change the caller's record, which one of the tests checks.
  int count = NVX_RVWS_AddGeoLoc(in);
  EXPECT_EQ(count, 1);
  GeoLoc out;
  // Filling with 0xCD makes bytes that the library fails to write differ from the expected ones,
  // reserved bytes included.
  std::memset(&out, 0xCD, sizeof out);
  // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
  // function that returns a record.
  EXPECT_EQ(NVX_RVWS_GetGeoLoc(&out, count - 1), 1);
  return out;
}

TEST(GeoLocRecord, EveryFieldReadsBackWithZeroReserved) {
  GeoLoc in;
  // FillDistinct fills the record and returns the bytes expected back; in that image the reserved
  // areas are zero whatever was put into the input.
  std::string expected = FillDistinct(GeoLocLayout(), &in, 1);
  GeoLoc out = AddAndReadBack(&in);
  EXPECT_EQ(FieldDifferences(GeoLocLayout(), expected, Bytes(out)), "");
}

TEST(GeoLocRecord, SetAndGetOfTheWholeListCopyEveryField) {
  GeoLoc in[2];
  // Different seeds give the two records different contents, so mixed-up list positions would
  // show.
  std::string expected0 = FillDistinct(GeoLocLayout(), &in[0], 2);
  std::string expected1 = FillDistinct(GeoLocLayout(), &in[1], 3);
  // Returns 1 for success, not the number of records as AddGeoLoc does.
  ASSERT_EQ(NVX_RVWS_SetGeoLocs(in, 2), 1);
  GeoLoc out[2];
  std::memset(out, 0xCD, sizeof out);
  ASSERT_EQ(NVX_RVWS_GetGeoLocs(out), 1);
  EXPECT_EQ(FieldDifferences(GeoLocLayout(), expected0, Bytes(out[0])), "");
  EXPECT_EQ(FieldDifferences(GeoLocLayout(), expected1, Bytes(out[1])), "");
}

TEST(GeoLocRecord, SearchStringShorterThanItsFieldKeepsItsBlank) {
  GeoLoc in{};
  // The terminator lies inside the field, so the blank counts as part of the text. Trimming
  // applies only to a field filled with blanks to its end, as in the next test.
  std::strcpy(in.SearchString, "abc ");
  GeoLoc out = AddAndReadBack(&in);
  EXPECT_STREQ(out.SearchString, "abc ");
  EXPECT_STREQ(in.SearchString, "abc ");
}

TEST(GeoLocRecord, BlankFilledSearchStringIsTrimmedToItsLastCharacter) {
  GeoLoc in{};
  std::string text = Sjis(u8"東京都港区芝公園４丁目");
  FillText(in.SearchString, text);  // text, then blanks to byte 255, no NUL
  GeoLoc out = AddAndReadBack(&in);
  EXPECT_EQ(std::string(out.SearchString), text);
  // Adding also rewrites the caller's own field: the trailing blanks become NULs. The text is 11
  // double-byte characters, 22 bytes in Shift_JIS, so 256 - 22 = 234 NULs follow it.
  EXPECT_EQ(std::string(in.SearchString, sizeof in.SearchString),
            text + std::string(256 - text.size(), '\0'));
}

TEST(GeoLocRecord, SevenDigitZipCodeSurvives) {
  GeoLoc in{};
  std::strcpy(in.ZipCode, "1050011");
  GeoLoc out = AddAndReadBack(&in);
  EXPECT_STREQ(out.ZipCode, "1050011");
}

TEST(GeoLocRecord, IntegersAreCopiedAsTheyStand) {
  GeoLoc in{};
  // A negative value and both 32-bit limits show that the integers are neither clamped nor checked
  // for a sensible range.
  in.GeoLevel = -7;
  in.Time = INT32_MAX;
  in.Toll_LL = INT32_MIN;
  GeoLoc out = AddAndReadBack(&in);
  EXPECT_EQ(out.GeoLevel, -7);
  EXPECT_EQ(out.Time, INT32_MAX);
  EXPECT_EQ(out.Toll_LL, INT32_MIN);
}

// The Tag rule holds for each record that has a Tag.
struct TagCase {
  const char* name;
  // A plain function pointer, so that the same two tests can run against records of different
  // types.
  std::string (*round_trip)(const std::string& tag);  // returns the tag read back
};

std::string GeoLocTag(const std::string& tag) {
  GeoLoc in{};
  // Copies no terminator; the zeroed record supplies it. The tag must not be longer than the
  // field.
  std::memcpy(in.Tag, tag.data(), tag.size());
  GeoLoc out = AddAndReadBack(&in);
  return std::string(out.Tag, strnlen(out.Tag, sizeof out.Tag));
}

std::string GeoItemTag(const std::string& tag) {
  GeoItem in{};
  std::memcpy(in.Tag, tag.data(), tag.size());
  // Like the GeoLoc version this needs an empty table, because the new count must be 1 and the
  // item is read back from index 0.
  EXPECT_EQ(NVX_RVWS_AddGeoItem(&in), 1);
  GeoItem out;
  std::memset(&out, 0xCD, sizeof out);
  EXPECT_EQ(NVX_RVWS_GetGeoItem(&out, 0), 1);
  return std::string(out.Tag, strnlen(out.Tag, sizeof out.Tag));
}

void PrintTo(const TagCase& c, std::ostream* os) { *os << c.name; }

class TagRule : public testing::TestWithParam<TagCase> {};

TEST_P(TagRule, TagOf127BytesIsCutTo126) {
  // Together with the next test this fixes the limit from both sides: 126 bytes is the longest tag
  // that survives, and one more loses its last byte.
  EXPECT_EQ(GetParam().round_trip(std::string(127, 't')), std::string(126, 't'));
}

TEST_P(TagRule, TagOf126BytesIsKeptWhole) {
  EXPECT_EQ(GetParam().round_trip(std::string(126, 't')), std::string(126, 't'));
}

INSTANTIATE_TEST_SUITE_P(
    Records, TagRule, testing::Values(TagCase{"GeoLoc", GeoLocTag}, TagCase{"GeoItem", GeoItemTag}),
    [](const testing::TestParamInfo<TagCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Failures of the geocoding records on null pointers

struct NullCase {
  const char* name;
  // Lambdas without captures convert to this pointer type, so each case can hold its call with the
  // null argument built in.
  int (*call)();
  int result;
  int code;
  const char* message;
};

void PrintTo(const NullCase& c, std::ostream* os) { *os << c.name; }

class GeoNullPointer : public testing::TestWithParam<NullCase> {};

TEST_P(GeoNullPointer, FailsWithItsCodeAndMessage) {
  const NullCase& c = GetParam();
  EXPECT_EQ(c.call(), c.result);
  EXPECT_EQ(ReadLastError(), Failure(c.code, c.message));
}

// These calls run on an empty library, which shows the order of the checks. GetGeoItems reports
// 2401 for the null pointer and not 2412 for the empty table, and GetGeoInfo reports 2901 and not
// 2911 for the missing data set. AddGeoItem alone fails with -1, as its successful result is a
// count.
INSTANTIATE_TEST_SUITE_P(
    Records, GeoNullPointer,
    testing::Values(NullCase{"GetGeoEnviron", [] { return NVX_RVWS_GetGeoEnviron(nullptr); }, 0,
                             2201, u8"Environment(住所検索用)取得に失敗しました"},
                    NullCase{"SetGeoEnviron", [] { return NVX_RVWS_SetGeoEnviron(nullptr); }, 0,
                             2202, u8"Environment(住所検索用)設定に失敗しました"},
                    NullCase{"GetGeoParam", [] { return NVX_RVWS_GetGeoParam(nullptr); }, 0, 2301,
                             u8"Parameter(住所検索用)取得に失敗しました"},
                    NullCase{"SetGeoParam", [] { return NVX_RVWS_SetGeoParam(nullptr); }, 0, 2302,
                             u8"Parameter(住所検索用)設定に失敗しました"},
                    NullCase{"GetGeoItems", [] { return NVX_RVWS_GetGeoItems(nullptr); }, 0, 2401,
                             u8"GeoItems取得に失敗しました"},
                    NullCase{"AddGeoItem", [] { return NVX_RVWS_AddGeoItem(nullptr); }, -1, 2421,
                             u8"GeoItem追加に失敗しました"},
                    NullCase{"GetGeoInfo", [] { return NVX_RVWS_GetGeoInfo(nullptr); }, 0, 2901,
                             u8"GeoInfo取得に失敗しました"}),
    [](const testing::TestParamInfo<NullCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// GeoParam

TEST(GeoParamRecord, SetThenGetReturnsEveryField) {
  GeoParam in;
  std::string expected = FillDistinct(GeoParamLayout(), &in, 4);
  ASSERT_EQ(NVX_RVWS_SetGeoParam(&in), 1);
  GeoParam out;
  // Any byte that GetGeoParam leaves unwritten stays 0xCD and shows up in the comparison.
  std::memset(&out, 0xCD, sizeof out);
  ASSERT_EQ(NVX_RVWS_GetGeoParam(&out), 1);
  EXPECT_EQ(FieldDifferences(GeoParamLayout(), expected, Bytes(out)), "");
}

struct EnumStringCase {
  const char* name;
  // Must be exactly as long as the field, since the test copies 256 bytes from it without looking
  // at its length.
  std::string given;         // the caller's whole field (256 bytes)
  std::string stored;        // the text read back
  std::string caller_after;  // the caller's whole field afterwards
};

std::string Field256(const std::string& text, char pad) {
  std::string field = text;
  // With a blank as pad the field has no terminator at all: "abc" becomes three letters and 253
  // blanks.
  field.resize(256, pad);
  return field;
}

void PrintTo(const EnumStringCase& c, std::ostream* os) { *os << c.name; }

class SearchEnumString : public testing::TestWithParam<EnumStringCase> {};

TEST_P(SearchEnumString, IsStoredByTheCopyRuleAndALoneBlankBecomesEmpty) {
  const EnumStringCase& c = GetParam();
  GeoParam in{};
  // A value in a neighbouring field, to see that the handling of the text leaves it alone.
  in.AddressLevel = 3;
  std::memcpy(in.SearchEnumString, c.given.data(), 256);
  ASSERT_EQ(NVX_RVWS_SetGeoParam(&in), 1);
  EXPECT_EQ(kolvarin_test::Escaped(std::string(in.SearchEnumString, 256)),
            kolvarin_test::Escaped(c.caller_after));
  GeoParam out;
  std::memset(&out, 0xCD, sizeof out);
  ASSERT_EQ(NVX_RVWS_GetGeoParam(&out), 1);
  // Compares all 256 bytes, so what follows the text must be NULs and not leftovers of the 0xCD
  // fill.
  EXPECT_EQ(std::string(out.SearchEnumString, 256), Field256(c.stored, '\0'));
  EXPECT_EQ(out.AddressLevel, 3);
}

// The all-blank field goes through two steps. Trimming leaves a single blank, which is what the
// caller's field holds afterwards, and that lone blank is then stored as empty. Two blanks with a
// terminator are not trimmed and are not a lone blank, so they stay.
INSTANTIATE_TEST_SUITE_P(
    Values, SearchEnumString,
    testing::Values(
        EnumStringCase{"OneBlankIsStoredEmpty", Field256(" ", '\0'), "", Field256(" ", '\0')},
        EnumStringCase{"AllBlanksAreStoredEmpty", Field256("", ' '), "", Field256(" ", '\0')},
        EnumStringCase{"TwoBlanksStay", Field256("  ", '\0'), "  ", Field256("  ", '\0')},
        EnumStringCase{"ABlankBeforeTextStays", Field256(" a", '\0'), " a", Field256(" a", '\0')},
        EnumStringCase{"BlankFilledTextIsTrimmed", Field256("abc", ' '), "abc",
                       Field256("abc", '\0')}),
    [](const testing::TestParamInfo<EnumStringCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// GeoItems

GeoItem MakeItem(int id) {
  GeoItem item{};
  std::string search = "item-" + std::to_string(id);
  std::strcpy(item.SearchString, search.c_str());
  // The id appears in both the text and the level, so an item copied from the wrong index differs
  // in two fields.
  item.ResultLevel = static_cast<int16_t>(id);
  return item;
}

class GeoItems : public testing::Test {
 protected:
  static void AddItems(int n) {
    for (int i = 0; i < n; ++i) {
      GeoItem item = MakeItem(i);
      ASSERT_EQ(NVX_RVWS_AddGeoItem(&item), i + 1);
    }
  }
};

TEST_F(GeoItems, EmptyAfterLoad) {
  EXPECT_EQ(NVX_RVWS_GetGeoItemsCount(), 0);
  GeoItem out{};
  // Index 0 is already out of range in an empty table, hence 2401; reading the whole table reports
  // the emptiness itself with 2412.
  EXPECT_EQ(NVX_RVWS_GetGeoItem(&out, 0), 0);
  EXPECT_EQ(ReadLastError(), Failure(2401, u8"GeoItems取得に失敗しました"));
  EXPECT_EQ(NVX_RVWS_GetGeoItems(&out), 0);
  EXPECT_EQ(ReadLastError(), Failure(2412, u8"GeoItemがありません"));
}

TEST_F(GeoItems, EveryFieldReadsBackWithZeroReserved) {
  GeoItem in;
  std::string expected = FillDistinct(GeoItemLayout(), &in, 5);
  ASSERT_EQ(NVX_RVWS_AddGeoItem(&in), 1);
  GeoItem out;
  std::memset(&out, 0xCD, sizeof out);
  ASSERT_EQ(NVX_RVWS_GetGeoItem(&out, 0), 1);
  EXPECT_EQ(FieldDifferences(GeoItemLayout(), expected, Bytes(out)), "");
}

TEST_F(GeoItems, LevelsAreSixteenBitAndCopiedAsTheyStand) {
  GeoItem in{};
  // The two ends of the 16-bit range and -1 show that the levels keep their sign and are not
  // clamped.
  in.ResultLevel = -32768;
  in.UpperLevel = 32767;
  in.LowerLevel = -1;
  ASSERT_EQ(NVX_RVWS_AddGeoItem(&in), 1);
  GeoItem out;
  std::memset(&out, 0xCD, sizeof out);
  ASSERT_EQ(NVX_RVWS_GetGeoItem(&out, 0), 1);
  EXPECT_EQ(out.ResultLevel, -32768);
  EXPECT_EQ(out.UpperLevel, 32767);
  EXPECT_EQ(out.LowerLevel, -1);
  // out was filled with 0xCD, so zeros here mean that the library wrote the reserved bytes too.
  EXPECT_EQ(out.Reserved1[0], 0);
  EXPECT_EQ(out.Reserved1[1], 0);
}

TEST_F(GeoItems, AddReturnsTheNewCountAndGetReadsEachItem) {
  AddItems(3);
  EXPECT_EQ(NVX_RVWS_GetGeoItemsCount(), 3);
  for (int i = 0; i < 3; ++i) {
    GeoItem out;
    std::memset(&out, 0xCD, sizeof out);
    ASSERT_EQ(NVX_RVWS_GetGeoItem(&out, i), 1);
    GeoItem expected = MakeItem(i);
    // Compares the complete record, so unused bytes after each text have to be zero as well.
    EXPECT_EQ(Bytes(out), Bytes(expected)) << "item " << i;
  }
}

TEST_F(GeoItems, GetChecksTheIndexBeforeThePointer) {
  AddItems(2);
  struct Case {
    int index;
    bool null_out;
    int code;
  } cases[] = {{-1, false, 2401}, {2, false, 2401}, {INT_MIN, false, 2401}, {INT_MAX, false, 2401},
               {-1, true, 2401},  {2, true, 2401},  {0, true, 2411},        {1, true, 2411}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << (c.null_out ? ", null out" : ""));
    GeoItem out{};
    EXPECT_EQ(NVX_RVWS_GetGeoItem(c.null_out ? nullptr : &out, c.index), 0);
    EXPECT_EQ(ReadLastError(), c.code == 2401 ? Failure(2401, u8"GeoItems取得に失敗しました")
                                              : Failure(2411, u8"GeoItem取得に失敗しました"));
  }
}

TEST_F(GeoItems, GetAllCopiesEveryItemAndNothingMore) {
  AddItems(3);
  // One slot more than there are items; the spare one must keep its fill. The call takes no size,
  // so the caller has to provide room for GetGeoItemsCount items.
  std::vector<GeoItem> out(4);
  std::memset(out.data(), 0xCD, out.size() * sizeof(GeoItem));
  GeoItem untouched;
  std::memset(&untouched, 0xCD, sizeof untouched);
  ASSERT_EQ(NVX_RVWS_GetGeoItems(out.data()), 1);
  for (int i = 0; i < 3; ++i) {
    GeoItem expected = MakeItem(i);
    EXPECT_EQ(Bytes(out[i]), Bytes(expected)) << "item " << i;
  }
  EXPECT_EQ(Bytes(out[3]), Bytes(untouched));
}

TEST_F(GeoItems, GetAllIntoNullFailsWhenItemsArePresent) {
  AddItems(1);
  // The same code as for a null pointer on an empty table, so the pointer error does not depend on
  // the contents.
  EXPECT_EQ(NVX_RVWS_GetGeoItems(nullptr), 0);
  EXPECT_EQ(ReadLastError(), Failure(2401, u8"GeoItems取得に失敗しました"));
}

TEST_F(GeoItems, TheTableHoldsTenThousandItems) {
  GeoItem item = MakeItem(1);
  int wrong_counts = 0;
  for (int i = 0; i < 10000; ++i) {
    // Wrong counts are tallied and checked once, so a fault gives one failure and not up to 10000
    // of them.
    if (NVX_RVWS_AddGeoItem(&item) != i + 1) ++wrong_counts;
  }
  EXPECT_EQ(wrong_counts, 0);
  EXPECT_EQ(NVX_RVWS_AddGeoItem(&item), -1);  // the 10001st
  EXPECT_EQ(ReadLastError(), Failure(2421, u8"GeoItem追加に失敗しました"));
  // The refused addition leaves the table as it was, with the last item still readable at index
  // 9999.
  EXPECT_EQ(NVX_RVWS_GetGeoItemsCount(), 10000);
  GeoItem last{};
  EXPECT_EQ(NVX_RVWS_GetGeoItem(&last, 9999), 1);
  EXPECT_EQ(NVX_RVWS_ClearGeoItems(), 1);  // room again
  EXPECT_EQ(NVX_RVWS_AddGeoItem(&item), 1);
}

TEST_F(GeoItems, ClearEmptiesTheTableAndReturnsOne) {
  // Clearing a table that is already empty succeeds as well.
  EXPECT_EQ(NVX_RVWS_ClearGeoItems(), 1);
  AddItems(2);
  EXPECT_EQ(NVX_RVWS_ClearGeoItems(), 1);
  EXPECT_EQ(NVX_RVWS_GetGeoItemsCount(), 0);
  GeoItem out{};
  EXPECT_EQ(NVX_RVWS_GetGeoItems(&out), 0);
  EXPECT_EQ(ReadLastError(), Failure(2412, u8"GeoItemがありません"));
}

// ---------------------------------------------------------------------------
// GeoInfo

TEST(GeoInfoRecord, IsAbsentAfterLoad) {
  GeoInfo out{};
  // The pointer is valid, so the error is 2911 for a missing data set; a null pointer gives 2901.
  EXPECT_EQ(NVX_RVWS_GetGeoInfo(&out), 0);
  EXPECT_EQ(ReadLastError(), Failure(2911, u8"GeoInfoがありません"));
}

}  // namespace
