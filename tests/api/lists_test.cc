// The location list and the geocoded-destination list, which share their
// shape, and the result lists as a fresh load shows them.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using kolvarin_test::Bytes;
using kolvarin_test::Failure;
using kolvarin_test::ReadLastError;

// ---------------------------------------------------------------------------
// Loc and GeoLoc lists.  Both records have Node[32] and Time, which the tests
// use to tell entries apart.

struct LocList {
  using Record = Loc;
  // LocList and GeoLocList give the two sets of C functions the same static names, so one typed
  // test body can run against both. They hold no state of their own: the lists live in the library
  // and stay filled until something clears or replaces them.
  static int Count() { return NVX_RVWS_GetLocsCount(); }
  static int GetAll(Loc* out) { return NVX_RVWS_GetLocs(out); }
  static int SetAll(Loc* in, int n) { return NVX_RVWS_SetLocs(in, n); }
  static int Clear() { return NVX_RVWS_ClearLocs(); }
  static int Get(Loc* out, int index) { return NVX_RVWS_GetLoc(out, index); }
  static int Add(Loc* in) { return NVX_RVWS_AddLoc(in); }

  // Codes and messages are named after the call and the condition that cause them, and
  // ReadLastError is compared with both together. The messages are u8 literals assigned to const
  // char*, which compiles only before C++20, where such literals become char8_t.
  static constexpr int kGetAllNull = 1401;
  static constexpr const char* kGetAllNullMessage = u8"Locs取得に失敗しました";
  static constexpr int kSetAllNull = 1402;
  static constexpr const char* kSetAllNullMessage = u8"Locs設定に失敗しました";
  static constexpr int kGetNull = 1411;
  static constexpr const char* kGetNullMessage = u8"Loc取得に失敗しました";
  // Shared by Get and GetAll, which report an empty list with the same code.
  static constexpr int kEmpty = 1412;
  static constexpr const char* kEmptyMessage = u8"Locがありません";
  static constexpr int kBadIndex = 1413;
  static constexpr const char* kBadIndexMessage = u8"Indexに対応するLocがありません";
  static constexpr int kAddNull = 1421;
  static constexpr const char* kAddNullMessage = u8"Loc追加に失敗しました";
};

// The same shape as LocList over the GeoLoc functions. Its codes are those of LocList plus 3000,
// for example 1412 and 4412 for an empty list.
struct GeoLocList {
  using Record = GeoLoc;
  static int Count() { return NVX_RVWS_GetGeoLocsCount(); }
  static int GetAll(GeoLoc* out) { return NVX_RVWS_GetGeoLocs(out); }
  static int SetAll(GeoLoc* in, int n) { return NVX_RVWS_SetGeoLocs(in, n); }
  static int Clear() { return NVX_RVWS_ClearGeoLocs(); }
  static int Get(GeoLoc* out, int index) { return NVX_RVWS_GetGeoLoc(out, index); }
  static int Add(GeoLoc* in) { return NVX_RVWS_AddGeoLoc(in); }

  static constexpr int kGetAllNull = 4401;
  static constexpr const char* kGetAllNullMessage = u8"GeoLocs取得に失敗しました";
  static constexpr int kSetAllNull = 4402;
  static constexpr const char* kSetAllNullMessage = u8"GeoLocs設定に失敗しました";
  static constexpr int kGetNull = 4411;
  static constexpr const char* kGetNullMessage = u8"GeoLoc取得に失敗しました";
  static constexpr int kEmpty = 4412;
  static constexpr const char* kEmptyMessage = u8"GeoLocがありません";
  static constexpr int kBadIndex = 4413;
  static constexpr const char* kBadIndexMessage = u8"Indexに対応するGeoLocがありません";
  static constexpr int kAddNull = 4421;
  static constexpr const char* kAddNullMessage = u8"GeoLoc追加に失敗しました";
};

// Runs each typed test once per list kind. The helpers turn a small integer into a record and a
// record into a short id string, so expected and actual lists can be compared as vectors of
// strings with readable failures.
template <typename List>
class LocationList : public testing::Test {
 protected:
  using Record = typename List::Record;

