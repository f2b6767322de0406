// The parameter records of the calculations: nine records with the same
// Get and Set, told apart by their layouts, codes and messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using kolvarin_test::Failure;
using kolvarin_test::Field;
using kolvarin_test::FieldDifferences;
using kolvarin_test::FillDistinct;
using kolvarin_test::Layout;
using kolvarin_test::LayoutProblems;
using kolvarin_test::ReadLastError;

// Shortens the entries of the layout tables below. Each layout lists the fields of one record, and
// ParamRecord joins that layout with the record's size, accessors and errors. The parameterized
// tests fill a raw buffer by layout, pass it to set, read the stored record back with get and
// compare field by field, so one test body serves all nine records. The stored records live in the
// library, and a set carries over to later gets.
#define FIELD(kind, Record, member) KOLVARIN_TEST_FIELD(kind, Record, member)

// Offsets here are relative to StartGeoPnt itself; With shifts them to where the start point sits
// in the enclosing record.
Layout StartGeoPntLayout() {
  return {FIELD(kText, StartGeoPnt, SearchString), FIELD(kInt32, StartGeoPnt, GeoLevel),
          FIELD(kReserved, StartGeoPnt, Reserved), FIELD(kText, StartGeoPnt, AddrCode),
          FIELD(kText, StartGeoPnt, Address),      FIELD(kText, StartGeoPnt, RestAddress),
          FIELD(kText, StartGeoPnt, ZipCode),      FIELD(kText, StartGeoPnt, Lon),
          FIELD(kText, StartGeoPnt, Lat),          FIELD(kText, StartGeoPnt, Node)};
}

// The smaller start point, with three texts and no integers or reserved bytes.
Layout StartPntLayout() {
  return {FIELD(kText, StartPnt, Lon), FIELD(kText, StartPnt, Lat), FIELD(kText, StartPnt, Node)};
}

// A record's own fields with those of its start point added.
Layout With(Layout layout, size_t start_offset, const char* start_name) {
  // The name does two jobs: it selects the layout and is passed on to Embed. Any name other than
  // StartGeoPnt selects StartPnt, so a third kind of start point would need its own branch.
  Layout start = std::string(start_name) == "StartGeoPnt" ? StartGeoPntLayout() : StartPntLayout();
  kolvarin_test::Embed(&layout, start, start_offset, start_name);
  return layout;
}

// Has no start point and no texts, so With is not used and the record is left out of the
// StartPointTexts cases.
Layout CRLayout() {
  return {FIELD(kInt32, CRParam, Datum),      FIELD(kInt32, CRParam, CoordinateFormat),
          FIELD(kInt32, CRParam, CalcKind),   FIELD(kInt32, CRParam, Transport),
          FIELD(kInt32, CRParam, PntsOutput), FIELD(kInt32, CRParam, RnsOutput),
          FIELD(kInt32, CRParam, TrdsOutput), FIELD(kInt32, CRParam, HighwayOutput),
          FIELD(kInt32, CRParam, TollOutput), FIELD(kInt32, CRParam, RouteKind),
          FIELD(kReserved, CRParam, Reserved)};
}

// Just two integers, without reserved bytes or texts.
Layout CSLLayout() {
  return {FIELD(kInt32, CSLParam, Datum), FIELD(kInt32, CSLParam, CoordinateFormat)};
}

// The record's own fields come first and the nested start point is added from its offsetof.
// Reserved fields have to be listed too, because the coverage test wants every byte accounted for.
Layout CALayout() {
  return With({FIELD(kInt32, CAParam, Datum), FIELD(kInt32, CAParam, CoordinateFormat),
               FIELD(kInt32, CAParam, CalcKind), FIELD(kInt32, CAParam, NotUseHiway),
               FIELD(kInt32, CAParam, PolygonKind), FIELD(kReserved, CAParam, Reserved1),
               FIELD(kInt32, CAParam, AreaKind), FIELD(kInt32, CAParam, AreaRange),
               FIELD(kInt32, CAParam, PolygonLevel), FIELD(kInt32, CAParam, DonutPolygonLevel),
               FIELD(kInt32, CAParam, AreaDirection), FIELD(kReserved, CAParam, Reserved2)},
              offsetof(CAParam, StartGeoPnt), "StartGeoPnt");
}

