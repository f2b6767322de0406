// The proxy and time-out exports as a caller sees them: results and boxes.
// What they store is checked in tests/unit/configuration_test.cc.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using kolvarin_test::MessageBoxRecorder;
using kolvarin_test::ScopedEnv;
using kolvarin_test::Sjis;
using kolvarin_test::TempDir;
using kolvarin_test::WriteFile;

// Calls the exported proxy and time-out functions and compares the return value and the message
// boxes, which a MessageBoxRecorder made before the call collects. Success differs by function:
// SetProxy gives 0 or -1, SetProxy2 and SetProxy3 give 1 or 0, while the SetProxyInfo functions
// and SetTimeout also have to stay without boxes. Japanese text goes into the narrow functions as
// Shift_JIS and is compared as UTF-8. The last test loads its own copy of the library, because the
// settings files are read at load.
constexpr const char kCaption[] = "RVServiceConnection";
constexpr const char kServerCaption[] = "In NVX_RVWS_SetProxy2 ServerName";
constexpr const char kPortCaption[] = "In NVX_RVWS_SetProxy2 ServerPort";
constexpr const char kUserCaption[] = "In NVX_RVWS_SetProxy2 UserName";

struct ExpectedBox {
  // UTF-8. The u8 literals below convert to std::string only while they are plain char arrays, as
  // they are before C++20.
  std::string text;
  std::string caption;
};

void ExpectBoxes(const MessageBoxRecorder& recorder, const std::vector<ExpectedBox>& expected) {
  const auto& boxes = recorder.boxes();
  // The sizes must agree before the loop indexes both lists. A failed ASSERT leaves only this
  // helper, so the calling test runs on.
  ASSERT_EQ(boxes.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(boxes[i].text, expected[i].text) << "box " << i;
    EXPECT_EQ(boxes[i].caption, expected[i].caption) << "box " << i;
    EXPECT_EQ(boxes[i].buttons, 0) << "box " << i;  // OK alone
  }
}

TEST(SetProxy, ShowsServerAndUserButNeverThePassword) {
  MessageBoxRecorder boxes;
  std::string server = Sjis(u8"代理サーバ");
  std::string user = Sjis(u8"山田");
  EXPECT_EQ(NVX_RVWS_SetProxy(server.c_str(), "ignored", user.c_str(), "secret"), 0);
  ExpectBoxes(boxes, {{"NVX_RVWS_SetProxy", kCaption},
                      {u8"代理サーバ", kServerCaption},
                      {u8"山田", kUserCaption}});
}

TEST(SetProxy, AnyMissingCredentialGivesMinusOne) {
  struct Case {
    const char *server, *unused, *user, *password;
    int result;
  } cases[] = {
      {"s", nullptr, "u", "p", 0},
      {nullptr, "x", "u", "p", -1},
      {"s", "x", nullptr, "p", -1},
      {"s", "x", "u", nullptr, -1},
      {nullptr, nullptr, nullptr, nullptr, -1},
  };
  for (const Case& c : cases) {
    // A fresh recorder for each case keeps the count of three from adding up over the loop.
    MessageBoxRecorder boxes;
    EXPECT_EQ(NVX_RVWS_SetProxy(c.server, c.unused, c.user, c.password), c.result);
    // The three boxes come whatever is missing.
    ASSERT_EQ(boxes.boxes().size(), 3u);
    EXPECT_EQ(boxes.boxes()[0].text, "NVX_RVWS_SetProxy");
    // For the server and user boxes the captions are compared but not the texts, so what a null
    // argument shows as is left open.
    EXPECT_EQ(boxes.boxes()[1].caption, kServerCaption);
    EXPECT_EQ(boxes.boxes()[2].caption, kUserCaption);
    // In the table "p" is the password alone, so a box with that text could only have come from
    // it.
    for (const auto& box : boxes.boxes()) EXPECT_NE(box.text, "p");
  }
}

TEST(SetProxy2, ShowsWhatItStores) {
  MessageBoxRecorder boxes;
  std::string server = Sjis(u8"代理.example");
  std::string user = Sjis(u8"山田");
  // 0x1F90 is 8080, so a box built from the parsed number would show "8080" and fail here.
  EXPECT_EQ(NVX_RVWS_SetProxy2(server.c_str(), "0x1F90", user.c_str(), "secret"), 1);
  // The port as given, not as read.
  ExpectBoxes(boxes, {{"NVX_RVWS_SetProxy2", kCaption},
                      {u8"代理.example", kServerCaption},
                      {"0x1F90", kPortCaption},
                      {u8"山田", kUserCaption}});
}

TEST(SetProxy3, ShowsOneBox) {
  MessageBoxRecorder boxes;
  std::string server = Sjis(u8"代理.example");
  EXPECT_EQ(NVX_RVWS_SetProxy3(server.c_str(), "8080", "user", "secret"), 1);
  ExpectBoxes(boxes, {{"NVX_RVWS_SetProxy3", kCaption}});
}

