// Proxy and time-out configuration: the settings read at load and what the
// configuration functions store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/session.h"
#include "frame/settings.h"
#include "platform/message_box.h"
#include "platform/settings_file.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
namespace settings = kolvarin::settings;
using kolvarin::ProxySettings;
using kolvarin::Session;
using kolvarin::SessionState;
using kolvarin::Timeouts;
using kolvarin::platform::SettingsFile;
using kolvarin_test::ScopedEnv;
using kolvarin_test::Sjis;
using kolvarin_test::TempDir;
using kolvarin_test::WriteFile;

// What a time-out comes to when its key is missing or holds no usable number.
constexpr int kDefault = 600000;
// The longest text a proxy field keeps, counted in UTF-16 units and not in bytes: 2047 times あ is
// 6141 bytes of UTF-8 but still fits.
constexpr std::size_t kMax = 2047;

// UTF-16 text of n copies of unit.
std::u16string Repeat(char16_t unit, std::size_t n) { return std::u16string(n, unit); }

// For pieces of more than one byte, which the fill constructor of std::string cannot repeat: 3000
// times あ makes 9000 bytes of UTF-8.
std::string Repeat(const std::string& piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// A proxy record every field of which differs from the defaults and from
// what the tests store.
ProxySettings Earlier() {
  ProxySettings proxy;
  proxy.setting = 7;
  proxy.auto_script_url = u"http://earlier/proxy.pac";
  proxy.server = u"earlier-server";
  proxy.port = 1;
  proxy.user_name = u"earlier-user";
  proxy.password = u"earlier-password";
  return proxy;
}

// Compares field by field without stopping, so one run shows all the differences. A field added to
// ProxySettings needs a line here and a value of its own in Earlier(), or the tests will not
// notice it.
void ExpectProxy(const ProxySettings& actual, const ProxySettings& expected) {
  EXPECT_EQ(actual.setting, expected.setting);
  EXPECT_EQ(actual.auto_script_url, expected.auto_script_url);
  EXPECT_EQ(actual.server, expected.server);
  EXPECT_EQ(actual.port, expected.port);
  EXPECT_EQ(actual.user_name, expected.user_name);
  EXPECT_EQ(actual.password, expected.password);
}

// The numbers come in the order connect, send, receive, the same order in which the tests fill
// Timeouts{1, 2, 3}.
void ExpectTimeouts(const Timeouts& actual, int connect, int send, int receive) {
  EXPECT_EQ(actual.connect, connect);
  EXPECT_EQ(actual.send, send);
  EXPECT_EQ(actual.receive, receive);
}

// ---------------------------------------------------------------------------
// Proxy settings of Kolvarin.ini

TEST(ReadProxySettings, ReadsSectionProxy) {
  // Several reading rules in one text: section and key names match in either case, blanks around
  // the equals sign and quotes around a value are dropped, a semicolon or blank inside a value
  // belongs to it, and a Server key in another section does not count.
  SettingsFile ini = SettingsFile::Parse(
      "[Other]\n"
      "Server=not this one\n"
      "[proxy]\n"
      "Setting=35\n"
      "AutoScriptURL=http://wpad.example/proxy.pac\n"
      "server = proxy.example\n"
      "Port=8080\n"
      "UserName=\"alice\"\n"
      "Password=p;w d\n");
  // Starting from a filled record shows that the read replaces each field; one it skipped would
  // still hold its earlier text.
  ProxySettings proxy = Earlier();
  settings::ReadProxySettings(&ini, &proxy);
  ProxySettings expected;
  expected.setting = 35;
  expected.auto_script_url = u"http://wpad.example/proxy.pac";
  expected.server = u"proxy.example";
  expected.port = 8080;
  expected.user_name = u"alice";
  expected.password = u"p;w d";
  ExpectProxy(proxy, expected);
}

TEST(ReadProxySettings, MissingFileOrKeysGiveDefaults) {
  ProxySettings proxy = Earlier();
  // A null file is allowed and resets the record to the defaults; it does not mean "leave as is".
  settings::ReadProxySettings(nullptr, &proxy);
  ExpectProxy(proxy, ProxySettings());

  // Proxy keys count in their own section alone. Above the first section or under [General] they
  // are ignored, unlike the time-outs, which are read from both places.
  SettingsFile no_section = SettingsFile::Parse("Setting=3\nServer=top\n[General]\nPort=1\n");
  proxy = Earlier();
  settings::ReadProxySettings(&no_section, &proxy);
  ExpectProxy(proxy, ProxySettings());

  SettingsFile partial = SettingsFile::Parse("[PROXY]\nServer=only\n");
  // The record is filled again so that the keys missing from this file are seen to fall back to
  // the defaults, not to what was there before.
  proxy = Earlier();
  settings::ReadProxySettings(&partial, &proxy);
  ProxySettings expected;
  expected.server = u"only";
  ExpectProxy(proxy, expected);
}

// Nothing in the text says which encoding it has, so the reader must tell from the bytes, and both
// forms have to give the same UTF-16. The ～ is a sharp check: some Shift_JIS tables turn its two
// bytes into U+301C instead of the U+FF5E expected here.
TEST(ReadProxySettings, TextsInUtf8OrCodePage932) {
  struct Case {
    const char* name;
    std::string server, user, password;  // bytes as they stand in the file
  } cases[] = {
      {"UTF-8", u8"代理.example", u8"山田", u8"秘密～"},
      {"code page 932", Sjis(u8"代理.example"), Sjis(u8"山田"), Sjis(u8"秘密～")},
  };
  for (const Case& c : cases) {
    SettingsFile ini =
        SettingsFile::Parse("[PROXY]\r\nServer=" + c.server + "\r\nUserName=" + c.user +
                            "\r\nPassword=" + c.password + "\r\n");
    ProxySettings proxy;
    settings::ReadProxySettings(&ini, &proxy);
    EXPECT_EQ(proxy.server, u"代理.example") << c.name;
    EXPECT_EQ(proxy.user_name, u"山田") << c.name;
    EXPECT_EQ(proxy.password, u"秘密～") << c.name;
  }
}

// The limit applies after conversion, so the three encodings are cut at the same character. In the
// surrogate case 2046 c's leave room for one unit while the emoji needs two: the cut moves back to
// 2046, and the d behind it is not pulled forward.
TEST(ReadProxySettings, LongTextsAreCutTo2047Units) {
  struct Case {
    const char* name;
    std::string value;  // bytes in the file
    std::u16string expected;
  } cases[] = {
      {"ASCII", std::string(3000, 'a'), Repeat(u'a', kMax)},
      {"UTF-8", Repeat(u8"あ", 3000), Repeat(u'あ', kMax)},
      {"code page 932", Sjis(Repeat(u8"あ", 3000)), Repeat(u'あ', kMax)},
      {"exactly 2047", std::string(kMax, 'b'), Repeat(u'b', kMax)},
      // A surrogate pair across the limit is not split.
      {"surrogate pair", std::string(kMax - 1, 'c') + u8"\U0001F600" + "d", Repeat(u'c', kMax - 1)},
  };
  for (const Case& c : cases) {
    SettingsFile ini =
        SettingsFile::Parse("[PROXY]\nAutoScriptURL=" + c.value + "\nServer=" + c.value +
                            "\nUserName=" + c.value + "\nPassword=" + c.value + "\n");
    ProxySettings proxy;
    settings::ReadProxySettings(&ini, &proxy);
    EXPECT_EQ(proxy.auto_script_url, c.expected) << c.name;
    EXPECT_EQ(proxy.server, c.expected) << c.name;
    EXPECT_EQ(proxy.user_name, c.expected) << c.name;
    EXPECT_EQ(proxy.password, c.expected) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Time-outs of the system settings file

TEST(ReadTimeouts, KeysAtTheTopOrInGeneral) {
  // Numbers are read as 32 unsigned bits, decimal or hexadecimal (0x3E8 is 1000), and stored in an
  // int: 4294967295 becomes -1, while 4294967296 no longer fits and counts as no number. Zero is a
  // value of its own and does not mean the default. Text behind the digits spoils the whole value,
  // so 12x gives the default and not 12.
  struct Case {
    const char* text;
    int connect, send, receive;
  } cases[] = {
      {"", kDefault, kDefault, kDefault},
      {"ConnectTimeout=1000\nSendTimeout=2000\nReceiveTimeout=3000\n", 1000, 2000, 3000},
      {"[General]\nConnectTimeout=1000\nSendTimeout=2000\nReceiveTimeout=3000\n", 1000, 2000, 3000},
      {"[general]\r\nconnecttimeout=4\r\nSENDTIMEOUT=5\r\n", 4, 5, kDefault},
      {"ConnectTimeout=1\n[General]\nReceiveTimeout=3\n", 1, kDefault, 3},
      {"[Other]\nConnectTimeout=1\n[PROXY]\nSendTimeout=2\n", kDefault, kDefault, kDefault},
      {"SendTimeout=0\n", kDefault, 0, kDefault},
      {"ConnectTimeout=0x3E8\n", 1000, kDefault, kDefault},
      {"ConnectTimeout=4294967295\n", -1, kDefault, kDefault},
      {"ReceiveTimeout=\"250\"\n", kDefault, kDefault, 250},
      // Values that are not numbers are ignored.
      {"ConnectTimeout=abc\nSendTimeout=\nReceiveTimeout=12x\n", kDefault, kDefault, kDefault},
      {"ConnectTimeout=4294967296\n", kDefault, kDefault, kDefault},
  };
  for (const Case& c : cases) {
    SettingsFile file = SettingsFile::Parse(c.text);
    // Start values that differ from the default, so a time-out the read left untouched would show.
    Timeouts timeouts{1, 2, 3};
    settings::ReadTimeouts(&file, &timeouts);
    SCOPED_TRACE(c.text);
    ExpectTimeouts(timeouts, c.connect, c.send, c.receive);
  }
}

TEST(ReadTimeouts, MissingFileGivesDefaults) {
  Timeouts timeouts{1, 2, 3};
  settings::ReadTimeouts(nullptr, &timeouts);
  ExpectTimeouts(timeouts, kDefault, kDefault, kDefault);
}

// ---------------------------------------------------------------------------
// Reading both files at load

class LoadConfigurationTest : public ::testing::Test {
 protected:
  // The module directory ends in a slash because the file name is appended to it directly, here
  // and in WriteIni. The record starts out filled, so a test that expects defaults proves that
  // loading has set them.
  LoadConfigurationTest()
      : module_dir_(dir_.File("lib") + "/"), system_dir_(dir_.File("xdg")), xdg_(nullptr) {
    fs::create_directories(module_dir_);
    fs::create_directories(fs::path(system_dir_) / "Halvorn Systems,Inc.");
    state_->proxy = Earlier();
    state_->timeouts = Timeouts{1, 2, 3};
  }

  // The first directory of the list does not exist, so the search has to go on to the second. Call
  // this before LoadConfiguration, which otherwise sees the environment of the machine the test
  // runs on.
  void PointXdgAtSystemDir() {
    std::string list = dir_.File("missing") + ":" + system_dir_;
    xdg_ = std::make_unique<ScopedEnv>("XDG_CONFIG_DIRS", list.c_str());
  }
  void WriteIni(const std::string& text) { WriteFile(module_dir_ + "Kolvarin.ini", text); }
  void WriteSystem(const std::string& text) {
    WriteFile(system_dir_ + "/Halvorn Systems,Inc./Kolvarin.conf", text);
  }

  // The order of these members counts: they are initialised from top to bottom, and the two paths
  // below are made from dir_, which must exist by then.
  TempDir dir_;
  std::string module_dir_;
  std::string system_dir_;
  std::unique_ptr<ScopedEnv> xdg_;
  std::unique_ptr<SessionState> state_ = std::make_unique<SessionState>();
};

TEST_F(LoadConfigurationTest, ReadsProxyFromModuleIniAndTimeoutsFromSystemFile) {
  // Each file is read for its own settings only.
  WriteIni(
      "[PROXY]\r\nSetting=3\r\nServer=proxy.example\r\nPort=3128\r\n"
      "UserName=u\r\nPassword=p\r\n"
      "[General]\r\nConnectTimeout=1\r\n");
  // The [PROXY] section here and the [General] section of the ini above are decoys: each holds a
  // key that belongs to the other file.
  WriteSystem("[General]\nReceiveTimeout=1234\nSendTimeout=0x10\n[PROXY]\nServer=wrong\n");
  PointXdgAtSystemDir();
  settings::LoadConfiguration(module_dir_, *state_);
  ProxySettings expected;
  expected.setting = 3;
  expected.server = u"proxy.example";
  expected.port = 3128;
  expected.user_name = u"u";
  expected.password = u"p";
  ExpectProxy(state_->proxy, expected);
  // The connect time-out stays at the default although the ini says 1, and 0x10 is read as 16.
  ExpectTimeouts(state_->timeouts, kDefault, 16, 1234);
}

TEST_F(LoadConfigurationTest, ExchangeLimitsFromSectionConnection) {
  // The limits come from the ini beside the module, like the proxy; no system file is written
  // here.
  WriteIni("[PROXY]\nSetting=0\n[CONNECTION]\nTotalTimeout=45000\nMaxAnswerSize=1048576\n");
  PointXdgAtSystemDir();
  settings::LoadConfiguration(module_dir_, *state_);
  EXPECT_EQ(state_->limits.total_timeout, 45000);
  EXPECT_EQ(state_->limits.max_answer_size, 1048576);
}

TEST(ExchangeLimits, ReadAsTheSectionSays) {
  // The two limits treat zero differently: a total time-out of 0 is kept as 0, a size of 0 gives
  // the default size. A negative total, or a number with text behind it such as 5000ms, gives the
  // default instead of a part of the value.
  struct Case {
    const char* section;
    int total;
    int size;
  } cases[] = {
      {"", kolvarin::kTotalTimeoutFromTimeouts, kolvarin::kDefaultMaxAnswerSize},
      {"TotalTimeout=5000", 5000, kolvarin::kDefaultMaxAnswerSize},
      {"TotalTimeout=0", 0, kolvarin::kDefaultMaxAnswerSize},
      {"TotalTimeout=-5", kolvarin::kTotalTimeoutFromTimeouts, kolvarin::kDefaultMaxAnswerSize},
      {"TotalTimeout=abc", kolvarin::kTotalTimeoutFromTimeouts, kolvarin::kDefaultMaxAnswerSize},
      {"TotalTimeout=5000ms", kolvarin::kTotalTimeoutFromTimeouts,
       kolvarin::kDefaultMaxAnswerSize},
      {"MaxAnswerSize=4096", kolvarin::kTotalTimeoutFromTimeouts, 4096},
      {"MaxAnswerSize=0", kolvarin::kTotalTimeoutFromTimeouts, kolvarin::kDefaultMaxAnswerSize},
      {"maxanswersize=77\ntotaltimeout=9", 9, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    SettingsFile ini = SettingsFile::Parse(std::string("[Connection]\n") + c.section + "\n");
    kolvarin::ExchangeLimits limits;
    // Neither a default nor a value from the table, so a limit that was not written is noticed.
    limits.total_timeout = 123;
    limits.max_answer_size = 456;
    settings::ReadExchangeLimits(&ini, &limits);
    EXPECT_EQ(limits.total_timeout, c.total);
    EXPECT_EQ(limits.max_answer_size, c.size);
  }
}

TEST(ExchangeLimits, SetByTheExports) {
  // A reference into the session, so each check sees what the call before it stored. The last
  // calls put both limits back to their defaults, which matters because the session outlives this
  // test.
  kolvarin::ExchangeLimits& limits = Session().limits;
  EXPECT_EQ(settings::SetTotalTimeout(7000), 0);
  EXPECT_EQ(limits.total_timeout, 7000);
  // A refused value returns -1 and leaves the stored one alone. For the total time-out -1 itself
  // is accepted and selects kTotalTimeoutFromTimeouts; refusal begins at -2. For the size below,
  // -1 is already refused and 0 selects the default.
  EXPECT_EQ(settings::SetTotalTimeout(-2), -1);
  EXPECT_EQ(limits.total_timeout, 7000);
  EXPECT_EQ(settings::SetTotalTimeout(-1), 0);
  EXPECT_EQ(limits.total_timeout, kolvarin::kTotalTimeoutFromTimeouts);
  EXPECT_EQ(settings::SetMaxAnswerSize(2048), 0);
  EXPECT_EQ(limits.max_answer_size, 2048);
  EXPECT_EQ(settings::SetMaxAnswerSize(-1), -1);
  EXPECT_EQ(limits.max_answer_size, 2048);
  EXPECT_EQ(settings::SetMaxAnswerSize(0), 0);
  EXPECT_EQ(limits.max_answer_size, kolvarin::kDefaultMaxAnswerSize);
}

TEST_F(LoadConfigurationTest, NoFilesGiveDefaults) {
  PointXdgAtSystemDir();  // the directory exists, the file does not
  settings::LoadConfiguration(module_dir_, *state_);
  ExpectProxy(state_->proxy, ProxySettings());
  ExpectTimeouts(state_->timeouts, kDefault, kDefault, kDefault);
}

TEST_F(LoadConfigurationTest, UnknownModuleDirectoryReadsNoIni) {
  // An empty module directory must not mean the current directory.
  WriteFile(dir_.File("Kolvarin.ini"), "[PROXY]\nServer=from cwd\n");
  std::string cwd = fs::current_path().string();
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  // XDG_CONFIG_DIRS is not redirected here, so the time-outs may come from the machine's own
  // files; that is why the proxy alone is checked.
  settings::LoadConfiguration("", *state_);
  // The working directory belongs to the whole process, so it is put back before the result is
  // examined and before the temporary directory goes.
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  ExpectProxy(state_->proxy, ProxySettings());
}

// ---------------------------------------------------------------------------
// Port texts

TEST(ParsePortText, ReadsAsStrtolWithBaseZero) {
  // The prefix picks the base: 0x1F90 is 8080, 010 is 8, and 089 is octal that ends before the 8,
  // leaving 0. Leading blanks and a sign are taken and text behind the number is dropped, so "
  // 42x" gives 42, where a time-out in a file would be rejected. Values too large for an int stop
  // at its limits; a 64-bit long would still hold 99999999999, so the result of strtol alone does
  // not give this. The range of real ports is not enforced: -1 stays -1.
  struct Case {
    std::u16string text;
    int port;
  } cases[] = {
      {u"8080", 8080},
      {u"0x1F90", 8080},
      {u"0X1f90", 8080},
      {u"010", 8},
      {u"0", 0},
      {u"", 0},
      {u"abc", 0},
      {u" 42x", 42},
      {u"\t+7", 7},
      {u"-1", -1},
      {u"089", 0},  // octal stops at 8
      {u"0x", 0},
      {u"0xZ", 0},
      {u"８０８０", 0},  // full-width digits are no digits
      {u"99999999999", INT_MAX},
      {u"-99999999999", INT_MIN},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The failure message is narrow text, so units outside ASCII are shown as question marks.
    for (char16_t u : c.text) shown += u < 0x80 ? static_cast<char>(u) : '?';
    EXPECT_EQ(settings::ParsePortText(c.text), c.port) << "text: \"" << shown << "\"";
  }
}

// ---------------------------------------------------------------------------
// The configuration functions on the session

struct Box {
  std::string text;
  std::string caption;
  int buttons;
};

// Runs the configuration functions against the process-wide session and collects the message boxes
// they raise in boxes_, so that tests can check both what was stored and what was shown.
class ProxyFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The session keeps what earlier tests stored, so each test begins from the same known record.
    Session().proxy = Earlier();
    Session().timeouts = Timeouts();
    kolvarin::platform::SetMessageBoxHandler(&Record, &boxes_);
  }
  // The handler holds a pointer to boxes_, which dies with the fixture; left in place, a later
  // message box would write into freed memory.
  void TearDown() override { kolvarin::platform::SetMessageBoxHandler(nullptr, nullptr); }

  // Static because the handler is a plain function pointer; the list to fill arrives through
  // context. The texts are copied into strings, so they remain readable after the call returns.
  static int Record(const char* text, const char* caption, int buttons, void* context) {
    static_cast<std::vector<Box>*>(context)->push_back({text, caption, buttons});
    return 1;
  }

  void ExpectBoxes(const std::vector<Box>& expected) {
    // Fatal on purpose: the loop below indexes both lists and must not run when their lengths
    // differ.
    ASSERT_EQ(boxes_.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(boxes_[i].text, expected[i].text) << "box " << i;
      EXPECT_EQ(boxes_[i].caption, expected[i].caption) << "box " << i;
      EXPECT_EQ(boxes_[i].buttons, 0) << "box " << i;
    }
  }

  std::vector<Box> boxes_;
};

// Caption of the first box, whose text is the name of the function called. The captions below
// belong to the boxes that show single arguments.
constexpr const char kCaption[] = "RVServiceConnection";
constexpr const char kServerCaption[] = "In NVX_RVWS_SetProxy2 ServerName";
constexpr const char kPortCaption[] = "In NVX_RVWS_SetProxy2 ServerPort";
constexpr const char kUserCaption[] = "In NVX_RVWS_SetProxy2 UserName";

TEST_F(ProxyFunctions, SetProxyShowsButChangesNothing) {
  const std::string server = Sjis(u8"代理サーバ");
  // Here 0 is the normal result, whereas SetProxy2 and SetProxy3 return 1 when they have stored
  // the proxy. The server goes in as code page 932 and is shown in the box as UTF-8.
  EXPECT_EQ(settings::SetProxy(server.c_str(), "unused", "user", "secret"), 0);
  ExpectProxy(Session().proxy, Earlier());
  ExpectBoxes({{"NVX_RVWS_SetProxy", kCaption, 0},
               {u8"代理サーバ", kServerCaption, 0},
               {"user", kUserCaption, 0}});
}

TEST_F(ProxyFunctions, SetProxyWithAMissingArgument) {
  struct Case {
    const char *server, *unused, *user, *password;
    int result;
  } cases[] = {
      {"s", nullptr, "u", "p", 0},  // the second argument plays no part
      {nullptr, "x", "u", "p", -1},
      {"s", "x", nullptr, "p", -1},
      {"s", "x", "u", nullptr, -1},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    EXPECT_EQ(settings::SetProxy(c.server, c.unused, c.user, c.password), c.result);
    ExpectProxy(Session().proxy, Earlier());
    // All three boxes appear even when an argument is missing; only the result tells the cases
    // apart.
    ASSERT_EQ(boxes_.size(), 3u);
    EXPECT_EQ(boxes_[0].caption, kCaption);
    EXPECT_EQ(boxes_[1].caption, kServerCaption);
    EXPECT_EQ(boxes_[2].caption, kUserCaption);
    for (const Box& box : boxes_) EXPECT_NE(box.text, "p");  // no password shown
  }
}

TEST_F(ProxyFunctions, SetProxy2StoresANamedProxy) {
  const std::string server = Sjis(u8"代理.example");
  const std::string user = Sjis(u8"山田");
  const std::string password = Sjis(u8"秘密");
  // The setting becomes 35 whatever it was before (7 here), and the port text follows the rules of
  // ParsePortText, so 0x1F90 is stored as 8080.
  EXPECT_EQ(settings::SetProxy2(server.c_str(), "0x1F90", user.c_str(), password.c_str()), 1);
  ProxySettings expected = Earlier();  // the script URL stays
  expected.setting = 35;
  expected.server = u"代理.example";
  expected.port = 8080;
  expected.user_name = u"山田";
  expected.password = u"秘密";
  ExpectProxy(Session().proxy, expected);
  // One box for the name and one for each argument except the password, in this order.
  ExpectBoxes({{"NVX_RVWS_SetProxy2", kCaption, 0},
               {u8"代理.example", kServerCaption, 0},
               {"0x1F90", kPortCaption, 0},
               {u8"山田", kUserCaption, 0}});
}

TEST_F(ProxyFunctions, SetProxy2And3WithANullArgumentChangeNothing) {
  struct Function {
    const char* name;
    int (*call)(const char*, const char*, const char*, const char*);
  } functions[] = {{"NVX_RVWS_SetProxy2", settings::SetProxy2},
                   {"NVX_RVWS_SetProxy3", settings::SetProxy3}};
  for (const Function& f : functions) {
    // Each argument is null in turn. The ones before it are valid, so this also shows that nothing
    // is stored until all four have been checked: with a null password, the server must still be
    // the earlier one. The name box comes up even so.
    for (int missing = 0; missing < 4; ++missing) {
      const char* args[4] = {"server", "8080", "user", "password"};
      args[missing] = nullptr;
      boxes_.clear();
      SCOPED_TRACE(std::string(f.name) + ", null argument " + std::to_string(missing + 1));
      EXPECT_EQ(f.call(args[0], args[1], args[2], args[3]), 0);
      ExpectProxy(Session().proxy, Earlier());
      ExpectBoxes({{f.name, kCaption, 0}});
    }
  }
}

TEST_F(ProxyFunctions, SetProxy3StoresWithASingleBox) {
  const std::string server = Sjis(u8"代理.example");
  const std::string user = Sjis(u8"山田");
  // The same storing as SetProxy2, but no argument is shown. The port 010 is octal and becomes 8.
  EXPECT_EQ(settings::SetProxy3(server.c_str(), "010", user.c_str(), "pw"), 1);
  ProxySettings expected = Earlier();
  expected.setting = 35;
  expected.server = u"代理.example";
  expected.port = 8;
  expected.user_name = u"山田";
  expected.password = u"pw";
  ExpectProxy(Session().proxy, expected);
  ExpectBoxes({{"NVX_RVWS_SetProxy3", kCaption, 0}});
}

// Runs the same SetProxy3 call after different events that could leave something behind: a failed
// conversion, a UTF-16 call, another proxy and a changed locale. The stored texts must come out
// the same each time, so the conversion may not depend on the locale or on earlier calls.
TEST_F(ProxyFunctions, SetProxy3ConvertsTheSameWhateverCameBefore) {
  const std::string server = Sjis(u8"東京～代理");
  const std::string user = Sjis(u8"ユーザー");
  const std::string bad = "a\x81";  // a lead byte without its trail
  struct Before {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture; the invalid text is handed in as an
    // argument instead.
    void (*run)(const std::string& bad);
  } befores[] = {
      {"nothing", [](const std::string&) {}},
      {"an invalid text",
       [](const std::string& b) {
         settings::SetProxyInfoA(0, b.c_str(), b.c_str(), b.c_str(), b.c_str(), b.c_str());
       }},
      {"a UTF-16 call",
       [](const std::string&) { settings::SetProxyInfoW(1, u"他", u"別", u"1", u"人", u"鍵"); }},
      {"SetProxy2",
       [](const std::string&) {
         std::string other = Sjis(u8"大阪");
         settings::SetProxy2(other.c_str(), "1", other.c_str(), other.c_str());
       }},
      {"a UTF-8 locale", [](const std::string&) { std::setlocale(LC_ALL, "C.UTF-8"); }},
  };
  for (const Before& before : befores) {
    SCOPED_TRACE(before.name);
    before.run(bad);
    ASSERT_EQ(settings::SetProxy3(server.c_str(), "80", user.c_str(), server.c_str()), 1);
    EXPECT_EQ(Session().proxy.server, u"東京～代理");
    EXPECT_EQ(Session().proxy.user_name, u"ユーザー");
    EXPECT_EQ(Session().proxy.password, u"東京～代理");
    EXPECT_EQ(Session().proxy.port, 80);
    EXPECT_EQ(Session().proxy.setting, 35);
  }
  // The locale belongs to the process, so it goes back to the one a C++ program starts with.
  std::setlocale(LC_ALL, "C");
}

// SetProxyInfoA and SetProxyInfo2 take code page 932 texts.
using NarrowInfo = int (*)(int, const char*, const char*, const char*, const char*, const char*);
// Both functions have to behave alike, so the tests below run each of them through the same steps.
struct NarrowFunction {
  const char* name;
  NarrowInfo call;
};
const NarrowFunction kNarrowFunctions[] = {{"SetProxyInfoA", settings::SetProxyInfoA},
                                           {"SetProxyInfo2", settings::SetProxyInfo2}};

TEST_F(ProxyFunctions, SetProxyInfoReplacesTheGivenFields) {
  const std::string url = Sjis(u8"http://代理/p.pac");
  const std::string server = Sjis(u8"代理.example");
  const std::string user = Sjis(u8"山田");
  const std::string password = Sjis(u8"秘密～");
  for (const NarrowFunction& f : kNarrowFunctions) {
    SCOPED_TRACE(f.name);
    // Filled again for each function, or the second one would pass on what the first had stored.
    Session().proxy = Earlier();
    EXPECT_EQ(f.call(3, url.c_str(), server.c_str(), "0x50", user.c_str(), password.c_str()), 0);
    // Built from the defaults and not from Earlier(): all five texts are given, so nothing of the
    // earlier record may remain. The port 0x50 is 80.
    ProxySettings expected;
    expected.setting = 3;
    expected.auto_script_url = u"http://代理/p.pac";
    expected.server = u"代理.example";
    expected.port = 80;
    expected.user_name = u"山田";
    expected.password = u"秘密～";
    ExpectProxy(Session().proxy, expected);
  }
  EXPECT_TRUE(boxes_.empty());
}

// Null keeps a field while an empty text is a value. The calls build on each other and expected is
// carried along, so a field changed by one call must survive the next. The setting has no "not
// given" form and is replaced each time.
TEST_F(ProxyFunctions, SetProxyInfoKeepsTheFieldsNotGiven) {
  for (const NarrowFunction& f : kNarrowFunctions) {
    SCOPED_TRACE(f.name);
    Session().proxy = Earlier();
    EXPECT_EQ(f.call(19, "http://wpad/x.pac", nullptr, nullptr, nullptr, nullptr), 0);
    ProxySettings expected = Earlier();
    expected.setting = 19;
    expected.auto_script_url = u"http://wpad/x.pac";
    ExpectProxy(Session().proxy, expected);

    // The empty port text is stored as port 0; the null texts around it leave their fields alone.
    EXPECT_EQ(f.call(0, nullptr, nullptr, "", nullptr, nullptr), 0);
    expected.setting = 0;
    expected.port = 0;
    ExpectProxy(Session().proxy, expected);

    EXPECT_EQ(f.call(1, nullptr, "s", nullptr, "u", nullptr), 0);
    expected.setting = 1;
    expected.server = u"s";
    expected.user_name = u"u";
    ExpectProxy(Session().proxy, expected);
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ProxyFunctions, SetProxyInfoWTakesUtf16) {
  // The null script URL keeps the earlier one, which expected still holds from Earlier().
  EXPECT_EQ(settings::SetProxyInfoW(35, nullptr, u"代理.example", u"010", u"山田", u"秘密"), 0);
  ProxySettings expected = Earlier();
  expected.setting = 35;
  expected.server = u"代理.example";
  expected.port = 8;
  expected.user_name = u"山田";
  expected.password = u"秘密";
  ExpectProxy(Session().proxy, expected);

  // The reverse of the call above: the script URL changes, and the server, port and user stored a
  // moment ago stay.
  EXPECT_EQ(settings::SetProxyInfoW(16, u"http://wpad/w.pac", nullptr, nullptr, nullptr, nullptr),
            0);
  expected.setting = 16;
  expected.auto_script_url = u"http://wpad/w.pac";
  ExpectProxy(Session().proxy, expected);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ProxyFunctions, StoredTextsAreCutTo2047Units) {
  const std::string long_sjis = Sjis(Repeat(u8"あ", 3000));
  const std::string long_ascii(5000, 'a');
  // 2046 units and then a pair, 2048 in all, so the limit of 2047 falls between the two halves of
  // the pair.
  const std::u16string pair_across = Repeat(u'c', kMax - 1) + u"\U0001F600";

  // The server text has 6000 bytes but 3000 characters, and 2047 whole characters are expected:
  // the cut counts converted units, so it does not fall inside a double-byte character.
  ASSERT_EQ(settings::SetProxy2(long_sjis.c_str(), "1", long_ascii.c_str(), long_sjis.c_str()), 1);
  EXPECT_EQ(Session().proxy.server, Repeat(u'あ', kMax));
  EXPECT_EQ(Session().proxy.user_name, Repeat(u'a', kMax));
  EXPECT_EQ(Session().proxy.password, Repeat(u'あ', kMax));

  ASSERT_EQ(settings::SetProxyInfoA(1, long_ascii.c_str(), nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Session().proxy.auto_script_url, Repeat(u'a', kMax));

  std::u16string long_utf16 = Repeat(u'w', 3000);
  ASSERT_EQ(settings::SetProxyInfoW(1, long_utf16.c_str(), pair_across.c_str(), nullptr, nullptr,
                                    nullptr),
            0);
  EXPECT_EQ(Session().proxy.auto_script_url, Repeat(u'w', kMax));
  EXPECT_EQ(Session().proxy.server, Repeat(u'c', kMax - 1));  // the pair is not split
}

TEST_F(ProxyFunctions, SetTimeout) {
  // One negative value refuses the whole call, whichever place it has, and the two good values are
  // not stored either. Zero and INT_MAX are both accepted. A file differs here: 4294967295 read
  // from it is stored as -1.
  struct Case {
    int connect, send, receive;
    int result;
  } cases[] = {
      {1000, 2000, 3000, 0},
      {0, 0, 0, 0},
      {INT_MAX, 1, 2, 0},
      {-1, 1000, 1000, -1},
      {1000, -1, 1000, -1},
      {1000, 1000, -1, -1},
      {INT_MIN, INT_MIN, INT_MIN, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.connect << ", " << c.send << ", " << c.receive);
    // Set again for each case, so a refused call can be seen to leave 11, 22 and 33 behind.
    Session().timeouts = Timeouts{11, 22, 33};
    EXPECT_EQ(settings::SetTimeout(c.connect, c.send, c.receive), c.result);
    if (c.result == 0) {
      ExpectTimeouts(Session().timeouts, c.connect, c.send, c.receive);
    } else {
      ExpectTimeouts(Session().timeouts, 11, 22, 33);
    }
  }
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
