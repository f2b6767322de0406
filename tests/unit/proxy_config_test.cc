// Where proxy settings come from: bypass lists, the machine's default
// configuration and the user's Internet settings.
#include "platform/proxy_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using kolvarin::platform::Bypasses;
using kolvarin::platform::InternetSettings;
using kolvarin::platform::ProxyConfig;
using kolvarin::platform::ReadDefaultProxy;
using kolvarin::platform::ReadInternetSettings;
using kolvarin_test::ScopedEnv;
using kolvarin_test::TempDir;
using kolvarin_test::WriteFile;

// Runs table-driven cases against Bypasses, ReadDefaultProxy and ReadInternetSettings. The bypass
// cases are pure string matching. The others write a settings file into a temporary directory,
// point XDG_CONFIG_DIRS (machine) or XDG_CONFIG_HOME (user) at it, set proxy variables and then
// read. The fixture clears the proxy variables first, so a case starts from a known environment.
// Directories and variable guards are local to a loop pass or block, because later cases count on
// earlier settings being gone.
constexpr const char kSettingsDir[] = "Halvorn Systems,Inc.";
// Both spellings are listed because environment names are case-sensitive on Linux: clearing
// http_proxy alone would let an HTTP_PROXY of the developer's shell decide a case.
constexpr const char* kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                           "no_proxy",   "NO_PROXY",   "all_proxy",   "ALL_PROXY"};

// Writes the settings file under dir; nothing when text is null.
void WriteSettings(const fs::path& dir, const char* text) {
  if (text == nullptr) return;
  // The blank and the comma belong to a single directory name, so the file ends up at dir/Halvorn
  // Systems,Inc./Kolvarin.conf.
  fs::create_directories(dir / kSettingsDir);
  WriteFile((dir / kSettingsDir / "Kolvarin.conf").string(), text);
}

TEST(Bypasses, EntriesAndLists) {
  struct Case {
    const char* bypass;
    const char* host;
    bool bypassed;
  } cases[] = {
      // Names without a dot.
      {"<local>", "intranet", true},
      {"<local>", "www.example.com", false},
      {"<local>", "127.0.0.1", false},
      {"<LOCAL>", "intranet", true},
      // A wildcard entry matches what its pattern covers.
      {"*.example.com", "www.example.com", true},
      {"*.example.com", "a.b.example.com", true},
      {"*.example.com", "example.com", false},
      {"*.example.com", "www.example.org", false},
      {"127.0.0.*", "127.0.0.1", true},
      {"127.*.1", "127.0.0.1", true},
      {"127.0.0.*", "127.0.1.1", false},
      // A leading dot: every name below it.
      {".example.com", "www.example.com", true},
      {".example.com", "a.b.example.com", true},
      {".example.com", "badexample.com", false},
      // A plain name: itself and every name below it.
      {"example.com", "example.com", true},
      {"example.com", "www.example.com", true},
      {"example.com", "badexample.com", false},
      {"example.com", "example.com.other", false},
      {"example.com", "example.co", false},
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "127.0.0.10", false},
      // Case does not matter.
      {"Example.COM", "WWW.example.com", true},
      // Everything.
      {"*", "anything", true},
      {"*", "127.0.0.1", true},
      // Lists, separated by ';' or ',', with blanks.
      {"a.test;127.0.0.1", "127.0.0.1", true},
      {"a.test,127.0.0.1", "127.0.0.1", true},
      {" a.test ; 127.0.0.1 ", "127.0.0.1", true},
      {"a.test , b.test", "b.test", true},
      {"a.test;, ;b.test", "c.test", false},
      {"a.test;<local>", "intranet", true},
      {"a.test; *.b.test", "x.b.test", true},
      // Nothing.
      {"", "127.0.0.1", false},
      {" ; , ", "127.0.0.1", false},
  };
  for (const Case& c : cases) {
    // The quotes keep blanks and the empty list visible in a failure message.
    EXPECT_EQ(Bypasses(c.bypass, c.host), c.bypassed) << "\"" << c.bypass << "\" for " << c.host;
  }
}

// Runs each case in a clean environment: no proxy variables, the system
// settings directory in a temporary directory of its own.
class ProxySettingsTest : public ::testing::Test {
 protected:
  // Runs before each test body, so guards created in a test nest inside these and end before them.
  void SetUp() override {
    for (const char* name : kProxyVariables) {
      cleared_.push_back(std::make_unique<ScopedEnv>(name, nullptr));
    }
  }

  // Keeps the guards alive until the fixture is destroyed, after the test body. Held by pointer,
  // they stay in place when the vector grows.
  std::vector<std::unique_ptr<ScopedEnv>> cleared_;
};

struct EnvSetting {
  const char* name;
  // An empty string is a value of its own, not the same as leaving the variable out: with
  // http_proxy set to "" the reader is expected to go on to HTTP_PROXY.
  const char* value;
};

