// Answers built to hurt a client: entity bombs, a million nested elements, a
// ten-megabyte attribute, NUL bytes and broken UTF-8 inside texts, counts far
// beyond any array.  Each fails with the operation's code or is read within
// its bounds, in bounded time, and the library goes on working.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <string>

#include "support/responses.h"
#include "support/soap_server.h"
#include "support/test_support.h"

namespace {

using kolvarin_test::ReadLastError;
using kolvarin_test::Reply;
using kolvarin_test::SoapReply;
using kolvarin_test::SoapServer;
using namespace kolvarin_test::responses;

struct HostileCase {
  const char* name;
  std::string (*body)();  // the whole HTTP body, made when the test runs
  const char* message;    // what ResultMessage reads when the answer is read; null: it fails
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

std::string Answer(const std::string& dist_calc, const std::string& prologue = "") {
  return EnvelopeBody(
      "<InvokeServiceResponse><InvokeServiceResult>true</InvokeServiceResult><DistCalc>" +
          dist_calc + "</DistCalc></InvokeServiceResponse>",
      prologue);
}

std::string Nested(int depth) {
  std::string out;
  out.reserve(static_cast<std::size_t>(depth) * 7);
  for (int i = 0; i < depth; ++i) out += "<x>";
  for (int i = 0; i < depth; ++i) out += "</x>";
  return out;
}

std::string BillionLaughs() {
  std::string laughs = "<!DOCTYPE soap:Envelope [<!ENTITY lol \"lol\">";
  for (int i = 1; i <= 9; ++i) {
    std::string previous = i == 1 ? "lol" : "lol" + std::to_string(i - 1);
    std::string ten;
    for (int k = 0; k < 10; ++k) ten += "&" + previous + ";";
    laughs += "<!ENTITY lol" + std::to_string(i) + " \"" + ten + "\">";
  }
  laughs += "]>";
  return Answer(Element("ResultMessage", "&lol9;"), laughs);
}

std::string MillionNestedElements() {
  return Answer(Element("ResultMessage", "m") + Nested(1000000));
}

std::string TenMegabyteAttribute() {
  return Answer("<ResultMessage a=\"" + std::string(10 << 20, 'a') + "\">m</ResultMessage>");
}

std::string NulInsideAText() {
  return Answer(Element("ResultMessage", std::string("a\0b", 3)));
}

std::string BrokenUtf8() { return Answer(Element("ResultMessage", "a\xC3\x28z")); }

std::string TruncatedUtf8() { return Answer(Element("ResultMessage", "ab\xE6\x9D")); }

const HostileCase kHostileCases[] = {
    {"BillionLaughs", BillionLaughs, "&lol9;"},
    {"AMillionNestedElements", MillionNestedElements, "m"},
    {"TenMegabyteAttribute", TenMegabyteAttribute, "m"},
    {"NulInsideAText", NulInsideAText, nullptr},
    {"BrokenUtf8InsideAText", BrokenUtf8, "a?(z"},
    {"TruncatedUtf8AtTheEnd", TruncatedUtf8, "ab??"},
};

class HostileAnswer : public ::testing::TestWithParam<HostileCase> {
 protected:
  void SetUp() override { ASSERT_EQ(UseServer(server_), 1); }
  SoapServer server_;
};

TEST_P(HostileAnswer, FailsOrIsReadWithinItsBounds) {
  Reply reply;
  reply.body = GetParam().body();
  server_.Push(reply);
  char message[256];
  std::memset(message, 0x7F, sizeof message);
  auto start = std::chrono::steady_clock::now();
  int result = NVX_RVWS_Invoke("CALCROUTE", message);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  if (GetParam().message == nullptr) {
    // A NUL byte is no XML text: the answer may fail, or be read up to it.
    if (result == 1) EXPECT_STREQ(message, "a");
  } else if (result == 1) {
    EXPECT_STREQ(message, GetParam().message);
  } else {
    EXPECT_EQ(NVX_KPWS_LastErrorCode(), 1111);
  }
  // Whatever was written into the buffer ends within it.
  if (static_cast<unsigned char>(message[0]) != 0x7F) {
    EXPECT_NE(std::memchr(message, '\0', sizeof message - 1), nullptr);
  }

  // The library goes on working.
  server_.Push(InvokeReply("true", Element("ResultMessage", "ok")));
  EXPECT_EQ(NVX_RVWS_Invoke("CALCROUTE", message), 1);
  EXPECT_STREQ(message, "ok");
}

INSTANTIATE_TEST_SUITE_P(Answers, HostileAnswer, ::testing::ValuesIn(kHostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                           return info.param.name;
                         });

// A count far beyond any int is clamped, never wrapped into a small or a
// negative number that a caller would size an array by.
TEST(HostileCount, CountBeyondAnIntIsClamped) {
  SoapServer server;
  Environ env{};
  std::snprintf(env.WSURL, sizeof env.WSURL, "%s", server.Url("/KPWS").c_str());
  AddressSearchParam param{};
  GeoInfo info{};
  struct Case {
    const char* count;
    int expected;
  } cases[] = {
      {"1099511627776", INT_MAX},  // 2^40
      {"4294967297", INT_MAX},     // 2^32 + 1
      {"-1099511627776", INT_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    server.Push(SoapReply("<CountAddressByZipResponse><CountAddressByZipResult>0"
                          "</CountAddressByZipResult><Count>" +
                          std::string(c.count) + "</Count></CountAddressByZipResponse>"));
    int count = 0;
    EXPECT_EQ(NVX_KPWS_CountAddressByZip(&env, &param, "1050011", &count, &info), 0)
        << ReadLastError();
    EXPECT_EQ(count, c.expected);
  }
}

}  // namespace