  // Make(10) gives Node "node-10" and Time 10 with everything else zero. The longest possible
  // text, "node-" and eleven characters of an int, fits the 32 bytes of Node.
  static Record Make(int id) {
    Record r{};
    std::string node = "node-" + std::to_string(id);
    std::strcpy(r.Node, node.c_str());
    r.Time = id;
    return r;
  }
  // strnlen stops at the end of the field, so a Node without a terminator is not read past its 32
  // bytes. Make(10) becomes "node-10/10".
  static std::string Id(const Record& r) {
    return std::string(r.Node, strnlen(r.Node, sizeof r.Node)) + "/" + std::to_string(r.Time);
  }
  static std::string IdOf(int id) { return Id(Make(id)); }

  // The ids of the whole list, read entry by entry.
  static std::vector<std::string> Ids() {
    std::vector<std::string> ids;
    for (int i = 0; i < List::Count(); ++i) {
      Record r{};
      // A failed Get leaves r zeroed, so its id "/0" also spoils the comparison made by the
      // caller.
      EXPECT_EQ(List::Get(&r, i), 1);
      ids.push_back(Id(r));
    }
    return ids;
  }
  // Takes a vector so that callers can write the expected ids as a braced list.
  static std::vector<std::string> IdsOf(std::vector<int> ids) {
    std::vector<std::string> out;
    for (int id : ids) out.push_back(IdOf(id));
    return out;
  }
};

using ListKinds = testing::Types<LocList, GeoLocList>;
// Instantiates the tests below for both list kinds, with TypeParam naming the wrapper in use.
TYPED_TEST_SUITE(LocationList, ListKinds);

// Needs a library in its freshly loaded state: no Clear comes first, so entries left by another
// test would make it fail.
TYPED_TEST(LocationList, EmptyAfterLoad) {
  using L = TypeParam;
  typename L::Record r{};
  EXPECT_EQ(L::Count(), 0);
  EXPECT_EQ(L::Get(&r, 0), 0);
  EXPECT_EQ(ReadLastError(), Failure(L::kEmpty, L::kEmptyMessage));
  EXPECT_EQ(L::GetAll(&r), 0);
  EXPECT_EQ(ReadLastError(), Failure(L::kEmpty, L::kEmptyMessage));
}

// Three conditions hold at once here, namely an empty list, a negative index and a null pointer.
// Get must report the first of them.
TYPED_TEST(LocationList, EmptyListIsReportedBeforeIndexAndPointer) {
  using L = TypeParam;
  EXPECT_EQ(L::Get(nullptr, -1), 0);
  EXPECT_EQ(ReadLastError(), Failure(L::kEmpty, L::kEmptyMessage));
}

// Add returns the new number of entries, not the index of the new one: the first call gives 1 for
// the entry at index 0.
TYPED_TEST(LocationList, AddReturnsTheNewCountAndKeepsTheOrder) {
  using L = TypeParam;
  for (int i = 0; i < 3; ++i) {
    // Make has to be qualified with TestFixture because the fixture is a dependent base class in a
    // typed test, where unqualified names are not looked up.
    auto r = TestFixture::Make(10 + i);
    EXPECT_EQ(L::Add(&r), i + 1);
  }
  EXPECT_EQ(L::Count(), 3);
  EXPECT_EQ(TestFixture::Ids(), TestFixture::IdsOf({10, 11, 12}));
}

TYPED_TEST(LocationList, AddOfNullFailsAndLeavesTheList) {
  using L = TypeParam;
  auto r = TestFixture::Make(1);
  ASSERT_EQ(L::Add(&r), 1);
  // Add reports failure with -1, while Get, GetAll and SetAll return 0.
  EXPECT_EQ(L::Add(nullptr), -1);
  EXPECT_EQ(ReadLastError(), Failure(L::kAddNull, L::kAddNullMessage));
  EXPECT_EQ(L::Count(), 1);
}

// With two entries the valid indexes are 0 and 1. Index 2 with a null pointer must give kBadIndex,
// and kGetNull is reported only once the index is valid.
TYPED_TEST(LocationList, GetChecksTheIndexBeforeThePointer) {
  using L = TypeParam;
  for (int i = 0; i < 2; ++i) {
    auto r = TestFixture::Make(i);
    ASSERT_EQ(L::Add(&r), i + 1);
  }
  struct Case {
    int index;
    bool null_out;
    int code;
  } cases[] = {
      {-1, false, L::kBadIndex},      {2, false, L::kBadIndex}, {INT_MIN, false, L::kBadIndex},
      {INT_MAX, false, L::kBadIndex}, {2, true, L::kBadIndex},  {-1, true, L::kBadIndex},
      {0, true, L::kGetNull},         {1, true, L::kGetNull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << (c.null_out ? ", null out" : ""));
    typename L::Record r{};
    EXPECT_EQ(L::Get(c.null_out ? nullptr : &r, c.index), 0);
    EXPECT_EQ(ReadLastError(),
              Failure(c.code, c.code == L::kBadIndex ? L::kBadIndexMessage : L::kGetNullMessage));
  }
  // The failed calls must leave the list readable; index 1 is the last valid one.
  typename L::Record last{};
  EXPECT_EQ(L::Get(&last, 1), 1);
  EXPECT_EQ(TestFixture::Id(last), TestFixture::IdOf(1));
}

