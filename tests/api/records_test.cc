// The identity (Environ) and generic parameters (Param), and the rule by
// which the texts of every record are copied in and out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_support.h"

namespace {

using kolvarin_test::Bytes;
using kolvarin_test::Failure;
using kolvarin_test::FieldDifferences;
using kolvarin_test::FillDistinct;
using kolvarin_test::Layout;
using kolvarin_test::LayoutProblems;
using kolvarin_test::ReadLastError;
using kolvarin_test::Sjis;

// Passes records through the library's Set, Add and Get functions and compares what returns, byte
// for byte or field by field. The Layout tables drive the field comparisons: FillDistinct fills a
// record from one and returns the bytes expected back, and FieldDifferences gives an empty string
// when two records agree. The copy rule for texts is tested by a table of cases that RoundTrip
// stores and reads back. The library keeps its records between calls, so tests that expect
// defaults, or their own Loc at index 0, need a process in which no earlier test has stored
// anything.
#define FIELD(kind, Record, member) KOLVARIN_TEST_FIELD(kind, Record, member)

// A field added to the record has to be added here too, or the comparisons by field know nothing
// of it. Reserved areas are listed with a kind of their own, because they are expected back as
// zero rather than as given.
Layout EnvironLayout() {
  return {FIELD(kText, Environ, UserID),      FIELD(kText, Environ, UUID),
          FIELD(kText, Environ, HWUID),       FIELD(kText, Environ, WSURL),
          FIELD(kText, Environ, Host),        FIELD(kInt32, Environ, Port),
          FIELD(kReserved, Environ, Reserved)};
}

Layout ParamLayout() {
  return {FIELD(kInt32, Param, Datum),
          FIELD(kInt32, Param, CoordinateFormat),
          FIELD(kInt32, Param, CalcKind),
          FIELD(kInt32, Param, NotUseHiway),
          FIELD(kInt32, Param, LocsOutput),
          FIELD(kInt32, Param, PntsOutput),
          FIELD(kInt32, Param, RnsOutput),
          FIELD(kInt32, Param, TrdsOutput),
          FIELD(kInt32, Param, CalcRoute_HighwayOutput),
          FIELD(kInt32, Param, CalcRoute_TollOutput),
          FIELD(kInt32, Param, CalcRoute_RouteKind),
          FIELD(kReserved, Param, Reserved1),
          FIELD(kText, Param, CalcArea_StartNode),
          FIELD(kText, Param, CalcArea_StartLon),
          FIELD(kText, Param, CalcArea_StartLat),
          FIELD(kInt32, Param, CalcArea_AreaKind),
          FIELD(kInt32, Param, CalcArea_Range),
          FIELD(kInt32, Param, CalcArea_PolygonLevel),
          FIELD(kInt32, Param, CalcArea_AreaDirection),
          FIELD(kReserved, Param, Reserved2)};
}

Layout LocLayout() {
  return {FIELD(kText, Loc, Node),         FIELD(kText, Loc, Lon),
          FIELD(kText, Loc, Lat),          FIELD(kInt32, Loc, Time),
          FIELD(kInt32, Loc, DSec),        FIELD(kInt32, Loc, Dist),
          FIELD(kInt32, Loc, HighwayTime), FIELD(kInt32, Loc, HighwayDSec),
          FIELD(kInt32, Loc, HighwayDist), FIELD(kInt32, Loc, Toll_SS),
          FIELD(kInt32, Loc, Toll_S),      FIELD(kInt32, Loc, Toll_M),
          FIELD(kInt32, Loc, Toll_L),      FIELD(kInt32, Loc, Toll_LL),
          FIELD(kReserved, Loc, Reserved), FIELD(kText, Loc, Tag)};
}

// The other tests rely on these tables, so each is first checked against the size of its record.
TEST(RecordLayouts, CoverEveryByte) {
  EXPECT_EQ(LayoutProblems(EnvironLayout(), sizeof(Environ)), "");
  EXPECT_EQ(LayoutProblems(ParamLayout(), sizeof(Param)), "");
  EXPECT_EQ(LayoutProblems(LocLayout(), sizeof(Loc)), "");
}

// ---------------------------------------------------------------------------
// Environ

Environ DefaultEnviron() {
  Environ e;
  // Clears the whole record and not just the first byte of each text, because it is compared
  // through its raw bytes.
  std::memset(&e, 0, sizeof e);
  std::strcpy(e.WSURL, "http://127.0.0.1:33333/RVAdmin/Admin.asmx");
  std::strcpy(e.Host, "127.0.0.1");
  e.Port = 33333;
  return e;
}

// Holds only while nothing in this process has called SetEnviron before.
TEST(Environ, DefaultsAfterLoad) {
  Environ out;
  // The 0xCD filling makes a field that the library leaves unwritten show up as a difference
  // instead of passing as zero.
  std::memset(&out, 0xCD, sizeof out);
  ASSERT_EQ(NVX_RVWS_GetEnviron(&out), 1);
  EXPECT_EQ(FieldDifferences(EnvironLayout(), Bytes(DefaultEnviron()), Bytes(out)), "");
}

TEST(Environ, SetThenGetReturnsEveryFieldWithZeroReserved) {
  Environ in;
  std::string expected = FillDistinct(EnvironLayout(), &in, 1);
  // Taken before the call, because SetEnviron may write to the record it is given.
  std::string given = Bytes(in);
  ASSERT_EQ(NVX_RVWS_SetEnviron(&in), 1);
  EXPECT_EQ(Bytes(in), given);  // nothing to trim: the caller's record stays
  Environ out;
  std::memset(&out, 0xCD, sizeof out);
  ASSERT_EQ(NVX_RVWS_GetEnviron(&out), 1);
  EXPECT_EQ(FieldDifferences(EnvironLayout(), expected, Bytes(out)), "");
}

TEST(Environ, SetEnvironAlsoSetsTheGeocodingIdentity) {
  Environ in;
  // Each test that uses FillDistinct passes another seed, here 2, so values left from a different
  // test would not pass for these.
  std::string expected = FillDistinct(EnvironLayout(), &in, 2);
  ASSERT_EQ(NVX_RVWS_SetEnviron(&in), 1);
  Environ out;
  std::memset(&out, 0xCD, sizeof out);
  ASSERT_EQ(NVX_RVWS_GetGeoEnviron(&out), 1);
  EXPECT_EQ(FieldDifferences(EnvironLayout(), expected, Bytes(out)), "");
}

TEST(Environ, SetGeoEnvironSetsTheGeocodingIdentityAlone) {
  Environ in;
  std::string expected = FillDistinct(EnvironLayout(), &in, 3);
  ASSERT_EQ(NVX_RVWS_SetGeoEnviron(&in), 1);
  Environ out;
  std::memset(&out, 0xCD, sizeof out);
  ASSERT_EQ(NVX_RVWS_GetGeoEnviron(&out), 1);
  EXPECT_EQ(FieldDifferences(EnvironLayout(), expected, Bytes(out)), "");
  // The record still holds the geocoding identity from the call before, so a field that GetEnviron
  // failed to write would differ from the defaults.
  ASSERT_EQ(NVX_RVWS_GetEnviron(&out), 1);
  EXPECT_EQ(FieldDifferences(EnvironLayout(), Bytes(DefaultEnviron()), Bytes(out)), "");
}

// ---------------------------------------------------------------------------
// Param

TEST(Param, ZeroAfterLoad) {
  Param out;
  std::memset(&out, 0xCD, sizeof out);
  ASSERT_EQ(NVX_RVWS_GetParam(&out), 1);
  // Compares every byte, reserved areas included, without going through the layout.
  EXPECT_EQ(Bytes(out), std::string(sizeof(Param), '\0'));
}

TEST(Param, SetThenGetReturnsEveryFieldWithZeroReserved) {
  Param in;
  std::string expected = FillDistinct(ParamLayout(), &in, 4);
  ASSERT_EQ(NVX_RVWS_SetParam(&in), 1);
  Param out;
  std::memset(&out, 0xCD, sizeof out);
  ASSERT_EQ(NVX_RVWS_GetParam(&out), 1);
  EXPECT_EQ(FieldDifferences(ParamLayout(), expected, Bytes(out)), "");
}

// ---------------------------------------------------------------------------
// Null records

struct NullCase {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  int (*call)();
  int code;
  const char* message;  // UTF-8
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NullCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const NullCase& c, std::ostream* os) { *os << c.name; }

class NullRecord : public testing::TestWithParam<NullCase> {};

TEST_P(NullRecord, FailsWithItsCodeAndMessage) {
  const NullCase& c = GetParam();
  EXPECT_EQ(c.call(), 0);
  // The return value 0 only says that the call failed; the code and the message are fetched
  // afterwards, so no other library call should come between.
  EXPECT_EQ(ReadLastError(), Failure(c.code, c.message));
}

// The last argument turns each name into part of the test's name, so names must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    EnvironAndParam, NullRecord,
    testing::Values(NullCase{"GetEnviron", [] { return NVX_RVWS_GetEnviron(nullptr); }, 1201,
                             u8"Environment取得に失敗しました"},
                    NullCase{"SetEnviron", [] { return NVX_RVWS_SetEnviron(nullptr); }, 1202,
                             u8"Environment設定に失敗しました"},
                    NullCase{"GetParam", [] { return NVX_RVWS_GetParam(nullptr); }, 1311,
                             u8"Parameter取得に失敗しました"},
                    NullCase{"SetParam", [] { return NVX_RVWS_SetParam(nullptr); }, 1312,
                             u8"Parameter設定に失敗しました"}),
    [](const testing::TestParamInfo<NullCase>& info) { return info.param.name; });

