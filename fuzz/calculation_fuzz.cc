// Fuzz target of the calculations (routes, straight lines, areas, one-way
// distances): the fuzzer's bytes are the answer to each of the ten, read by
// the library's own readers behind the public functions
// (fuzz/served_answer.h).  Each input starts from the same identity and
// parameter records, each calculation from the same three locations and two
// geocoded destinations.
//
// Besides memory errors (the sanitizers), it stops when
//  - a calculation returns other than 0 with other than its own code
//    stored, or 0 with a code that is neither its own nor the one before;
//  - the list it writes back into grows, is emptied, or another list
//    changes;
//  - it stores results it does not read (points, route nodes, toll
//    sections, per-destination toll sections);
//  - a list's count disagrees with its Get functions, an array of exactly
//    count records is overrun, or a record copied out breaks the text rule
//    (at most W-2 bytes, code page 932, never half a double-byte
//    character) or has non-zero reserved bytes;
//  - the identity changes, or a parameter record other than by the
//    PolygonDetail the second and third area calculations take from the
//    answer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/api_support.h"
#include "fuzz/served_answer.h"
#include "kolvarin.h"

namespace {

using namespace kolvarin::fuzz;

enum class List { kNone, kLocs, kGeoLocs };

struct Calculation {
  const char* name;
  int (*run)();
  int failed;  // its own code
  List list;   // the list it sends and writes back into
  bool points;
  bool route_nodes_and_tolls;
  bool toll_lists;  // per destination
};

const Calculation kCalculations[] = {
    {"CalcRoute", NVX_RVWS_CalcRoute, NVX_ERR_CALC_ROUTE, List::kLocs, true, true, false},
    {"CalcOptRoute", NVX_RVWS_CalcOptRoute, NVX_ERR_CALC_OPT_ROUTE, List::kLocs, true, true, false},
    {"CalcStraightLine", NVX_RVWS_CalcStraightLine, NVX_ERR_CALC_STRAIGHT_LINE, List::kLocs, true,
     false, false},
    {"CalcArea", NVX_RVWS_CalcArea, NVX_ERR_CALC_AREA, List::kNone, true, false, false},
    {"CalcArea2", NVX_RVWS_CalcArea2, NVX_ERR_CALC_AREA2, List::kNone, true, false, false},
    {"CalcArea3", NVX_RVWS_CalcArea3, NVX_ERR_CALC_AREA3, List::kNone, true, false, false},
    {"CalcOneWay", NVX_RVWS_CalcOneWay, NVX_ERR_CALC_ONE_WAY, List::kGeoLocs, false, false, false},
    {"CalcOneWay2", NVX_RVWS_CalcOneWay2, NVX_ERR_CALC_ONE_WAY2, List::kGeoLocs, false, false,
     false},
    {"CalcOneWay3", NVX_RVWS_CalcOneWay3, NVX_ERR_CALC_ONE_WAY3, List::kLocs, false, false, false},
    {"CalcOneWay4", NVX_RVWS_CalcOneWay4, NVX_ERR_CALC_ONE_WAY4, List::kLocs, false, false, true},
};

constexpr int kLocCount = 3;
constexpr int kGeoLocCount = 2;

template <typename T>
void FillStart(T* start) {
  Put(start->Lon, "139.5");
  Put(start->Lat, "35.5");
  Put(start->Node, "S1");
}

// Every parameter record with distinct values, as the session holds them.
struct Params {
  CRParam cr;
  CSLParam csl;
  CAParam ca;
  CA2Param ca2;
  CA3Param ca3;
  COWParam cow;
  COW2Param cow2;
  COW3Param cow3;
  COW4Param cow4;
};

void SetParams() {
  Params p{};
  p.cr.Datum = 1;
  p.cr.RouteKind = 2;
  p.csl.CoordinateFormat = 3;
  p.ca.AreaKind = 4;
  FillStart(&p.ca.StartGeoPnt);
  p.ca2.PolygonDetail = 5;
  FillStart(&p.ca2.StartGeoPnt);
  p.ca3.PolygonDetail = 6;
  FillStart(&p.ca3.StartPnt);
  p.cow.AreaRange = 7;
  FillStart(&p.cow.StartGeoPnt);
  p.cow2.TollOutput = 8;
  FillStart(&p.cow2.StartGeoPnt);
  p.cow3.Transport = 9;
  FillStart(&p.cow3.StartPnt);
  p.cow4.TrdsOutput = 10;
  FillStart(&p.cow4.StartPnt);
  FUZZ_CHECK(NVX_RVWS_SetCRParam(&p.cr) == 1 && NVX_RVWS_SetCSLParam(&p.csl) == 1 &&
             NVX_RVWS_SetCAParam(&p.ca) == 1 && NVX_RVWS_SetCA2Param(&p.ca2) == 1 &&
             NVX_RVWS_SetCA3Param(&p.ca3) == 1 && NVX_RVWS_SetCOWParam(&p.cow) == 1 &&
             NVX_RVWS_SetCOW2Param(&p.cow2) == 1 && NVX_RVWS_SetCOW3Param(&p.cow3) == 1 &&
             NVX_RVWS_SetCOW4Param(&p.cow4) == 1);
}

bool Same(const Params& a, const Params& b) {
  return SameBytes(a.cr, b.cr) && SameBytes(a.csl, b.csl) && SameBytes(a.ca, b.ca) &&
         SameBytes(a.ca2, b.ca2) && SameBytes(a.ca3, b.ca3) && SameBytes(a.cow, b.cow) &&
         SameBytes(a.cow2, b.cow2) && SameBytes(a.cow3, b.cow3) && SameBytes(a.cow4, b.cow4);
}

Params GetParams() {
  return Params{GetChecked(NVX_RVWS_GetCRParam, "CRParam"),
                GetChecked(NVX_RVWS_GetCSLParam, "CSLParam"),
                GetChecked(NVX_RVWS_GetCAParam, "CAParam"),
                GetChecked(NVX_RVWS_GetCA2Param, "CA2Param"),
                GetChecked(NVX_RVWS_GetCA3Param, "CA3Param"),
                GetChecked(NVX_RVWS_GetCOWParam, "COWParam"),
                GetChecked(NVX_RVWS_GetCOW2Param, "COW2Param"),
                GetChecked(NVX_RVWS_GetCOW3Param, "COW3Param"),
                GetChecked(NVX_RVWS_GetCOW4Param, "COW4Param")};
}

void ResetLists() {
  Loc locs[kLocCount] = {SampleLoc(1), SampleLoc(2), SampleLoc(3)};
  FUZZ_CHECK(NVX_RVWS_SetLocs(locs, kLocCount) == 1);
  GeoLoc geo_locs[kGeoLocCount] = {SampleGeoLoc(1), SampleGeoLoc(2)};
  FUZZ_CHECK(NVX_RVWS_SetGeoLocs(geo_locs, kGeoLocCount) == 1);
}

// The toll sections of every destination of the last CalcOneWay4, as
// NVX_RVWS_GetCOW4Trd shows them; returns how many there are in all.
// The answer cannot carry more destinations than it has bytes for one
// element each.
std::size_t CheckTollLists(std::size_t answer_size, const char* context) {
  std::size_t total = 0;
  Guarded<Trd> out(1, 0x5A);
  int destinations = static_cast<int>(answer_size / 8 + 1);
  for (int d = 0; d < destinations; ++d) {
    int s = 0;
    for (; NVX_RVWS_GetCOW4Trd(out.data(), d, s) == 1; ++s) {
      CheckCopiedOut(out[0]);
      FUZZ_CHECK_IN(NVX_RVWS_GetCOW4Trd(nullptr, d, s) == 1, context);
    }
    total += static_cast<std::size_t>(s);
    std::vector<unsigned char> before = out.Snapshot();
    FUZZ_CHECK_IN(NVX_RVWS_GetCOW4Trd(out.data(), d, -1) == 0, context);
    FUZZ_CHECK_IN(out.Unchanged(before, 0), context);
  }
  FUZZ_CHECK_IN(NVX_RVWS_GetCOW4Trd(out.data(), -1, 0) == 0, context);
  FUZZ_CHECK_IN(NVX_RVWS_GetCOW4Trd(out.data(), destinations, 0) == 0, context);
  out.CheckGuards(context);
  return total;
}

void Run(const Calculation& c, const Environ& identity, std::size_t answer_size) {
  ResetLists();
  std::vector<Loc> locs = ReadBack(kLocs);
  std::vector<GeoLoc> geo_locs = ReadBack(kGeoLocs);

  StoreSentinelError();
  int result = c.run();
  int code = LastCode();
  if (result != 0) {
    FUZZ_CHECK_IN(code == c.failed, c.name);
  } else {
    FUZZ_CHECK_IN(code == kSentinelCode || code == c.failed, c.name);
  }

  // The list written back into keeps at least one and at most as many
  // records as were sent; the other list is untouched.
  std::vector<Loc> locs_after = ReadBack(kLocs);
  std::vector<GeoLoc> geo_locs_after = ReadBack(kGeoLocs);
  if (c.list == List::kLocs) {
    FUZZ_CHECK_IN(!locs_after.empty() && locs_after.size() <= locs.size(), c.name);
  } else {
    FUZZ_CHECK_IN(SameRecords(locs_after, locs), c.name);
  }
  if (c.list == List::kGeoLocs) {
    FUZZ_CHECK_IN(!geo_locs_after.empty() && geo_locs_after.size() <= geo_locs.size(), c.name);
  } else {
    FUZZ_CHECK_IN(SameRecords(geo_locs_after, geo_locs), c.name);
  }

  // Results: only those the calculation reads, all of them readable back.
  std::vector<Pnt> pnts = ReadBack(kPnts);
  std::vector<Rn> rns = ReadBack(kRns);
  std::vector<Trd> trds = ReadBack(kTrds);
  if (!c.points) FUZZ_CHECK_IN(pnts.empty(), c.name);
  if (!c.route_nodes_and_tolls) FUZZ_CHECK_IN(rns.empty() && trds.empty(), c.name);
  std::size_t sections = CheckTollLists(answer_size, c.name);
  if (!c.toll_lists) FUZZ_CHECK_IN(sections == 0, c.name);
  Guarded<NWInfo> network(1, 0x5A);
  if (NVX_RVWS_GetNWInfo(network.data()) == 1) {
    CheckCopiedOut(network[0]);
    FUZZ_CHECK_IN(network[0].Folder[0] != '\0', c.name);
  }
  network.CheckGuards(c.name);

  FUZZ_CHECK_IN(SameBytes(GetChecked(NVX_RVWS_GetEnviron, c.name), identity), c.name);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  AnswerBoxesWithOk();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ServeAnswer(data, size);
  Environ env = SampleEnviron("fuzz-calculation");
  FUZZ_CHECK(NVX_RVWS_SetEnviron(&env) == 1);
  Environ identity = GetChecked(NVX_RVWS_GetEnviron, "identity as set");
  SetParams();
  Params params = GetParams();
  for (const Calculation& c : kCalculations) Run(c, identity, size);
  // No calculation changes a parameter record, but for the PolygonDetail
  // the second and third area calculations take from the answer.
  Params now = GetParams();
  params.ca2.PolygonDetail = now.ca2.PolygonDetail;
  params.ca3.PolygonDetail = now.ca3.PolygonDetail;
  FUZZ_CHECK(Same(now, params));
  return 0;
}
