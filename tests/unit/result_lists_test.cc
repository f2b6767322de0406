// The result lists (shape points, route nodes, toll-road sections), NWInfo
// and GeoInfo when a calculation has filled them, and how ClearResults
// empties them.  No public function fills them yet, so the tests fill the
// session directly.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "distance/lists.h"
#include "frame/error.h"
#include "frame/session.h"
#include "geocode/geo_records.h"
#include "support/test_support.h"

namespace {

using kolvarin::Session;
using kolvarin_test::Bytes;
using kolvarin_test::Sjis;

// Returning a std::string makes EXPECT_EQ compare the characters of the message, not pointers.
std::string LastMessage() { return kolvarin::LastErrorMessage(); }

// Copies text into a fixed field (NUL-terminated).
template <size_t W>
void Put(char (&field)[W], const std::string& text) {
  // Strictly less than W, which leaves at least one byte for the terminator. A text that is too
  // long fails the test and returns from Put only, before anything is written.
  ASSERT_LT(text.size(), W);
  // Clears the whole field and not just one byte after the text, because the tests compare entire
  // records byte by byte, the bytes behind the terminator included.
  std::memset(field, 0, W);
  std::memcpy(field, text.data(), text.size());
}

// Each list: where the session keeps it, its readers, its failures and a
// record that tells its entries apart.  Make(id, true) puts stray bytes in the
// reserved areas, which the readers must not pass on; Make(id, false) is
// what they read.
struct PntList {
  using Record = Pnt;
  // Returns a reference to the session's own list, so a test's changes are what the readers under
  // test see.
  static kolvarin::PointList& Stored() { return Session().pnts; }
  static int Count() { return kolvarin::distance::GetPntsCount(); }
  static int GetOne(Pnt* out, int index) { return kolvarin::distance::GetPnt(out, index); }
  static int GetAll(Pnt* out) { return kolvarin::distance::GetPnts(out); }
  // Ignores the flag, since only the two coordinate texts are filled in. The parameter is there
  // because the fixture calls Make(id, bool) on every list type alike.
  static Pnt Make(int id, bool /*dirty_reserved*/) {
    Pnt p{};
    Put(p.Lon, "139." + std::to_string(id));
    Put(p.Lat, "35." + std::to_string(id));
    return p;
  }
  // kWholeNull is expected when GetAll gets a null pointer, kEntryNull when GetOne gets one with a
  // valid index, and kBadIndex for an index outside the list.
  static constexpr int kWholeNull = 1501, kEntryNull = 1511, kEmpty = 1512, kBadIndex = 1513;
  // The messages are written in UTF-8 here; ExpectFailure converts them with Sjis before it
  // compares.
  static constexpr const char* kWholeNullMessage = u8"Pnts取得に失敗しました";
  static constexpr const char* kEntryNullMessage = u8"Pnt取得に失敗しました";
  static constexpr const char* kEmptyMessage = u8"Pntがありません";
  static constexpr const char* kBadIndexMessage = u8"Indexに対応するPntがありません";
};

struct RnList {
  using Record = Rn;
  static std::vector<Rn>& Stored() { return Session().rns; }
  static int Count() { return kolvarin::distance::GetRnsCount(); }
  static int GetOne(Rn* out, int index) { return kolvarin::distance::GetRn(out, index); }
  static int GetAll(Rn* out) { return kolvarin::distance::GetRns(out); }
  // The numbers are chosen so that a mixed-up field shows. For id 1 the flags are 1 and 0, Time is
  // 60, DSec 605, Dist 1007, ICType -1 and the tolls 2 to 6, no two of them equal.
  static Rn Make(int id, bool dirty_reserved) {
    Rn r{};
    r.LocFlag = id % 2;
    r.LinkFlag = 1 - id % 2;
    Put(r.NLCode, "NL" + std::to_string(id));
    Put(r.Name, Sjis(u8"交差点") + std::to_string(id));
    r.Time = 60 * id;
    r.DSec = 600 * id + 5;
    r.Dist = 1000 * id + 7;
    r.ICType = -id;
    r.Toll_SS = id + 1;
    r.Toll_S = id + 2;
    r.Toll_M = id + 3;
    r.Toll_L = id + 4;
    r.Toll_LL = id + 5;
    Put(r.Lon, "139." + std::to_string(id));
    Put(r.Lat, "35." + std::to_string(id));
    // Done last and limited to the two reserved areas, so a dirty record and a clean one with the
    // same id differ nowhere else.
    if (dirty_reserved) {
      std::memset(r.Reserved1, 0xEE, sizeof r.Reserved1);
      std::memset(r.Reserved2, 0xEE, sizeof r.Reserved2);
    }
    return r;
  }
  static constexpr int kWholeNull = 1601, kEntryNull = 1611, kEmpty = 1612, kBadIndex = 1613;
  static constexpr const char* kWholeNullMessage = u8"Rns取得に失敗しました";
  static constexpr const char* kEntryNullMessage = u8"Rn取得に失敗しました";
  static constexpr const char* kEmptyMessage = u8"Rnがありません";
  static constexpr const char* kBadIndexMessage = u8"Indexに対応するRnがありません";
};

struct TrdList {
  using Record = Trd;
  static std::vector<Trd>& Stored() { return Session().trds; }
  static int Count() { return kolvarin::distance::GetTrdsCount(); }
  static int GetOne(Trd* out, int index) { return kolvarin::distance::GetTrd(out, index); }
  static int GetAll(Trd* out) { return kolvarin::distance::GetTrds(out); }
  // The tolls carry the id in their hundreds, 101 to 105 for id 1 and 201 to 205 for id 2, so a
  // value taken from the wrong entry or the wrong field is recognisable.
  static Trd Make(int id, bool dirty_reserved) {
    Trd t{};
    Put(t.InRdName, Sjis(u8"東名高速道路") + std::to_string(id));
    Put(t.InICName, Sjis(u8"東京") + std::to_string(id));
    Put(t.OutRdName, Sjis(u8"新東名高速道路") + std::to_string(id));
    Put(t.OutICName, Sjis(u8"浜松") + std::to_string(id));
    t.Toll_SS = 100 * id + 1;
    t.Toll_S = 100 * id + 2;
    t.Toll_M = 100 * id + 3;
    t.Toll_L = 100 * id + 4;
    t.Toll_LL = 100 * id + 5;
    t.Dist = 5000 * id;
    if (dirty_reserved) std::memset(t.Reserved, 0xEE, sizeof t.Reserved);
    return t;
  }
  static constexpr int kWholeNull = 1701, kEntryNull = 1711, kEmpty = 1712, kBadIndex = 1713;
  static constexpr const char* kWholeNullMessage = u8"Trds取得に失敗しました";
  static constexpr const char* kEntryNullMessage = u8"Trd取得に失敗しました";
  static constexpr const char* kEmptyMessage = u8"Trdがありません";
  static constexpr const char* kBadIndexMessage = u8"Indexに対応するTrdがありません";
};

// A list holding three entries, with ids 0, 1 and 2.
template <typename List>
class FilledResultList : public testing::Test {
 protected:
  using Record = typename List::Record;
  static constexpr int kCount = 3;