// The fields of CAParam plus PolygonDetail. It is written out in full because the offsets are
// taken from CA2Param.
Layout CA2Layout() {
  return With({FIELD(kInt32, CA2Param, Datum), FIELD(kInt32, CA2Param, CoordinateFormat),
               FIELD(kInt32, CA2Param, CalcKind), FIELD(kInt32, CA2Param, NotUseHiway),
               FIELD(kInt32, CA2Param, PolygonKind), FIELD(kReserved, CA2Param, Reserved1),
               FIELD(kInt32, CA2Param, AreaKind), FIELD(kInt32, CA2Param, AreaRange),
               FIELD(kInt32, CA2Param, PolygonLevel), FIELD(kInt32, CA2Param, DonutPolygonLevel),
               FIELD(kInt32, CA2Param, AreaDirection), FIELD(kInt32, CA2Param, PolygonDetail),
               FIELD(kReserved, CA2Param, Reserved2)},
              offsetof(CA2Param, StartGeoPnt), "StartGeoPnt");
}

// Differs from CA2Param in having Transport instead of NotUseHiway and the smaller StartPnt as its
// start point.
Layout CA3Layout() {
  return With({FIELD(kInt32, CA3Param, Datum), FIELD(kInt32, CA3Param, CoordinateFormat),
               FIELD(kInt32, CA3Param, CalcKind), FIELD(kInt32, CA3Param, Transport),
               FIELD(kInt32, CA3Param, PolygonKind), FIELD(kReserved, CA3Param, Reserved1),
               FIELD(kInt32, CA3Param, AreaKind), FIELD(kInt32, CA3Param, AreaRange),
               FIELD(kInt32, CA3Param, PolygonLevel), FIELD(kInt32, CA3Param, DonutPolygonLevel),
               FIELD(kInt32, CA3Param, AreaDirection), FIELD(kInt32, CA3Param, PolygonDetail),
               FIELD(kReserved, CA3Param, Reserved2)},
              offsetof(CA3Param, StartPnt), "StartPnt");
}

// Unlike the CA records it has no polygon fields, and a single reserved field.
Layout COWLayout() {
  return With({FIELD(kInt32, COWParam, Datum), FIELD(kInt32, COWParam, CoordinateFormat),
               FIELD(kInt32, COWParam, CalcKind), FIELD(kInt32, COWParam, NotUseHiway),
               FIELD(kInt32, COWParam, AreaKind), FIELD(kInt32, COWParam, AreaRange),
               FIELD(kInt32, COWParam, AreaDirection), FIELD(kReserved, COWParam, Reserved)},
              offsetof(COWParam, StartGeoPnt), "StartGeoPnt");
}

// COWParam with HighwayOutput and TollOutput added.
Layout COW2Layout() {
  return With({FIELD(kInt32, COW2Param, Datum), FIELD(kInt32, COW2Param, CoordinateFormat),
               FIELD(kInt32, COW2Param, CalcKind), FIELD(kInt32, COW2Param, NotUseHiway),
               FIELD(kInt32, COW2Param, AreaKind), FIELD(kInt32, COW2Param, AreaRange),
               FIELD(kInt32, COW2Param, AreaDirection), FIELD(kInt32, COW2Param, HighwayOutput),
               FIELD(kInt32, COW2Param, TollOutput), FIELD(kReserved, COW2Param, Reserved)},
              offsetof(COW2Param, StartGeoPnt), "StartGeoPnt");
}

// COW2Param with Transport in place of NotUseHiway and StartPnt in place of StartGeoPnt.
Layout COW3Layout() {
  return With({FIELD(kInt32, COW3Param, Datum), FIELD(kInt32, COW3Param, CoordinateFormat),
               FIELD(kInt32, COW3Param, CalcKind), FIELD(kInt32, COW3Param, Transport),
               FIELD(kInt32, COW3Param, AreaKind), FIELD(kInt32, COW3Param, AreaRange),
               FIELD(kInt32, COW3Param, AreaDirection), FIELD(kInt32, COW3Param, HighwayOutput),
               FIELD(kInt32, COW3Param, TollOutput), FIELD(kReserved, COW3Param, Reserved)},
              offsetof(COW3Param, StartPnt), "StartPnt");
}