// The presence of the section picks the source as a whole; keys are not merged one by one. With
// proxyserver in the file and no_proxy=x in the environment, the expected bypass is empty, not x.
// Section and key names match in any case.
TEST_F(ProxySettingsTest, DefaultConfigurationFromFileOrEnvironment) {
  struct Case {
    const char* name;
    const char* system_file;  // null: none
    std::vector<EnvSetting> env;
    // Picks between http_proxy and https_proxy in the environment. The file's section has one
    // server for both.
    bool https;
    std::string server;
    // The list as written, not split up. It is read independently of the server, so NO_PROXY alone
    // yields a bypass with an empty server.
    std::string bypass;
  } cases[] = {
      {"nothing: direct", nullptr, {}, false, "", ""},
      {"http_proxy for http",
       nullptr,
       {{"http_proxy", "http://127.0.0.1:3128/"}},
       false,
       "127.0.0.1:3128",
       ""},
      {"http_proxy is not for https",
       nullptr,
       {{"http_proxy", "http://127.0.0.1:3128/"}},
       true,
       "",
       ""},
      {"https_proxy for https",
       nullptr,
       {{"http_proxy", "127.0.0.1:1"}, {"https_proxy", "127.0.0.1:3129"}},
       true,
       "127.0.0.1:3129",
       ""},
      {"upper case",
       nullptr,
       {{"HTTPS_PROXY", "http://127.0.0.1:8443"}},
       true,
       "127.0.0.1:8443",
       ""},
      {"empty lower case gives way",
       nullptr,
       {{"http_proxy", ""}, {"HTTP_PROXY", "http://127.0.0.1:8080"}},
       false,
       "127.0.0.1:8080",
       ""},
      {"lower case first",
       nullptr,
       {{"http_proxy", "127.0.0.1:1"}, {"HTTP_PROXY", "127.0.0.1:2"}},
       false,
       "127.0.0.1:1",
       ""},
      {"credentials and path dropped",
       nullptr,
       {{"http_proxy", " http://user:pw@127.0.0.1:8080/path "}},
       false,
       "127.0.0.1:8080",
       ""},
      {"no_proxy",
       nullptr,
       {{"http_proxy", "127.0.0.1:3128"}, {"no_proxy", "localhost,127.0.0.1"}},
       false,
       "127.0.0.1:3128",
       "localhost,127.0.0.1"},
      {"NO_PROXY", nullptr, {{"NO_PROXY", ".test"}}, false, "", ".test"},
      {"the section",
       "[DefaultProxy]\nProxyServer=127.0.0.1:9\nProxyBypass=<local>;*.test\n",
       {},
       false,
       "127.0.0.1:9",
       "<local>;*.test"},
      {"the section for https too",
       "[DefaultProxy]\nProxyServer=127.0.0.1:9\n",
       {},
       true,
       "127.0.0.1:9",
       ""},
      {"the section wins over the environment",
       "[defaultproxy]\nproxyserver = 127.0.0.1:9\n",
       {{"http_proxy", "127.0.0.1:1"}, {"no_proxy", "x"}},
       false,
       "127.0.0.1:9",
       ""},
      {"another section: the environment",
       "[General]\nProxyServer=127.0.0.1:9\n",
       {{"http_proxy", "127.0.0.1:1"}},
       false,
       "127.0.0.1:1",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteSettings(dir.path(), c.system_file);
    ScopedEnv dirs("XDG_CONFIG_DIRS", dir.path().c_str());
    // Must end with the loop pass: the NO_PROXY case expects no server although the case before it
    // set http_proxy.
    std::vector<std::unique_ptr<ScopedEnv>> env;
    for (const EnvSetting& e : c.env) env.push_back(std::make_unique<ScopedEnv>(e.name, e.value));
    // Filled in beforehand so that a reader which leaves a field untouched fails, even where the
    // expected value is empty.
    ProxyConfig config{"stale", "stale"};
    // True is expected for "direct" as well; the result does not tell whether a proxy was found.
    EXPECT_TRUE(ReadDefaultProxy(c.https, &config));
    EXPECT_EQ(config.server, c.server);
    EXPECT_EQ(config.bypass, c.bypass);
  }
}

// A section that names no proxy says "direct": the environment's proxy is
// not taken then.
TEST_F(ProxySettingsTest, EmptyDefaultProxySectionMeansDirect) {
  TempDir dir;
  // The next header follows at once, so the section exists but has no keys.
  WriteSettings(dir.path(), "[DefaultProxy]\n[General]\nConnectTimeout=1000\n");
  ScopedEnv dirs("XDG_CONFIG_DIRS", dir.path().c_str());
  ScopedEnv proxy("http_proxy", "127.0.0.1:1");
  ScopedEnv no_proxy("no_proxy", "a.test");
  ProxyConfig config{"stale", "stale"};
  EXPECT_TRUE(ReadDefaultProxy(false, &config));
  EXPECT_EQ(config.server, "");
  EXPECT_EQ(config.bypass, "");
}

// The order of the list decides, and a directory that does not exist is passed over.
TEST_F(ProxySettingsTest, DefaultConfigurationFromTheFirstDirectoryWithTheFile) {
  TempDir first;
  TempDir second;
  WriteSettings(first.path(), "[DefaultProxy]\nProxyServer=127.0.0.1:1\n");
  WriteSettings(second.path(), "[DefaultProxy]\nProxyServer=127.0.0.1:2\n");
  // Shared by both blocks, so the second read also has to replace the server left by the first.
  ProxyConfig config;
  {
    // The directory named second is listed ahead of first, hence port 2 below.
    std::string list = "/nonexistent:" + second.path().string() + ":" + first.path().string();
    ScopedEnv dirs("XDG_CONFIG_DIRS", list.c_str());
    ASSERT_TRUE(ReadDefaultProxy(false, &config));
    EXPECT_EQ(config.server, "127.0.0.1:2");
  }
  {
    // The same two files in reverse order, which rules out a choice by name or creation order.
    std::string list = first.path().string() + ":" + second.path().string();
    ScopedEnv dirs("XDG_CONFIG_DIRS", list.c_str());
    ASSERT_TRUE(ReadDefaultProxy(false, &config));
    EXPECT_EQ(config.server, "127.0.0.1:1");
  }
}

// As with the machine's configuration, the section replaces the environment entirely: a lone
// autodetect=0 leaves server and bypass empty despite http_proxy and no_proxy. A [DefaultProxy]
// section in the user's file does not count here.
TEST_F(ProxySettingsTest, InternetSettingsFromFileOrEnvironment) {
  struct Case {
    const char* name;
    const char* user_file;  // null: none
    std::vector<EnvSetting> env;
    bool https;
    // Initialized in the order auto_detect, auto_config_url, proxy_server, proxy_bypass.
    InternetSettings expected;
  } cases[] = {
      {"nothing", nullptr, {}, false, {false, "", "", ""}},
      {"environment without the section",
       nullptr,
       {{"http_proxy", "http://127.0.0.1:3128/"}, {"no_proxy", "a.test"}},
       false,
       {false, "", "127.0.0.1:3128", "a.test"}},
      {"https_proxy for https",
       nullptr,
       {{"http_proxy", "127.0.0.1:1"}, {"HTTPS_PROXY", "127.0.0.1:2"}},
       true,
       {false, "", "127.0.0.1:2", ""}},
      {"another section: the environment",
       "[DefaultProxy]\nProxyServer=127.0.0.1:9\n",
       {{"http_proxy", "127.0.0.1:1"}},
       false,
       {false, "", "127.0.0.1:1", ""}},
      {"every key",
       "[InternetSettings]\nAutoDetect=true\nAutoConfigURL= http://127.0.0.1:1/p.pac \n"
       "ProxyServer=127.0.0.1:8080\nProxyBypass=<local>;*.test\n",
       {},
       false,
       {true, "http://127.0.0.1:1/p.pac", "127.0.0.1:8080", "<local>;*.test"}},
      {"the section wins over the environment",
       "[internetsettings]\nautodetect=0\n",
       {{"http_proxy", "127.0.0.1:1"}, {"no_proxy", "x"}},
       false,
       {false, "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    WriteSettings(home.path(), c.user_file);
    ScopedEnv config_home("XDG_CONFIG_HOME", home.path().c_str());
    std::vector<std::unique_ptr<ScopedEnv>> env;
    for (const EnvSetting& e : c.env) env.push_back(std::make_unique<ScopedEnv>(e.name, e.value));
    InternetSettings s = ReadInternetSettings(c.https);
    // Compared field by field, so a failure shows which setting differs.
    EXPECT_EQ(s.auto_detect, c.expected.auto_detect);
    EXPECT_EQ(s.auto_config_url, c.expected.auto_config_url);
    EXPECT_EQ(s.proxy_server, c.expected.proxy_server);
    EXPECT_EQ(s.proxy_bypass, c.expected.proxy_bypass);
  }
}

// The accepted words are matched in any case and with blanks around them. Everything else tried
// here reads as off, including the number 2 and an empty value.
TEST_F(ProxySettingsTest, AutoDetectValues) {
  struct Case {
    const char* value;
    bool on;
  } cases[] = {{"true", true},   {"TRUE", true},   {"1", true},       {"yes", true}, {"on", true},
               {" True ", true}, {"false", false}, {"0", false},      {"no", false}, {"off", false},
               {"", false},      {"2", false},     {"enabled", false}};
  for (const Case& c : cases) {
    TempDir home;
    // The temporary string lives until the end of this statement, so the pointer from c_str()
    // stays valid throughout the call.
    WriteSettings(home.path(),
                  (std::string("[InternetSettings]\nAutoDetect=") + c.value + "\n").c_str());
    ScopedEnv config_home("XDG_CONFIG_HOME", home.path().c_str());
    EXPECT_EQ(ReadInternetSettings(false).auto_detect, c.on) << "\"" << c.value << "\"";
  }
}

}  // namespace
