// The simulator's fault switches as the library sees them: a SOAP fault, a
// forced result code, a connection closed without an answer, a slow answer,
// each for every operation or for one.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

#include "sim_fixture.h"

namespace sim_test {
namespace {

using sim_test::operator<<;

using kolvarin::sim::Options;
using kolvarin::sim::Switches;

// Everything but the switches keeps its default.
Options With(Switches switches) {
  Options options;
  options.switches = std::move(switches);
  return options;
}

// Naming an operation in `only` confines the fault to it: with CalcArea3, a route still succeeds
// while an area fails.
Switches Fault(std::string only = "") {
  Switches s;
  s.fault = true;
  s.only = std::move(only);
  return s;
}

// Makes the service answer normally but with this result code, so no SOAP fault is involved.
Switches FailResult(int code) {
  Switches s;
  s.fail_result = code;
  return s;
}

Switches Close() {
  Switches s;
  s.close = true;
  return s;
}

Switches Delay(int ms) {
  Switches s;
  s.delay_ms = ms;
  return s;
}

// One library call against the simulator at env.
using LibraryCall = int (*)(Environ& env);

int Route(Environ&) {
  // Clearing first keeps the list at two locations however often the helper runs.
  NVX_RVWS_ClearLocs();
  Loc a = MakeLoc(kShinjuku, "a"), b = MakeLoc(kOsaka, "b");
  NVX_RVWS_AddLoc(&a);
  NVX_RVWS_AddLoc(&b);
  return NVX_RVWS_CalcRoute();
}

int OptimisedRoute(Environ& env) {
  // Called for the locations it stores; its result is dropped. The optimised call comes last, so
  // its error is the one the test reads.
  Route(env);
  return NVX_RVWS_CalcOptRoute();
}

int Area(Environ&) {
  CA3Param p{};
  p.AreaRange = 10;
  Put(p.StartPnt.Node, "JP13104");
  NVX_RVWS_SetCA3Param(&p);
  return NVX_RVWS_CalcArea3();
}

// Success is 1 here and 0 for the calculations, which is why the expected result of a failure
// differs from row to row.
int Account(Environ&) {
  UserInformation info{};
  return NVX_RVWS_GetUserInformation(&info);
}

int Message(Environ&) {
  char out[512];
  return NVX_RVWS_GetRVWSMessage(0, out);
}

// The one helper that passes env on to the library; the others rely on the environment stored
// there.
int Zip(Environ& env) {
  SearchZipItem item{};
  Put(item.SearchZip, "160-0021");
  AddressSearchParam param{};
  GeoInfo info{};
  return NVX_KPWS_SearchZip(&env, &param, 1, &item, &info);
}

int Geocode(Environ&) {
  NVX_RVWS_ClearGeoItems();
  GeoItem item{};
  Put(item.SearchString, Sjis("東京都"));
  NVX_RVWS_AddGeoItem(&item);
  // The message buffer may be null when the caller does not want the text.
  return NVX_RVWS_GeoInvoke("GEOCODE", nullptr);
}

struct FaultCase {
  const char* name;
  Switches switches;
  LibraryCall call;
  // Compared as returned, without a common meaning: a route gives -1 on a fault, an account query
  // 0 and a postal code search the error code itself.
  int result;             // what the call returns
  int code;               // the last error after it (1201: the test's own, left alone)
  const char* ends_with;  // the message's end (UTF-8), or ""
};

class Switched : public SimTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  // The switches have to reach the base constructor. googletest sets the parameter before it
  // builds the fixture, so GetParam already works here.
  Switched() : SimTest(With(GetParam().switches)) {}
};

TEST_P(Switched, AsTheLibraryReportsIt) {
  const FaultCase& c = GetParam();
  // Without this, an error left by something earlier could not be told from one made by the call.
  // In OnlyAreaRouteWorks the call succeeds and 1201 is still there afterwards.
  NVX_RVWS_GetEnviron(nullptr);  // a known last error, 1201
  EXPECT_EQ(c.call(env_), c.result);
  LastError e = ReadLastError();
  EXPECT_EQ(e.code, c.code) << e;
  std::string end = c.ends_with;
  // Must be fatal: with a message shorter than the ending, the unsigned subtraction below would
  // wrap round and substr would throw.
  ASSERT_GE(e.message.size(), end.size()) << e;
  EXPECT_EQ(e.message.substr(e.message.size() - end.size()), end) << e;
}

INSTANTIATE_TEST_SUITE_P(
    Switches, Switched,
    ::testing::Values(FaultCase{"FaultRoute", Fault(), Route, -1, 5200, "500"},
                      FaultCase{"FaultAccount", Fault(), Account, 0, 3001, ""},
                      FaultCase{"FaultZip", Fault(), Zip, 5200, 5200, "500"},
                      FaultCase{"FaultMessage", Fault(), Message, 0, 5200, "500"},
                      FaultCase{"FailRoute", FailResult(7), Route, 7, 4201, ""},
                      // The optimised route passes any result holding a 0: 7 holds none.
                      FaultCase{"FailOptimisedRoute", FailResult(7), OptimisedRoute, -1, 4211, ""},
                      FaultCase{"FailAccount", FailResult(7), Account, 0, 3001, ""},
                      FaultCase{"FailZip", FailResult(7), Zip, 7, 2507, ""},
                      FaultCase{"FailGeocode", FailResult(7), Geocode, 0, 2111, ""},
                      FaultCase{"CloseRoute", Close(), Route, -1, 5006, ""},
                      FaultCase{"CloseMessage", Close(), Message, 0, 5006, ""},
                      FaultCase{"OnlyAreaRouteWorks", Fault("CalcArea3"), Route, 0, 1201, ""},
                      FaultCase{"OnlyAreaAreaFails", Fault("CalcArea3"), Area, -1, 5200, "500"}),
    CaseName<FaultCase>);

class FailedMessages : public SimTest {
 protected:
  FailedMessages() : SimTest(With(FailResult(3))) {}
};

// Number 0 is asked for, but the forced result 3 decides the text: it is the one Messages expects
// for geocoding number 3.
TEST_F(FailedMessages, AForcedResultMakesTheMessageThatOfTheCode) {
  char out[512] = {};
  ASSERT_EQ(NVX_KPWS_GetKPWSMessage(0, out), 1) << ReadLastError();
  EXPECT_EQ(Utf8(out), "住所を特定できません。");
}

TEST_F(FailedMessages, AForcedFailureIsNotCountedAsACalculation) {
  Environ env = env_;
  EXPECT_EQ(Route(env), 3);
  // Read from the simulator itself, because a forced result makes the account query fail as well,
  // as FailAccount shows.
  EXPECT_EQ(sim_.simulator().usage().calculations.load(), 0);
}

class Slow : public SimTest {
 protected:
  // The delay is chosen between the bounds of the tests below: an answer cannot come before 0.4
  // seconds, and a limit of 300 ms runs out first.
  Slow() : SimTest(With(Delay(400))) {}
};

double SecondsOf(LibraryCall call, Environ& env, int* result) {
  // A steady clock cannot be set back or forward during the call.
  auto start = std::chrono::steady_clock::now();
  *result = call(env);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(Slow, AnswersLate) {
  // A value that no outcome checked here produces, so an unset result would show.
  int result = -9;
  double seconds = SecondsOf(Route, env_, &result);
  EXPECT_EQ(result, 0) << ReadLastError();
  EXPECT_GE(seconds, 0.4);
  EXPECT_LT(seconds, 5);
}

TEST_F(Slow, TooLateForTheLibrarysBoundIsNoAnswer) {
  // The bound on a whole exchange: the sum of the three time-outs.
  ASSERT_EQ(NVX_RVWS_SetTimeout(100, 100, 100), 0);
  int result = -9;
  // The limit is 3 x 100 = 300 ms and the answer would take 400 ms. Returning in under 0.4 seconds
  // proves that the library gave up by itself.
  double seconds = SecondsOf(Route, env_, &result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(ReadLastError().code, 5006);
  EXPECT_LT(seconds, 0.4);
}

// Uses no fixture, because the test has to destroy the simulator at a moment of its own choosing
// while a request is pending.
TEST(SlowSimulator, StopsWithoutWaitingOutItsDelays) {
  Options options = With(Delay(60000));
  auto simulator = std::make_unique<RunningSimulator>(options);
  httplib::Client client("127.0.0.1", simulator->port());
  client.set_connection_timeout(5, 0);
  // Longer than the 5 seconds allowed for stopping, so the client giving up cannot be what ends
  // the exchange in time.
  client.set_read_timeout(30, 0);
  std::thread caller([&client] { client.Post("/", "<x/>", "text/xml"); });
  // Gives the request time to arrive and enter its delay of 60 seconds; stopping an idle simulator
  // would prove nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto start = std::chrono::steady_clock::now();
  // Destroying the simulator has to cut the pending delay short.
  simulator.reset();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Joined after the time is taken, so only the shutdown is measured, and before client goes out
  // of scope, since the thread holds a reference to it.
  caller.join();
  EXPECT_LT(seconds, 5) << "a pending delay held the simulator up";
}

}  // namespace
}  // namespace sim_test