// The order is the reverse of Get: a null pointer is reported even when the list is empty, so the
// first call must give kGetAllNull and not kEmpty.
TYPED_TEST(LocationList, GetAllChecksThePointerFirst) {
  using L = TypeParam;
  EXPECT_EQ(L::GetAll(nullptr), 0);  // empty list, null out
  EXPECT_EQ(ReadLastError(), Failure(L::kGetAllNull, L::kGetAllNullMessage));
  auto r = TestFixture::Make(1);
  ASSERT_EQ(L::Add(&r), 1);
  EXPECT_EQ(L::GetAll(nullptr), 0);
  EXPECT_EQ(ReadLastError(), Failure(L::kGetAllNull, L::kGetAllNullMessage));
}

TYPED_TEST(LocationList, GetAllCopiesEveryEntryAndNothingMore) {
  using L = TypeParam;
  using Record = typename L::Record;
  for (int i = 0; i < 3; ++i) {
    auto r = TestFixture::Make(20 + i);
    ASSERT_EQ(L::Add(&r), i + 1);
  }
  // GetAll takes no size and writes as many records as the list holds. Two spare records filled
  // with 0xCD behind the three expected ones reveal a write past the end.
  std::vector<Record> out(5);
  std::memset(out.data(), 0xCD, out.size() * sizeof(Record));
  Record untouched;
  std::memset(&untouched, 0xCD, sizeof untouched);
  ASSERT_EQ(L::GetAll(out.data()), 1);
  for (int i = 0; i < 3; ++i) {
    Record expected = TestFixture::Make(20 + i);
    // Compares all bytes of the record and not just the id, so a field lost in the copy is noticed
    // too.
    EXPECT_EQ(Bytes(out[i]), Bytes(expected)) << "entry " << i;
  }
  EXPECT_EQ(Bytes(out[3]), Bytes(untouched));
  EXPECT_EQ(Bytes(out[4]), Bytes(untouched));
}

// Three entries are replaced by two. A count of 2 rules out both appending, which would give 5,
// and overwriting only the front, which would leave 3.
TYPED_TEST(LocationList, SetReplacesTheWholeList) {
  using L = TypeParam;
  for (int i = 0; i < 3; ++i) {
    auto r = TestFixture::Make(i);
    ASSERT_EQ(L::Add(&r), i + 1);
  }
  typename L::Record in[2] = {TestFixture::Make(7), TestFixture::Make(8)};
  EXPECT_EQ(L::SetAll(in, 2), 1);
  EXPECT_EQ(L::Count(), 2);
  EXPECT_EQ(TestFixture::Ids(), TestFixture::IdsOf({7, 8}));
}

TYPED_TEST(LocationList, SetWithoutEntriesEmptiesTheList) {
  using L = TypeParam;
  // Zero and negative counts are not errors: SetAll returns 1 and the list ends up empty. That
  // also lets Add return 1 again in the next round.
  for (int n : {0, -1, INT_MIN}) {
    SCOPED_TRACE(testing::Message() << "n " << n);
    auto r = TestFixture::Make(1);
    ASSERT_EQ(L::Add(&r), 1);
    EXPECT_EQ(L::SetAll(&r, n), 1);
    EXPECT_EQ(L::Count(), 0);
  }
}

TYPED_TEST(LocationList, SetFromNullFailsAndLeavesTheList) {
  using L = TypeParam;
  for (int i = 0; i < 2; ++i) {
    auto r = TestFixture::Make(i);
    ASSERT_EQ(L::Add(&r), i + 1);
  }
  // A count of 0 with a null pointer still fails, so the pointer is checked before the count is
  // looked at.
  for (int n : {2, 0}) {
    SCOPED_TRACE(testing::Message() << "n " << n);
    EXPECT_EQ(L::SetAll(nullptr, n), 0);
    EXPECT_EQ(ReadLastError(), Failure(L::kSetAllNull, L::kSetAllNullMessage));
    EXPECT_EQ(TestFixture::Ids(), TestFixture::IdsOf({0, 1}));
  }
}