// A plain TEST that runs once. The parameterised cases are registered under
// EnvironAndParam/NullRecord, so the two do not mix.
TEST(NullRecord, SetEnvironLeavesTheIdentityAsItWas) {
  ASSERT_EQ(NVX_RVWS_SetEnviron(nullptr), 0);
  Environ out;
  ASSERT_EQ(NVX_RVWS_GetEnviron(&out), 1);
  EXPECT_EQ(FieldDifferences(EnvironLayout(), Bytes(DefaultEnviron()), Bytes(out)), "");
}

// ---------------------------------------------------------------------------
// The copy rule, through three fields: Loc.Node (32 bytes), Environ.UserID
// (64 bytes) and Loc.Tag (128 bytes, at most 126 kept).

enum class Target { kLocNode, kUserID, kLocTag };

// Takes the widths from the records themselves, so the cases fail their size check if a field
// changes. The switch has no default, which lets the compiler warn about an enumerator without a
// case; the final return serves only values outside the enum.
size_t WidthOf(Target target) {
  switch (target) {
    case Target::kLocNode:
      return sizeof(Loc::Node);
    case Target::kUserID:
      return sizeof(Environ::UserID);
    case Target::kLocTag:
      return sizeof(Loc::Tag);
  }
  return 0;
}

// The rule behind the cases: when the last byte of the field is a blank, trailing blanks are
// turned into zeros in the caller's own record, though the first byte stays even if it is blank.
// When the last byte is anything else, the caller's field is left alone. The stored text then ends
// at the first zero or at the limit for the field, whichever comes first, and never in the middle
// of a two-byte character.
struct TextCase {
  const char* name;
  Target target;
  std::string given;         // the caller's whole field
  std::string stored;        // the text read back
  std::string caller_after;  // the caller's whole field after the call
};

