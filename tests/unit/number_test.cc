// Numbers with a fraction are read and written the same way whatever locale
// the host application set: a locale whose decimal point is a comma must not
// change what goes into a request or what is read from an answer.
#include "platform/number.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using kolvarin::platform::FormatFixed6;
using kolvarin::platform::ParseDouble;

class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!locale_.ok()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  }
  kolvarin_test::ScopedCommaLocale locale_;
};

TEST_F(CommaLocale, DoublesAreWrittenWithAPoint) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1.5, "1.500000"},     {0, "0.000000"},         {-12.25, "-12.250000"},
      {1000, "1000.000000"}, {0.0000004, "0.000000"}, {1e20, "100000000000000000000.000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFixed6(c.value), c.text) << c.value;
}

TEST_F(CommaLocale, DoublesAreReadWithAPoint) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"12.5", 12.5}, {"  -0.25", -0.25}, {"+3.75e1", 37.5}, {"1,5", 1}, {"abc", 0}, {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDouble(c.text), c.value) << c.text;
}

}  // namespace