// COW3Param with PntsOutput, RnsOutput, TrdsOutput and RouteKind added.
Layout COW4Layout() {
  return With({FIELD(kInt32, COW4Param, Datum), FIELD(kInt32, COW4Param, CoordinateFormat),
               FIELD(kInt32, COW4Param, CalcKind), FIELD(kInt32, COW4Param, Transport),
               FIELD(kInt32, COW4Param, AreaKind), FIELD(kInt32, COW4Param, AreaRange),
               FIELD(kInt32, COW4Param, AreaDirection), FIELD(kInt32, COW4Param, HighwayOutput),
               FIELD(kInt32, COW4Param, TollOutput), FIELD(kInt32, COW4Param, PntsOutput),
               FIELD(kInt32, COW4Param, RnsOutput), FIELD(kInt32, COW4Param, TrdsOutput),
               FIELD(kInt32, COW4Param, RouteKind), FIELD(kReserved, COW4Param, Reserved)},
              offsetof(COW4Param, StartPnt), "StartPnt");
}

// One parameter record, its accessors taking the record as bytes.
struct ParamRecord {
  // NameOf turns this into the test name suffix, so it has to be unique and a valid identifier.
  const char* name;
  size_t size;
  // A function rather than a stored layout, so the table holds no containers and the layout is
  // built when a test asks for it.
  Layout (*layout)();
  // The accessors take void* so that records of different types fit in one table. The lambdas cast
  // back to the real type, so the pointer must be null or refer to suitably aligned storage of at
  // least size bytes.
  int (*get)(void*);
  int (*set)(void*);
  int get_code;
  const char* get_message;
  int set_code;
  const char* set_message;
};

// Size, layout and both casts must name the same record type; the compiler cannot check this
// through void*.
const ParamRecord kCR{"CRParam",
                      sizeof(CRParam),
                      CRLayout,
                      [](void* p) { return NVX_RVWS_GetCRParam(static_cast<CRParam*>(p)); },
                      [](void* p) { return NVX_RVWS_SetCRParam(static_cast<CRParam*>(p)); },
                      4361,
                      u8"CalcRoute Parameter取得に失敗しました",
                      4362,
                      u8"CalcRoute Parameter設定に失敗しました"};
const ParamRecord kCSL{"CSLParam",
                       sizeof(CSLParam),
                       CSLLayout,
                       [](void* p) { return NVX_RVWS_GetCSLParam(static_cast<CSLParam*>(p)); },
                       [](void* p) { return NVX_RVWS_SetCSLParam(static_cast<CSLParam*>(p)); },
                       4371,
                       u8"CalcStraightLine Parameter取得に失敗しました",
                       4372,
                       u8"CalcStraightLine Parameter設定に失敗しました"};
const ParamRecord kCA{"CAParam",
                      sizeof(CAParam),
                      CALayout,
                      [](void* p) { return NVX_RVWS_GetCAParam(static_cast<CAParam*>(p)); },
                      [](void* p) { return NVX_RVWS_SetCAParam(static_cast<CAParam*>(p)); },
                      4301,
                      u8"CalcArea Parameter取得に失敗しました",
                      4302,
                      u8"CalcArea Parameter設定に失敗しました"};
const ParamRecord kCA2{"CA2Param",
                       sizeof(CA2Param),
                       CA2Layout,
                       [](void* p) { return NVX_RVWS_GetCA2Param(static_cast<CA2Param*>(p)); },
                       [](void* p) { return NVX_RVWS_SetCA2Param(static_cast<CA2Param*>(p)); },
                       4321,
                       u8"CalcArea2 Parameter取得に失敗しました",
                       4322,
                       u8"CalcArea2 Parameter設定に失敗しました"};
const ParamRecord kCA3{"CA3Param",
                       sizeof(CA3Param),
                       CA3Layout,
                       [](void* p) { return NVX_RVWS_GetCA3Param(static_cast<CA3Param*>(p)); },
                       [](void* p) { return NVX_RVWS_SetCA3Param(static_cast<CA3Param*>(p)); },
                       4341,
                       u8"CalcArea3 Parameter取得に失敗しました",
                       4342,
                       u8"CalcArea3 Parameter設定に失敗しました"};
const ParamRecord kCOW{"COWParam",
                       sizeof(COWParam),
                       COWLayout,
                       [](void* p) { return NVX_RVWS_GetCOWParam(static_cast<COWParam*>(p)); },
                       [](void* p) { return NVX_RVWS_SetCOWParam(static_cast<COWParam*>(p)); },
                       4311,
                       u8"CalcOneWay Parameter取得に失敗しました",
                       4312,
                       u8"CalcOneWay Parameter設定に失敗しました"};
const ParamRecord kCOW2{"COW2Param",
                        sizeof(COW2Param),
                        COW2Layout,
                        [](void* p) { return NVX_RVWS_GetCOW2Param(static_cast<COW2Param*>(p)); },
                        [](void* p) { return NVX_RVWS_SetCOW2Param(static_cast<COW2Param*>(p)); },
                        4331,
                        u8"CalcOneWay2 Parameter取得に失敗しました",
                        4332,
                        u8"CalcOneWay2 Parameter設定に失敗しました"};