// Stores `field` (the whole width) through the target's Set or Add, reads it
// back, and returns the text read; *after receives the caller's field as the
// call left it.
std::string RoundTrip(Target target, const std::string& field, std::string* after) {
  if (target == Target::kUserID) {
    Environ in{};
    // Reads the full width from field, which must therefore be that long; the test asserts it
    // before calling.
    std::memcpy(in.UserID, field.data(), sizeof in.UserID);
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a string.
    EXPECT_EQ(NVX_RVWS_SetEnviron(&in), 1);
    *after = std::string(in.UserID, sizeof in.UserID);
    Environ out;
    std::memset(&out, 0xCD, sizeof out);
    EXPECT_EQ(NVX_RVWS_GetEnviron(&out), 1);
    // The length is bounded by the field, so a text returned without a terminator is not read past
    // its end.
    return std::string(out.UserID, strnlen(out.UserID, sizeof out.UserID));
  }
  Loc in{};
  char* in_field = target == Target::kLocNode ? in.Node : in.Tag;
  // The copy is as long as field, so a longer string than the target's width would overrun the
  // record.
  std::memcpy(in_field, field.data(), field.size());
  EXPECT_EQ(NVX_RVWS_AddLoc(&in), 1);
  *after = std::string(in_field, field.size());
  Loc out;
  std::memset(&out, 0xCD, sizeof out);
  // Index 0 is the Loc just added only if the list was empty before.
  EXPECT_EQ(NVX_RVWS_GetLoc(&out, 0), 1);
  const char* out_field = target == Target::kLocNode ? out.Node : out.Tag;
  return std::string(out_field, strnlen(out_field, field.size()));
}

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class CopyRule : public testing::TestWithParam<TextCase> {};

TEST_P(CopyRule, StoresTheTextAndTrimsTheCallersField) {
  const TextCase& c = GetParam();
  // These sizes guard the memcpy calls in RoundTrip and catch a case whose padding was miscounted.
  ASSERT_EQ(c.given.size(), WidthOf(c.target));
  ASSERT_EQ(c.caller_after.size(), WidthOf(c.target));
  std::string after;
  std::string stored = RoundTrip(c.target, c.given, &after);
  // Escaped text keeps blanks, zeros and Shift_JIS bytes legible in a failure message.
  EXPECT_EQ(kolvarin_test::Escaped(stored), kolvarin_test::Escaped(c.stored));
  EXPECT_EQ(kolvarin_test::Escaped(after), kolvarin_test::Escaped(c.caller_after));
}