// SetAll writes into the caller's array, which is why the records are passed as non-const. Both
// entries are checked, so trimming only the first would fail.
TYPED_TEST(LocationList, SetTrimsEveryCallersRecordAndStoresCopies) {
  using L = TypeParam;
  typename L::Record in[2] = {TestFixture::Make(0), TestFixture::Make(0)};
  kolvarin_test::FillText(in[0].Node, "first");
  kolvarin_test::FillText(in[1].Node, "second");
  // After this call the rest of each Node must be zero bytes up to its full width: 5 + 27 and 6 +
  // 26 both make 32.
  ASSERT_EQ(L::SetAll(in, 2), 1);
  EXPECT_EQ(std::string(in[0].Node, sizeof in[0].Node),
            std::string("first") + std::string(27, '\0'));
  EXPECT_EQ(std::string(in[1].Node, sizeof in[1].Node),
            std::string("second") + std::string(26, '\0'));
  std::strcpy(in[0].Node, "changed later");  // the list keeps its own copies
  // Both records came from Make(0), so the ids end in /0 and only Node tells them apart.
  EXPECT_EQ(TestFixture::Ids(), (std::vector<std::string>{"first/0", "second/0"}));
}

TYPED_TEST(LocationList, ClearEmptiesTheListAndReturnsOne) {
  using L = TypeParam;
  // Clearing an empty list counts as success and also returns 1.
  EXPECT_EQ(L::Clear(), 1);  // already empty
  for (int i = 0; i < 2; ++i) {
    auto r = TestFixture::Make(i);
    ASSERT_EQ(L::Add(&r), i + 1);
  }
  EXPECT_EQ(L::Clear(), 1);
  EXPECT_EQ(L::Count(), 0);
  typename L::Record r{};
  EXPECT_EQ(L::Get(&r, 0), 0);
  EXPECT_EQ(ReadLastError(), Failure(L::kEmpty, L::kEmptyMessage));
  EXPECT_EQ(L::Add(&r), 1);  // usable again
}

// Checks order and counts over many appends. Mismatches are counted or remembered and checked once
// after each loop, since an EXPECT inside could print a hundred thousand failures.
TEST(LocList, AHundredThousandAppendsReadBackInOrder) {
  constexpr int kCount = 100000;
  int wrong_counts = 0;
  Loc in{};
  for (int i = 0; i < kCount; ++i) {
    std::snprintf(in.Node, sizeof in.Node, "%d", i);
    in.Time = i;
    if (NVX_RVWS_AddLoc(&in) != i + 1) ++wrong_counts;
  }
  EXPECT_EQ(wrong_counts, 0);
  // Must be fatal: GetLocs copies the whole list into out, which has room for exactly kCount
  // records.
  ASSERT_EQ(NVX_RVWS_GetLocsCount(), kCount);
  std::vector<Loc> out(kCount);
  ASSERT_EQ(NVX_RVWS_GetLocs(out.data()), 1);
  // Stays -1 while all entries match; otherwise it holds the index of the first bad one, and the
  // loop stops there.
  int first_wrong = -1;
  for (int i = 0; i < kCount && first_wrong < 0; ++i) {
    if (out[i].Time != i || std::to_string(i) != out[i].Node) first_wrong = i;
  }
  EXPECT_EQ(first_wrong, -1);
  Loc last{};
  ASSERT_EQ(NVX_RVWS_GetLoc(&last, kCount - 1), 1);
  EXPECT_STREQ(last.Node, "99999");
}

// ---------------------------------------------------------------------------
// Result lists before any calculation: empty.

struct ResultListCase {
  // Also becomes part of the test name, so it may hold only letters, digits and underscores.
  const char* name;
  int (*count)();
  // The record types differ from list to list, so the cases take a flag for a null pointer instead
  // of the pointer itself. OutOrNull turns the flag into a pointer of the right type.
  int (*get_all)(bool null_out);
  int (*get_one)(bool null_out, int index);
  // Reported by get_all for a null pointer, ahead of the empty list. The empty code below is
  // shared by get_all and get_one.
  int whole_null_code;
  const char* whole_null_message;
  int empty_code;
  const char* empty_message;
};