const ParamRecord kCOW3{"COW3Param",
                        sizeof(COW3Param),
                        COW3Layout,
                        [](void* p) { return NVX_RVWS_GetCOW3Param(static_cast<COW3Param*>(p)); },
                        [](void* p) { return NVX_RVWS_SetCOW3Param(static_cast<COW3Param*>(p)); },
                        4351,
                        u8"CalcOneWay3 Parameter取得に失敗しました",
                        4352,
                        u8"CalcOneWay3 Parameter設定に失敗しました"};
// Its two codes are also those of kCSL, so the message is what tells their failures apart.
const ParamRecord kCOW4{"COW4Param",
                        sizeof(COW4Param),
                        COW4Layout,
                        [](void* p) { return NVX_RVWS_GetCOW4Param(static_cast<COW4Param*>(p)); },
                        [](void* p) { return NVX_RVWS_SetCOW4Param(static_cast<COW4Param*>(p)); },
                        4371,
                        u8"CalcOneWay4 Parameter取得に失敗しました",
                        4372,
                        u8"CalcOneWay4 Parameter設定に失敗しました"};

// Feeds both the AllNine suite and EachRecordIsKeptApart. A new record is tested only once it is
// listed here, and one with a start point also belongs in the WithStartPoint list.
const ParamRecord* const kAllRecords[] = {&kCR,  &kCSL,  &kCA,   &kCA2, &kCA3,
                                          &kCOW, &kCOW2, &kCOW3, &kCOW4};

// A record's bytes, aligned for any of the records.
struct Buffer {
  // The size has to cover the largest record, since neither the accessors nor Image check it.
  // SearchString alone takes 256 bytes of the records that hold a StartGeoPnt.
  alignas(8) unsigned char bytes[1024];
  explicit Buffer(unsigned char fill) { std::memset(bytes, fill, sizeof bytes); }
  // Returns the first size bytes, zeros included, so whole records can be compared and cut up as
  // strings.
  std::string Image(size_t size) const {
    return std::string(reinterpret_cast<const char*>(bytes), size);
  }
};

// The test parameter is a pointer, which gtest would otherwise print as an address.
void PrintTo(const ParamRecord* r, std::ostream* os) { *os << r->name; }

std::string NameOf(const testing::TestParamInfo<const ParamRecord*>& info) {
  return info.param->name;
}

class ParamRecordTest : public testing::TestWithParam<const ParamRecord*> {
 protected:
  const ParamRecord& record() const { return *GetParam(); }
  // Builds a new layout on each call, so a test cannot alter the one seen by another.
  Layout layout() const { return record().layout(); }

  // Reads the stored record into a buffer full of 0xCD.
  std::string Stored() const {
    // A byte that get does not write keeps the value 0xCD and shows up as a difference.
    Buffer out(0xCD);
    EXPECT_EQ(record().get(out.bytes), 1);
    return out.Image(record().size);
  }
};

// Supports the other tests: they compare by field, so bytes missing from a layout would go
// unchecked there.
TEST_P(ParamRecordTest, LayoutCoversEveryByte) {
  EXPECT_EQ(LayoutProblems(layout(), record().size), "");
}

// Checks two things at once: the stored record starts as zero, and get writes the full size
// including reserved bytes, because 0xCD would remain in any gap. It needs a library in which
// nothing has been set yet.
TEST_P(ParamRecordTest, ZeroAfterLoadAndGetZeroesTheWholeRecord) {
  EXPECT_EQ(Stored(), std::string(record().size, '\0'));
}

TEST_P(ParamRecordTest, GetIntoNullFails) {
  EXPECT_EQ(record().get(nullptr), 0);
  EXPECT_EQ(ReadLastError(), Failure(record().get_code, record().get_message));
}

// A valid record is stored first. Against the zero record of a fresh load, a failed set that
// cleared the storage would go unnoticed.
TEST_P(ParamRecordTest, SetFromNullFailsAndKeepsTheStoredRecord) {
  Buffer in(0);
  std::string expected = FillDistinct(layout(), in.bytes, record().size, 7);
  ASSERT_EQ(record().set(in.bytes), 1);
  EXPECT_EQ(record().set(nullptr), 0);
  EXPECT_EQ(ReadLastError(), Failure(record().set_code, record().set_message));
  EXPECT_EQ(FieldDifferences(layout(), expected, Stored()), "");
}