// Also cuts a text that is longer than width, since resize works both ways.
std::string Pad(std::string text, size_t width, char pad) {
  text.resize(width, pad);
  return text;
}
std::string Repeat(const std::string& unit, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += unit;
  return out;
}
// Sixteen of these fill Node's 32 bytes. The limit of 31 would split the last one, so 15 are
// stored, 30 bytes. In Tag, "a" and 63 of them make 127 bytes; the limit of 126 falls inside the
// last, which leaves "a" and 62, 125 bytes.
const std::string kA = Sjis(u8"あ");   // 82 A0
// "a", 15 of these and "x" fill Node, and the first 31 bytes end exactly on a whole character.
// Looking at the last kept byte alone would take FA for a lead byte and drop it, so characters
// have to be counted from the start of the text.
const std::string kNi = Sjis(u8"日");  // 93 FA: the second byte lies in the lead range

// Node keeps at most 31 bytes, UserID 63 and Tag 126, one fewer than its width would allow. "AB"
// and 30 blanks fill Node to the last byte, so the blanks go; "AB", 29 blanks and a zero keep
// them, and 31 bytes are stored. With "A", 30 blanks and "Z" the last byte is not blank: nothing
// is trimmed and only "Z" is lost. Tags of 127 and 128 bytes are both cut to 126, while the
// caller's field stays as given.
INSTANTIATE_TEST_SUITE_P(
    Fields, CopyRule,
    testing::Values(
        TextCase{"ShortTextKeepsItsTrailingBlanks", Target::kLocNode, Pad("AB   ", 32, '\0'),
                 "AB   ", Pad("AB   ", 32, '\0')},
        TextCase{"FullWidthBlanksAreTrimmedInTheCallersRecord", Target::kLocNode,
                 Pad("AB", 32, ' '), "AB", Pad("AB", 32, '\0')},
        TextCase{"AllBlanksKeepTheFirstByte", Target::kLocNode, Pad("", 32, ' '), " ",
                 Pad(" ", 32, '\0')},
        TextCase{"BlanksBeforeATerminatorInTheLastByteAreKept", Target::kLocNode,
                 Pad(Pad("AB", 31, ' '), 32, '\0'), Pad("AB", 31, ' '),
                 Pad(Pad("AB", 31, ' '), 32, '\0')},
        TextCase{"InnerBlanksAreNotTrimmedAndTheTextIsCut", Target::kLocNode,
                 Pad("A", 31, ' ') + "Z", Pad("A", 31, ' '), Pad("A", 31, ' ') + "Z"},
        TextCase{"FullWidthJapaneseIsCutBeforeAHalfCharacter", Target::kLocNode, Repeat(kA, 16),
                 Repeat(kA, 15), Repeat(kA, 16)},
        TextCase{"ASecondByteInTheLeadRangeIsNotTakenForALeadByte", Target::kLocNode,
                 "a" + Repeat(kNi, 15) + "x", "a" + Repeat(kNi, 15), "a" + Repeat(kNi, 15) + "x"},
        TextCase{"BlankFilledJapaneseIsTrimmed", Target::kLocNode, Pad(Repeat(kA, 15), 32, ' '),
                 Repeat(kA, 15), Pad(Repeat(kA, 15), 32, '\0')},
        TextCase{"FortyByteUserIDIsStoredWhole", Target::kUserID,
                 Pad(std::string(40, 'u'), 64, '\0'), std::string(40, 'u'),
                 Pad(std::string(40, 'u'), 64, '\0')},
        TextCase{"UserIDOf63BytesIsStoredWhole", Target::kUserID,
                 Pad(std::string(63, 'u'), 64, '\0'), std::string(63, 'u'),
                 Pad(std::string(63, 'u'), 64, '\0')},
        TextCase{"UserIDFillingTheFieldIsCutTo63Bytes", Target::kUserID, std::string(64, 'u'),
                 std::string(63, 'u'), std::string(64, 'u')},
        TextCase{"TagOf126BytesIsStoredWhole", Target::kLocTag,
                 Pad(std::string(126, 't'), 128, '\0'), std::string(126, 't'),
                 Pad(std::string(126, 't'), 128, '\0')},
        TextCase{"TagOf127BytesIsCutTo126", Target::kLocTag, Pad(std::string(127, 't'), 128, '\0'),
                 std::string(126, 't'), Pad(std::string(127, 't'), 128, '\0')},
        TextCase{"TagFillingTheFieldIsCutTo126", Target::kLocTag, std::string(128, 't'),
                 std::string(126, 't'), std::string(128, 't')},
        TextCase{"BlankFilledTagIsTrimmedToTheLastByte", Target::kLocTag, Pad("ab", 128, ' '), "ab",
                 Pad("ab", 128, '\0')},
        TextCase{"TagBlanksBeforeATerminatorInTheLastByteAreKept", Target::kLocTag,
                 Pad(Pad("ab", 127, ' '), 128, '\0'), Pad("ab", 126, ' '),
                 Pad(Pad("ab", 127, ' '), 128, '\0')},
        TextCase{"JapaneseTagIsCutBeforeAHalfCharacter", Target::kLocTag,
                 Pad("a" + Repeat(kA, 63), 128, '\0'), "a" + Repeat(kA, 62),
                 Pad("a" + Repeat(kA, 63), 128, '\0')}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

TEST(CopyRuleLoc, EveryFieldReadsBackWithZeroReserved) {
  Loc in;
  std::string expected = FillDistinct(LocLayout(), &in, 5);
  ASSERT_EQ(NVX_RVWS_AddLoc(&in), 1);
  Loc out;
  std::memset(&out, 0xCD, sizeof out);
  ASSERT_EQ(NVX_RVWS_GetLoc(&out, 0), 1);
  EXPECT_EQ(FieldDifferences(LocLayout(), expected, Bytes(out)), "");
}

TEST(CopyRuleLoc, IntegersAreCopiedAsTheyStand) {
  Loc in{};
  std::strcpy(in.Node, "N");
  in.Time = INT32_MIN;
  in.DSec = INT32_MAX;
  in.Dist = -1;
  // The bytes 00 and FF inside the value would expose a copy that treated it as text.
  in.Toll_LL = 0x7F00FF01;
  ASSERT_EQ(NVX_RVWS_AddLoc(&in), 1);
  Loc out{};
  ASSERT_EQ(NVX_RVWS_GetLoc(&out, 0), 1);
  EXPECT_EQ(out.Time, INT32_MIN);
  EXPECT_EQ(out.DSec, INT32_MAX);
  EXPECT_EQ(out.Dist, -1);
  EXPECT_EQ(out.Toll_LL, 0x7F00FF01);
}

TEST(CopyRuleLoc, TheLibraryKeepsNoPointerToTheCallersRecord) {
  Loc in{};
  std::strcpy(in.Node, "before");
  ASSERT_EQ(NVX_RVWS_AddLoc(&in), 1);
  // Changes the caller's record after the call. Reading back "before" and a Time of 0 shows that
  // AddLoc took the values and not the address.
  std::strcpy(in.Node, "after");
  in.Time = 99;
  Loc out{};
  ASSERT_EQ(NVX_RVWS_GetLoc(&out, 0), 1);
  EXPECT_STREQ(out.Node, "before");
  EXPECT_EQ(out.Time, 0);
}

TEST(CopyRuleEnviron, EveryTextFieldIsTrimmedWhenFull) {
  Environ in;
  std::memset(&in, 0, sizeof in);
  kolvarin_test::FillText(in.UserID, "user");
  kolvarin_test::FillText(in.UUID, "uuid");
  kolvarin_test::FillText(in.HWUID, "hw");
  kolvarin_test::FillText(in.WSURL, "http://127.0.0.1:8080/a");
  kolvarin_test::FillText(in.Host, "127.0.0.1");
  in.Port = 8080;
  ASSERT_EQ(NVX_RVWS_SetEnviron(&in), 1);
  Environ expected{};
  std::strcpy(expected.UserID, "user");
  std::strcpy(expected.UUID, "uuid");
  std::strcpy(expected.HWUID, "hw");
  std::strcpy(expected.WSURL, "http://127.0.0.1:8080/a");
  std::strcpy(expected.Host, "127.0.0.1");
  expected.Port = 8080;
  // Looks at the caller's own record: SetEnviron has to trim all five texts in place and leave
  // Port alone. The stored copy is compared afterwards with the same expectation.
  EXPECT_EQ(FieldDifferences(EnvironLayout(), Bytes(expected), Bytes(in)), "");
  Environ out;
  ASSERT_EQ(NVX_RVWS_GetEnviron(&out), 1);
  EXPECT_EQ(FieldDifferences(EnvironLayout(), Bytes(expected), Bytes(out)), "");
}

}  // namespace
