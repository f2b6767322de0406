// The connection features of section CONNECTION and their exports.
#include <gtest/gtest.h>

#include <string>

#include "frame/session.h"
#include "frame/settings.h"
#include "platform/settings_file.h"
#include "transport/soap_call.h"

namespace {

using kolvarin::ConnectionFeatures;
using kolvarin::platform::SettingsFile;

// Each row is parsed as the body of a [CONNECTION] section. Key names match in any case, and a
// value turns its feature on when it is a whole decimal integer other than 0: 2 and -1 count as
// on, while 1x, 0x1, yes and an empty value count as off.
TEST(ConnectionFeatures, ReadAsTheSectionSays) {
  struct Case {
    const char* section;
    bool keep_alive;
    bool compression;
  } cases[] = {
      {"", false, false},
      {"KeepAlive=1", true, false},
      {"Compression=1", false, true},
      {"KeepAlive=1\nCompression=1", true, true},
      {"keepalive=2\ncompression=-1", true, true},
      {"KeepAlive=0\nCompression=0", false, false},
      {"KeepAlive=yes\nCompression=on", false, false},
      {"KeepAlive=1 \nCompression= 1", true, true},  // blanks around the value
      {"KeepAlive=1x\nCompression=0x1", false, false},
      {"KeepAlive=\nCompression=", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    SettingsFile ini = SettingsFile::Parse(std::string("[CONNECTION]\n") + c.section + "\n");
    // Both fields start true, so a reader that left a field alone for a missing or unreadable key
    // would fail the rows that expect false.
    ConnectionFeatures features{true, true};
    kolvarin::settings::ReadConnectionFeatures(&ini, &features);
    EXPECT_EQ(features.keep_alive, c.keep_alive);
    EXPECT_EQ(features.compression, c.compression);
  }
  ConnectionFeatures features{true, true};
  // A null settings file is accepted and turns both features off, overwriting the true values set
  // just above.
  kolvarin::settings::ReadConnectionFeatures(nullptr, &features);
  EXPECT_FALSE(features.keep_alive);
  EXPECT_FALSE(features.compression);
  // Another section's keys are not these.
  SettingsFile other = SettingsFile::Parse("[PROXY]\nKeepAlive=1\nCompression=1\n");
  kolvarin::settings::ReadConnectionFeatures(&other, &features);
  EXPECT_FALSE(features.keep_alive);
  EXPECT_FALSE(features.compression);
}

TEST(ConnectionFeatures, SetByTheExports) {
  // This must stay a reference: the setters write the session's own features, and a copy would not
  // show their effect.
  ConnectionFeatures& features = kolvarin::Session().features;
  struct Case {
    int (*set)(int);
    bool ConnectionFeatures::*field;
  } setters[] = {{kolvarin::settings::SetKeepAlive, &ConnectionFeatures::keep_alive},
                 {kolvarin::settings::SetCompression, &ConnectionFeatures::compression}};
  for (const Case& s : setters) {
    EXPECT_EQ(s.set(1), 0);
    EXPECT_TRUE(features.*s.field);
    // The setters are stricter than the section: 2 and -1 return -1 here, and the field keeps the
    // value from set(1).
    EXPECT_EQ(s.set(2), -1);
    EXPECT_EQ(s.set(-1), -1);
    EXPECT_TRUE(features.*s.field);
    // Ending on 0 also leaves the shared session with the feature off for later tests.
    EXPECT_EQ(s.set(0), 0);
    EXPECT_FALSE(features.*s.field);
  }
}

TEST(ConnectionFeatures, GoIntoTheOptionsOfAnExchange) {
  for (bool keep : {false, true}) {
    // The mixed pairs, such as keep false with compress true, would expose swapped fields.
    for (bool compress : {false, true}) {
      kolvarin::transport::ConnectionOptions options = kolvarin::transport::ConnectionOptionsFor(
          kolvarin::ProxySettings(), kolvarin::Timeouts(), kolvarin::ExchangeLimits(),
          ConnectionFeatures{keep, compress});
      EXPECT_EQ(options.keep_alive, keep);
      EXPECT_EQ(options.compression, compress);
    }
  }
  kolvarin::transport::ConnectionOptions defaults =
      kolvarin::transport::ConnectionOptionsFor(kolvarin::ProxySettings(), kolvarin::Timeouts(),
                                                kolvarin::ExchangeLimits(), ConnectionFeatures());
  EXPECT_FALSE(defaults.keep_alive);
  EXPECT_FALSE(defaults.compression);
}

}  // namespace