// FillDistinct fills the buffer and returns the image that get must show. That image can differ
// from the input in the reserved fields, which are expected back as zero.
TEST_P(ParamRecordTest, SetThenGetReturnsEveryFieldWithZeroReserved) {
  Buffer in(0);
  std::string expected = FillDistinct(layout(), in.bytes, record().size, 3);
  // Taken after filling and before set, so that the comparison below shows whether set wrote to
  // the caller's record.
  std::string given = in.Image(record().size);
  ASSERT_EQ(record().set(in.bytes), 1);
  EXPECT_EQ(in.Image(record().size), given);  // terminated texts: nothing trimmed
  EXPECT_EQ(FieldDifferences(layout(), expected, Stored()), "");
}

// The seeds 1 and 2 give the two records different contents, so a field left over from the first
// set would be noticed.
TEST_P(ParamRecordTest, ASecondSetReplacesTheFirst) {
  Buffer first(0), second(0);
  FillDistinct(layout(), first.bytes, record().size, 1);
  std::string expected = FillDistinct(layout(), second.bytes, record().size, 2);
  ASSERT_EQ(record().set(first.bytes), 1);
  ASSERT_EQ(record().set(second.bytes), 1);
  EXPECT_EQ(FieldDifferences(layout(), expected, Stored()), "");
}

// NameOf makes the names end in the record, as in
// SetThenGetReturnsEveryFieldWithZeroReserved/CRParam.
INSTANTIATE_TEST_SUITE_P(AllNine, ParamRecordTest, testing::ValuesIn(kAllRecords), NameOf);

// The start points: the records that carry texts.
class StartPointTexts : public ParamRecordTest {
 protected:
  // Fills every text field of `in` with `text_of(field)` padded with `pad` to
  // the field's last byte, and returns the images the caller's record and
  // the stored record must show, given the text each keeps.
  template <typename TextOf, typename Kept>
  void FillTexts(Buffer* in, char pad, TextOf text_of, Kept kept, std::string* caller,
                 std::string* stored) {
    // Both images start from a base: the caller's from the buffer as it is now, the stored one
    // from zeros. The buffer must therefore already hold its integers and reserved bytes. Reserved
    // fields are never copied to the stored image and stay zero there.
    size_t size = record().size;
    *caller = in->Image(size);
    *stored = std::string(size, '\0');
    for (const Field& f : layout()) {
      if (f.kind == Field::kInt32) {
        // Integers are expected back unchanged.
        std::memcpy(&(*stored)[f.offset], in->bytes + f.offset, f.width);
      }
      if (f.kind != Field::kText) continue;
      std::string text = text_of(f);
      std::memset(in->bytes + f.offset, pad, f.width);
      // The length is not checked, so text_of must not return more than f.width bytes.
      std::memcpy(in->bytes + f.offset, text.data(), text.size());
      std::string keep = kept(f, text);
      std::string caller_field = in->Image(size).substr(f.offset, f.width);
      // Blank padding is expected to be replaced by zeros in the caller's record: a kept text of 7
      // bytes in a field of 32 is followed by 25 zeros. With another pad the caller's field must
      // stay exactly as filled.
      if (pad == ' ') caller_field = keep + std::string(f.width - keep.size(), '\0');
      caller->replace(f.offset, f.width, caller_field);
      // Overwrites only the kept bytes; the zeros already in the image serve as the terminator and
      // the rest of the field.
      stored->replace(f.offset, keep.size(), keep);
    }
  }
};

// Each text ends in its field's offset, so a field at offset 40 holds "139.740". Different texts
// reveal two fields that were swapped or copied from the wrong place.
TEST_P(StartPointTexts, BlankFilledTextsAreTrimmedInTheCallersRecordAndStored) {
  Buffer in(0);
  FillDistinct(layout(), in.bytes, record().size, 5);  // integers and reserved
  std::string caller, stored;
  FillTexts(
      &in, ' ', [](const Field& f) { return "139.7" + std::to_string(f.offset); },
      [](const Field&, const std::string& text) { return text; }, &caller, &stored);
  ASSERT_EQ(record().set(in.bytes), 1);
  EXPECT_EQ(FieldDifferences(layout(), caller, in.Image(record().size)), "");
  EXPECT_EQ(FieldDifferences(layout(), stored, Stored()), "");
}

