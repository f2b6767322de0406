// The bounds on a whole exchange, set through the interface, reach every
// call: a trickling answer ends at the total time-out, and an answer larger
// than the size bound ends as a broken body.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/calc_responses.h"

namespace {

using namespace kolvarin_test::calc;
using kolvarin_test::ReadLastError;
using kolvarin_test::Reply;
using kolvarin_test::SoapReply;

class ExchangeLimits : public CalcTest {
 protected:
  void TearDown() override {
    NVX_RVWS_SetTotalTimeout(-1);
    NVX_RVWS_SetMaxAnswerSize(0);
  }
};

TEST_F(ExchangeLimits, TheTotalTimeoutEndsATricklingCall) {
  // A byte every 20 ms: no pause comes near the receive time-out of 5 s, and
  // the whole answer would take about 40 s.
  Reply trickle =
      SoapReply("<CalcRouteResponse>" + std::string(2000, 'x') + "</CalcRouteResponse>");
  trickle.kind = Reply::Kind::kTrickle;
  trickle.interval_ms = 20;
  server_.Push(trickle);
  AddDestinations(Destinations::kLocs, 2);
  ASSERT_EQ(NVX_RVWS_SetTotalTimeout(1500), 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(NVX_RVWS_CalcRoute(), -1);
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(ReadLastError().code, 5008);
  EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST_F(ExchangeLimits, TheSizeBoundEndsALargeAnswer) {
  server_.Push(CalcReply("CalcRoute", "0"));
  AddDestinations(Destinations::kLocs, 2);
  ASSERT_EQ(NVX_RVWS_SetMaxAnswerSize(64), 0);
  EXPECT_EQ(NVX_RVWS_CalcRoute(), -1);
  EXPECT_EQ(ReadLastError().code, 5008);
}

}  // namespace