  void SetUp() override {
    // The session is process-wide: start from an empty list whatever an
    // earlier test in this process left in it.
    List::Stored().clear();
    // The id equals the index, so entry i can be compared with Expected(i). The stored records are
    // the dirty ones.
    for (int i = 0; i < kCount; ++i) List::Stored().push_back(List::Make(i, true));
  }
  // Removes the entries again, so that they do not remain in the process-wide session for tests
  // that run later.
  void TearDown() override { List::Stored().clear(); }
  // The clean twin of what SetUp stored. Since the stored record has stray bytes in its reserved
  // areas, where it has any, a reader that merely copied it would not match.
  static std::string Expected(int id) { return Bytes(List::Make(id, false)); }
  // Reads the last error, so it has to follow the failing call directly, before another library
  // call can replace the code or the message.
  static void ExpectFailure(int code, const char* message) {
    EXPECT_EQ(kolvarin::LastErrorCode(), code);
    EXPECT_EQ(LastMessage(), Sjis(message));
  }
};

using ResultLists = testing::Types<PntList, RnList, TrdList>;
// Every TYPED_TEST below runs once for each type in ResultLists, with TypeParam naming the list
// and TestFixture the fixture built for it.
TYPED_TEST_SUITE(FilledResultList, ResultLists);

TYPED_TEST(FilledResultList, CountIsTheNumberHeld) {
  EXPECT_EQ(TypeParam::Count(), TestFixture::kCount);
}

TYPED_TEST(FilledResultList, GetReadsEachEntryWithZeroReserved) {
  for (int i = 0; i < TestFixture::kCount; ++i) {
    typename TypeParam::Record out;
    // Prefilled with a byte other than zero, so that a part the reader fails to write shows up in
    // the comparison, reserved areas included.
    std::memset(&out, 0xCD, sizeof out);
    ASSERT_EQ(TypeParam::GetOne(&out, i), 1);
    EXPECT_EQ(Bytes(out), TestFixture::Expected(i)) << "entry " << i;
  }
}

TYPED_TEST(FilledResultList, GetRejectsABadIndexBeforeANullOut) {
  using L = TypeParam;
  struct Case {
    int index;
    // The last two cases combine both mistakes and expect the index failure, which fixes the order
    // of the checks: index first, pointer second. Index 3 is the first one past the three entries.
    bool null_out;
  } cases[] = {{-1, false}, {3, false}, {INT_MIN, false}, {INT_MAX, false}, {-1, true}, {3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << (c.null_out ? ", null out" : ""));
    typename L::Record out{};
    EXPECT_EQ(L::GetOne(c.null_out ? nullptr : &out, c.index), 0);
    TestFixture::ExpectFailure(L::kBadIndex, L::kBadIndexMessage);
  }
}

TYPED_TEST(FilledResultList, GetWithAValidIndexAndNullOutFails) {
  using L = TypeParam;
  // The first and the last valid index, so that the index check passes and the null pointer is
  // what fails.
  for (int index : {0, 2}) {
    SCOPED_TRACE(testing::Message() << "index " << index);
    EXPECT_EQ(L::GetOne(nullptr, index), 0);
    TestFixture::ExpectFailure(L::kEntryNull, L::kEntryNullMessage);
  }
}

TYPED_TEST(FilledResultList, GetAllCopiesEveryEntryAndNothingMore) {
  using Record = typename TypeParam::Record;
  // One slot more than there are entries. It is filled with the same pattern as untouched, and
  // finding it unchanged shows that GetAll stops after the last entry.
  std::vector<Record> out(TestFixture::kCount + 1);
  std::memset(out.data(), 0xCD, out.size() * sizeof(Record));
  Record untouched;
  std::memset(&untouched, 0xCD, sizeof untouched);
  // Success is reported as 1, not as the number of entries copied; the caller learns that from
  // Count.
  ASSERT_EQ(TypeParam::GetAll(out.data()), 1);
  for (int i = 0; i < TestFixture::kCount; ++i) {
    EXPECT_EQ(Bytes(out[i]), TestFixture::Expected(i)) << "entry " << i;
  }
  EXPECT_EQ(Bytes(out.back()), Bytes(untouched));
}

TYPED_TEST(FilledResultList, GetAllIntoNullFails) {
  using L = TypeParam;
  EXPECT_EQ(L::GetAll(nullptr), 0);
  TestFixture::ExpectFailure(L::kWholeNull, L::kWholeNullMessage);
}

// ---------------------------------------------------------------------------
// NWInfo and GeoInfo: present when Folder is not empty.

NWInfo MakeNWInfo(bool dirty_reserved) {
  // Folder gets a text, which is what makes the record count as present; the tests for an absent
  // record only have to clear its first byte.
  NWInfo n{};
  Put(n.Folder, "/srv/networks/kanto");
  Put(n.Note, Sjis(u8"関東道路網"));
  n.IsDetailExist = 1;
  n.IsTollExist = 1;
  Put(n.NWID, "NW-2026-01");
  Put(n.NWID_WithoutSpeed, "NW-2026-01-NS");
  if (dirty_reserved) {
    std::memset(n.Reserved1, 0xEE, sizeof n.Reserved1);
    std::memset(n.Reserved2, 0xEE, sizeof n.Reserved2);
  }
  return n;
}

GeoInfo MakeGeoInfo(bool dirty_reserved) {
  GeoInfo g{};
  Put(g.Folder, "/srv/geo/japan");
  Put(g.Note, Sjis(u8"全国住所"));
  Put(g.GeoID, "GEO-7");
  if (dirty_reserved) std::memset(g.Reserved, 0xEE, sizeof g.Reserved);
  return g;
}

TEST(NWInfoPresent, IsReadWithZeroReserved) {
  // Stored with stray reserved bytes and compared with the clean record, in the same way as the
  // list entries.
  Session().nwinfo = MakeNWInfo(true);
  NWInfo out;
  std::memset(&out, 0xCD, sizeof out);
  ASSERT_EQ(kolvarin::distance::GetNWInfo(&out), 1);
  EXPECT_EQ(Bytes(out), Bytes(MakeNWInfo(false)));
}

TEST(NWInfoPresent, NullOutFailsWhateverIsStored) {
  // A present record is stored, so the missing output pointer is the only reason left for the
  // failure.
  Session().nwinfo = MakeNWInfo(false);
  EXPECT_EQ(kolvarin::distance::GetNWInfo(nullptr), 0);
  EXPECT_EQ(kolvarin::LastErrorCode(), 1801);
  EXPECT_EQ(LastMessage(), Sjis(u8"NWInfo取得に失敗しました"));
}

TEST(NWInfoPresent, AnEmptyFolderMeansAbsentWhateverElseIsHeld) {
  Session().nwinfo = MakeNWInfo(false);
  // One byte is enough: the rest of Folder, the note, the flags and the ids stay filled in, and
  // the record still reads as absent.
  Session().nwinfo.Folder[0] = '\0';
  NWInfo out{};
  EXPECT_EQ(kolvarin::distance::GetNWInfo(&out), 0);
  // The message is the same as for a null output, so only the code, 1811 instead of 1801, tells
  // the two failures apart.
  EXPECT_EQ(kolvarin::LastErrorCode(), 1811);
  EXPECT_EQ(LastMessage(), Sjis(u8"NWInfo取得に失敗しました"));
}

TEST(GeoInfoPresent, IsReadWithZeroReserved) {
  // GeoInfo is read through the geocode functions but follows the same rules as NWInfo, with
  // failure codes of its own.
  Session().geo_info = MakeGeoInfo(true);
  GeoInfo out;
  std::memset(&out, 0xCD, sizeof out);
  ASSERT_EQ(kolvarin::geocode::GetGeoInfo(&out), 1);
  EXPECT_EQ(Bytes(out), Bytes(MakeGeoInfo(false)));
}

TEST(GeoInfoPresent, NullOutFailsWhateverIsStored) {
  Session().geo_info = MakeGeoInfo(false);
  EXPECT_EQ(kolvarin::geocode::GetGeoInfo(nullptr), 0);
  EXPECT_EQ(kolvarin::LastErrorCode(), 2901);
  EXPECT_EQ(LastMessage(), Sjis(u8"GeoInfo取得に失敗しました"));
}

// ---------------------------------------------------------------------------
// ClearResults

class ClearResults : public testing::Test {
 protected:
  // Fills each list with at least two entries, so an empty one afterwards is the work of
  // ClearResults. The callers' lists get the sizes 5, 6 and 7, which keeps them distinguishable
  // when they are checked later.
  void SetUp() override {
    kolvarin::SessionState& s = Session();
    s.pnts.assign(2, PntList::Make(1, false));
    s.rns.assign(3, RnList::Make(1, false));
    s.trds.assign(4, TrdList::Make(1, false));
    // A list of lists: two inner lists with two sections each.
    s.trd_lists.assign(2, std::vector<Trd>(2, TrdList::Make(2, false)));
    s.request_locs.assign(2, Loc{});
    s.request_geo_locs.assign(2, GeoLoc{});
    s.nwinfo = MakeNWInfo(false);
    s.geo_info = MakeGeoInfo(false);
    // The caller's own lists are no results.
    s.locs.assign(5, Loc{});
    s.geo_locs.assign(6, GeoLoc{});
    s.geo_items.assign(7, GeoItem{});
  }
};

TEST_F(ClearResults, EmptiesEveryResultList) {
  kolvarin::distance::ClearResults();
  kolvarin::SessionState& s = Session();
  EXPECT_TRUE(s.pnts.empty());
  EXPECT_TRUE(s.rns.empty());
  EXPECT_TRUE(s.trds.empty());
  EXPECT_TRUE(s.trd_lists.empty());
  EXPECT_TRUE(s.request_locs.empty());
  EXPECT_TRUE(s.request_geo_locs.empty());
  EXPECT_EQ(kolvarin::distance::GetPntsCount(), 0);
  Rn out{};
  // Index 0 is also out of range in an empty list, yet the code is 1612 and not 1613: emptiness is
  // checked before the index.
  EXPECT_EQ(kolvarin::distance::GetRn(&out, 0), 0);
  EXPECT_EQ(kolvarin::LastErrorCode(), 1612);
}

TEST_F(ClearResults, MarksNWInfoAndGeoInfoAbsentByTheirFirstByteOnly) {
  kolvarin::distance::ClearResults();
  // The expected records are full ones with only the first byte of Folder set to zero.
  // ClearResults must therefore leave all the other bytes in place; wiping the whole record would
  // fail the comparison.
  NWInfo nwinfo = MakeNWInfo(false);
  nwinfo.Folder[0] = '\0';
  GeoInfo geo_info = MakeGeoInfo(false);
  geo_info.Folder[0] = '\0';
  EXPECT_EQ(Bytes(Session().nwinfo), Bytes(nwinfo));
  EXPECT_EQ(Bytes(Session().geo_info), Bytes(geo_info));

  NWInfo out_nw{};
  // The readers need no more than that byte: both report the records as absent, with 1811 and
  // 2911, although the remaining fields still hold data.
  EXPECT_EQ(kolvarin::distance::GetNWInfo(&out_nw), 0);
  EXPECT_EQ(kolvarin::LastErrorCode(), 1811);
  GeoInfo out_geo{};
  EXPECT_EQ(kolvarin::geocode::GetGeoInfo(&out_geo), 0);
  EXPECT_EQ(kolvarin::LastErrorCode(), 2911);
}

TEST_F(ClearResults, LeavesTheCallersLists) {
  kolvarin::distance::ClearResults();
  // The sizes match those given in SetUp, which shows that none of the three lists was emptied or
  // shortened.
  EXPECT_EQ(Session().locs.size(), 5u);
  EXPECT_EQ(Session().geo_locs.size(), 6u);
  EXPECT_EQ(Session().geo_items.size(), 7u);
}

}  // namespace