// The stored copy gives up its last byte for the terminator, while the caller's record must stay
// untouched because it has no trailing blanks to trim.
TEST_P(StartPointTexts, TextsFillingTheirFieldsAreCutToWidthLessOne) {
  Buffer in(0);
  FillDistinct(layout(), in.bytes, record().size, 6);
  std::string caller, stored;
  FillTexts(
      &in, 'x',
      [](const Field& f) {
        // Repeats the offset until the field is full. At offset 12 and width 8 the text becomes
        // "12-12-1z", of which "12-12-1" is kept.
        std::string text;
        while (text.size() < f.width) text += std::to_string(f.offset) + "-";
        text.resize(f.width);
        // A last byte that occurs nowhere else in the text shows clearly if one byte too many was
        // stored.
        text.back() = 'z';  // no blank, no terminator
        return text;
      },
      [](const Field& f, const std::string& text) { return text.substr(0, f.width - 1); }, &caller,
      &stored);
  ASSERT_EQ(record().set(in.bytes), 1);
  EXPECT_EQ(FieldDifferences(layout(), caller, in.Image(record().size)), "");
  EXPECT_EQ(FieldDifferences(layout(), stored, Stored()), "");
}

// Leaves out kCR and kCSL, which have no text fields.
INSTANTIATE_TEST_SUITE_P(WithStartPoint, StartPointTexts,
                         testing::Values(&kCA, &kCA2, &kCA3, &kCOW, &kCOW2, &kCOW3, &kCOW4),
                         NameOf);

// All nine records are set before the first one is read. Two records sharing storage would then
// show the later contents, which a set followed directly by its own get could not reveal.
TEST(ParamRecords, EachRecordIsKeptApart) {
  std::vector<std::string> expected;
  int seed = 10;
  for (const ParamRecord* r : kAllRecords) {
    Buffer in(0);
    // Each record gets its own seed, 10 to 18, so contents differ even between records with
    // similar layouts.
    expected.push_back(FillDistinct(r->layout(), in.bytes, r->size, seed++));
    ASSERT_EQ(r->set(in.bytes), 1) << r->name;
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    // expected was filled in the order of kAllRecords, so the same index finds the matching
    // record.
    const ParamRecord* r = kAllRecords[i];
    Buffer out(0xCD);
    ASSERT_EQ(r->get(out.bytes), 1) << r->name;
    EXPECT_EQ(FieldDifferences(r->layout(), expected[i], out.Image(r->size)), "") << r->name;
  }
}

// Checks the trimming through the real struct members, independently of the layout tables used
// above.
TEST(ParamRecords, LonOfCA3IsTrimmedInPlace) {
  CA3Param in{};
  in.Datum = 1;
  kolvarin_test::FillText(in.StartPnt.Lon, "139.7");
  ASSERT_EQ(NVX_RVWS_SetCA3Param(&in), 1);
  // 5 bytes of text and 27 zeros make up the 32 bytes of Lon, so the whole field is checked and
  // not just the text up to the terminator.
  EXPECT_EQ(std::string(in.StartPnt.Lon, sizeof in.StartPnt.Lon), "139.7" + std::string(27, '\0'));
  CA3Param out;
  std::memset(&out, 0xCD, sizeof out);
  ASSERT_EQ(NVX_RVWS_GetCA3Param(&out), 1);
  EXPECT_EQ(std::string(out.StartPnt.Lon, sizeof out.StartPnt.Lon),
            "139.7" + std::string(27, '\0'));
  // Trimming the text must not disturb the integer stored with it.
  EXPECT_EQ(out.Datum, 1);
}

TEST(ParamRecords, SearchStringOfAStartGeoPntWithoutTerminatorKeeps255Bytes) {
  COWParam in{};
  std::string text = kolvarin_test::Sjis(u8"東京都千代田区") + std::string(256, 'a');
  // Cuts the text to exactly the width of SearchString, which leaves no room for a terminator.
  text.resize(256);
  std::memcpy(in.StartGeoPnt.SearchString, text.data(), 256);
  ASSERT_EQ(NVX_RVWS_SetCOWParam(&in), 1);
  COWParam out;
  std::memset(&out, 0xCD, sizeof out);
  ASSERT_EQ(NVX_RVWS_GetCOWParam(&out), 1);
  // The first 255 bytes are kept and the last becomes the terminator. The byte lost is one of the
  // trailing 'a' characters, so no multi-byte character is split here.
  EXPECT_EQ(std::string(out.StartGeoPnt.SearchString, 256), text.substr(0, 255) + '\0');
}

}  // namespace
