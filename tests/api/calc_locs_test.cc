// How the calculations over the locations (route, optimised route,
// straight line, one-way of the third and fourth generation) write the
// answer's Loc elements back: in place, position by position, the list cut
// to the number of elements the answer carried.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/calc_responses.h"

namespace {

using namespace kolvarin_test::calc;
using kolvarin_test::ReadLastError;
using kolvarin_test::Sjis;

std::vector<Operation> LocOperations() {
  return Named({"CalcRoute", "CalcOptRoute", "CalcStraightLine", "CalcOneWay3", "CalcOneWay4"});
}

class CalcLocsReading : public CalcTest, public ::testing::WithParamInterface<Operation> {
 protected:
  // Answers with `locs_element` (may be empty) and a network description,
  // then runs the operation.
  int RunWith(const std::string& locs_element) {
    server_.Push(CalcReply(GetParam().name, "0", locs_element + NWInfoElement(SampleNWInfo())));
    return GetParam().run();
  }
};

INSTANTIATE_TEST_SUITE_P(Calc, CalcLocsReading, ::testing::ValuesIn(LocOperations()),
                         OperationName);

TEST_P(CalcLocsReading, OverwritesEachLocationInPlace) {
  AddDestinations(Destinations::kLocs, 2);
  AddDestinations(Destinations::kGeoLocs, 1);
  const std::vector<std::string> geo_locs = GeoLocsNow();

  Loc second = AnswerLoc(1);
  Children second_children = ChildrenOf(second);
  second_children = With(second_children, "Tag", u8"東京&amp;&lt;駅&gt;");
  second_children = With(second_children, "Node", u8"ノード");
  Put(second.Tag, Sjis(u8"東京&<駅>"));
  Put(second.Node, Sjis(u8"ノード"));
  const std::string locs =
      Element("Locs", Record("Loc", ChildrenOf(AnswerLoc(0))) + Record("Loc", second_children));

  ASSERT_EQ(RunWith(locs), 0) << ReadLastError();
  EXPECT_EQ(LocsNow(), Described(std::vector<Loc>{AnswerLoc(0), second}));
  EXPECT_EQ(GeoLocsNow(), geo_locs);
  EXPECT_EQ(NWInfoNow(), Describe(SampleNWInfo()));
}

TEST_P(CalcLocsReading, CutsTheListToTheElementsOfTheAnswer) {
  AddDestinations(Destinations::kLocs, 3);
  ASSERT_EQ(RunWith(LocsElement({AnswerLoc(0), AnswerLoc(1)})), 0) << ReadLastError();
  EXPECT_EQ(NVX_RVWS_GetLocsCount(), 2);
  EXPECT_EQ(LocsNow(), Described(std::vector<Loc>{AnswerLoc(0), AnswerLoc(1)}));
}

TEST_P(CalcLocsReading, AnswerWithoutLocElementsKeepsTheList) {
  AddDestinations(Destinations::kLocs, 3);
  const std::vector<std::string> locs = LocsNow();
  for (const std::string& element : {std::string("<Locs/>"), std::string()}) {
    SCOPED_TRACE(element.empty() ? "no Locs element" : element);
    ASSERT_EQ(RunWith(element), 0) << ReadLastError();
    EXPECT_EQ(NVX_RVWS_GetLocsCount(), 3);
    EXPECT_EQ(LocsNow(), locs);
    EXPECT_EQ(NWInfoNow(), Describe(SampleNWInfo()));
  }
}

TEST_P(CalcLocsReading, IgnoresElementsBeyondTheList) {
  for (int answered : {4, 20000}) {
    SCOPED_TRACE(answered);
    ASSERT_EQ(NVX_RVWS_ClearLocs(), 1);
    AddDestinations(Destinations::kLocs, 2);
    std::vector<Loc> locs;
    for (int i = 0; i < answered; ++i) locs.push_back(AnswerLoc(i % 4));
    ASSERT_EQ(RunWith(LocsElement(locs)), 0) << ReadLastError();
    EXPECT_EQ(NVX_RVWS_GetLocsCount(), 2);
    EXPECT_EQ(LocsNow(), Described(std::vector<Loc>{AnswerLoc(0), AnswerLoc(1)}));
  }
}

// The second element lacks a child: the first location is already
// overwritten, the list keeps its length and the third location.
TEST_P(CalcLocsReading, UnreadableElementKeepsTheCount) {
  AddDestinations(Destinations::kLocs, 3);
  const std::string locs =
      Element("Locs", Record("Loc", ChildrenOf(AnswerLoc(0))) +
                          Record("Loc", Without(ChildrenOf(AnswerLoc(1)), "Toll_M")));
  EXPECT_EQ(RunWith(locs), -1);
  EXPECT_EQ(ReadLastError(), FailedError(GetParam()));
  ASSERT_EQ(NVX_RVWS_GetLocsCount(), 3);
  const std::vector<std::string> now = LocsNow();
  EXPECT_EQ(now[0], Describe(AnswerLoc(0)));
  EXPECT_EQ(now[2], Describe(SampleLoc(3)));
}

// ---------------------------------------------------------------------------
// Every child of a Loc element is required.

class CalcLocElement : public CalcTest {};

TEST_F(CalcLocElement, EveryChildIsRequired) {
  for (const Child& missing : ChildrenOf(AnswerLoc(0))) {
    SCOPED_TRACE("without " + missing.name);
    ASSERT_EQ(NVX_RVWS_ClearLocs(), 1);
    AddDestinations(Destinations::kLocs, 1);
    server_.Push(
        CalcReply("CalcRoute", "0",
                  Element("Locs", Record("Loc", Without(ChildrenOf(AnswerLoc(0)), missing.name)))));
    EXPECT_EQ(NVX_RVWS_CalcRoute(), -1);
    EXPECT_EQ(ReadLastError(), FailedError(FindOperation("CalcRoute")));
  }
}

}  // namespace