// The static record gives the lambdas an address that outlives the call. One record is enough room
// only because the lists read here are empty.
template <typename Record>
Record* OutOrNull(bool null_out) {
  static Record record;
  return null_out ? nullptr : &record;
}

void PrintTo(const ResultListCase& c, std::ostream* os) { *os << c.name; }

class EmptyResultList : public testing::TestWithParam<ResultListCase> {};

TEST_P(EmptyResultList, CountIsZero) { EXPECT_EQ(GetParam().count(), 0); }

// The list is empty as well, so this pins that get_all looks at the pointer first.
TEST_P(EmptyResultList, ReadingAllIntoNullReportsThePointer) {
  const ResultListCase& c = GetParam();
  EXPECT_EQ(c.get_all(true), 0);
  EXPECT_EQ(ReadLastError(), Failure(c.whole_null_code, c.whole_null_message));
}

TEST_P(EmptyResultList, ReadingAllReportsTheEmptyList) {
  const ResultListCase& c = GetParam();
  EXPECT_EQ(c.get_all(false), 0);
  EXPECT_EQ(ReadLastError(), Failure(c.empty_code, c.empty_message));
}

// get_one works the other way round from get_all: on an empty list neither a null pointer nor a
// bad index changes the reported error.
TEST_P(EmptyResultList, ReadingOneReportsTheEmptyListWhateverTheArguments) {
  const ResultListCase& c = GetParam();
  struct {
    bool null_out;
    int index;
  } calls[] = {{false, 0}, {true, 0}, {false, -1}, {true, -1}, {false, 5}};
  for (const auto& call : calls) {
    SCOPED_TRACE(testing::Message()
                 << "index " << call.index << (call.null_out ? ", null out" : ""));
    EXPECT_EQ(c.get_one(call.null_out, call.index), 0);
    EXPECT_EQ(ReadLastError(), Failure(c.empty_code, c.empty_message));
  }
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointers of
// ResultListCase. Null and empty codes keep the same distance in each list: 1501 and 1512, 1601
// and 1612, 1701 and 1712.
INSTANTIATE_TEST_SUITE_P(
    AfterLoad, EmptyResultList,
    testing::Values(
        ResultListCase{"Pnts", [] { return NVX_RVWS_GetPntsCount(); },
                       [](bool n) { return NVX_RVWS_GetPnts(OutOrNull<Pnt>(n)); },
                       [](bool n, int i) { return NVX_RVWS_GetPnt(OutOrNull<Pnt>(n), i); }, 1501,
                       u8"Pnts取得に失敗しました", 1512, u8"Pntがありません"},
        ResultListCase{"Rns", [] { return NVX_RVWS_GetRnsCount(); },
                       [](bool n) { return NVX_RVWS_GetRns(OutOrNull<Rn>(n)); },
                       [](bool n, int i) { return NVX_RVWS_GetRn(OutOrNull<Rn>(n), i); }, 1601,
                       u8"Rns取得に失敗しました", 1612, u8"Rnがありません"},
        ResultListCase{"Trds", [] { return NVX_RVWS_GetTrdsCount(); },
                       [](bool n) { return NVX_RVWS_GetTrds(OutOrNull<Trd>(n)); },
                       [](bool n, int i) { return NVX_RVWS_GetTrd(OutOrNull<Trd>(n), i); }, 1701,
                       u8"Trds取得に失敗しました", 1712, u8"Trdがありません"}),
    [](const testing::TestParamInfo<ResultListCase>& info) { return info.param.name; });

// No network info is present here either, yet the null pointer is what gets reported.
TEST(NWInfoAfterLoad, NullOutIsReportedFirst) {
  EXPECT_EQ(NVX_RVWS_GetNWInfo(nullptr), 0);
  EXPECT_EQ(ReadLastError(), Failure(1801, u8"NWInfo取得に失敗しました"));
}

// The message is the same as for a null pointer, so the code 1811 instead of 1801 is all that
// separates the two failures.
TEST(NWInfoAfterLoad, IsAbsent) {
  NWInfo out{};
  EXPECT_EQ(NVX_RVWS_GetNWInfo(&out), 0);
  EXPECT_EQ(ReadLastError(), Failure(1811, u8"NWInfo取得に失敗しました"));
}

}  // namespace