// SetProxy2 shows four boxes on success but one here, even when only the password is null: all
// four arguments are checked before the server box opens.
TEST(SetProxy2And3, ANullArgumentGivesZeroAfterTheFirstBox) {
  struct Function {
    const char* name;
    int (*call)(const char*, const char*, const char*, const char*);
  } functions[] = {{"NVX_RVWS_SetProxy2", NVX_RVWS_SetProxy2},
                   {"NVX_RVWS_SetProxy3", NVX_RVWS_SetProxy3}};
  for (const Function& f : functions) {
    for (int missing = 0; missing < 4; ++missing) {
      SCOPED_TRACE(std::string(f.name) + ", null argument " + std::to_string(missing + 1));
      const char* args[4] = {"server", "8080", "user", "password"};
      // The array is built anew on each pass, so exactly one argument is null at a time.
      args[missing] = nullptr;
      MessageBoxRecorder boxes;
      EXPECT_EQ(f.call(args[0], args[1], args[2], args[3]), 0);
      ExpectBoxes(boxes, {{f.name, kCaption}});
    }
  }
}

TEST(SetProxyInfo, ReturnsZeroWithoutABox) {
  MessageBoxRecorder boxes;
  std::string server = Sjis(u8"代理.example");
  std::string user = Sjis(u8"山田");
  using Narrow = int (*)(int, const char*, const char*, const char*, const char*, const char*);
  // Both functions share one signature and must answer alike. The null texts give 0 in mode 19 (1
  // + 2 + 16) as well as in mode 0.
  for (Narrow call : {Narrow{NVX_RVWS_SetProxyInfoA}, Narrow{NVX_RVWS_SetProxyInfo2}}) {
    EXPECT_EQ(call(3, "http://wpad/p.pac", server.c_str(), "8080", user.c_str(), "pw"), 0);
    EXPECT_EQ(call(19, "http://wpad/p.pac", nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(call(0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  }
  // The wide form takes char16_t text, hence the u"" literals rather than L"".
  EXPECT_EQ(
      NVX_RVWS_SetProxyInfoW(3, u"http://wpad/p.pac", u"代理.example", u"8080", u"山田", u"pw"), 0);
  EXPECT_EQ(NVX_RVWS_SetProxyInfoW(0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST(SetTimeout, RejectsNegativeValues) {
  struct Case {
    int connect, send, receive;
    int result;
  } cases[] = {
      {1000, 2000, 3000, 0}, {0, 0, 0, 0},         {INT_MAX, INT_MAX, INT_MAX, 0},
      {-1, 1000, 1000, -1},  {1000, -1, 1000, -1}, {1000, 1000, -1, -1},
      {INT_MIN, 0, 0, -1},
  };
  // Zero and INT_MAX are accepted, and one negative value in any position is enough for -1. One
  // recorder spans all the calls, so a box from a rejected one would also be seen.
  MessageBoxRecorder boxes;
  for (const Case& c : cases) {
    EXPECT_EQ(NVX_RVWS_SetTimeout(c.connect, c.send, c.receive), c.result)
        << c.connect << ", " << c.send << ", " << c.receive;
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

// A copy of the library beside settings files it reads at load, however odd
// they are.
TEST(LoadTimeSettings, OddFilesDoNotStopTheLibraryLoading) {
  TempDir dir;
  std::string library = dir.File("libkolvarin.so");
  // dlopen returns the object already in memory when asked for the same file again; a copy is a
  // different file, so its load-time code runs here.
  fs::copy_file(KOLVARIN_LIBRARY_PATH, library);
  std::string long_line(100000, 'x');
  // Port exceeds a 32-bit int, and 0x81 is a Shift_JIS lead byte with no second byte after it.
  WriteFile(dir.File("Kolvarin.ini"),
            "\xEF\xBB\xBF[PROXY]\r\nSetting=0x23\r\nPort=99999999999\r\n"
            "Server=" +
                long_line + "\r\nUserName=\x81\r\nPassword=\xFF\xFE\r\n[\r\n=\r\n");
  fs::create_directories(dir.path() / "xdg" / "Halvorn Systems,Inc.");
  WriteFile((dir.path() / "xdg" / "Halvorn Systems,Inc." / "Kolvarin.conf").string(),
            "ConnectTimeout=" + long_line + "\nSendTimeout=-\n[General\nReceiveTimeout\n");
  // Has to be set before dlopen, since the search path matters while the library loads.
  ScopedEnv xdg("XDG_CONFIG_DIRS", dir.File("xdg").c_str());

  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  // RTLD_LOCAL keeps the copy's symbols out of the global scope, so they are looked up through the
  // handle; a direct call would not reach the copy.
  auto version = reinterpret_cast<int (*)()>(dlsym(handle, "NVX_RVWS_GetLibVersion"));
  auto set_timeout = reinterpret_cast<int (*)(int, int, int)>(dlsym(handle, "NVX_RVWS_SetTimeout"));
  ASSERT_NE(version, nullptr);
  ASSERT_NE(set_timeout, nullptr);
  EXPECT_EQ(version(), 2600);
  EXPECT_EQ(set_timeout(1, 2, 3), 0);
  EXPECT_EQ(dlclose(handle), 0);
}

}  // namespace
