// Where the Windows build finds its settings: the network time-outs in the
// registry key HKEY_LOCAL_MACHINE\SOFTWARE\Halvorn Systems,Inc.\Kolvarin,
// the proxy settings in Kolvarin.ini beside the DLL, read with the profile
// functions, both once at load.
#include "frame/settings.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kolvarin.h"
#include "platform/settings_file.h"
#include "support/soap_server.h"
#include "support/test_support.h"

namespace {

using kolvarin_test::SoapReply;
using kolvarin_test::SoapServer;
using kolvarin_test::TempDir;

// Checks the settings at two levels. The RegistryTimeouts cases write values under this key and
// call the reading code directly in the test process; most ModuleSettings tests load a private
// copy of the DLL and watch what its requests do. The DLL reads its settings once while loading,
// so the key or the ini file must be in place before a LoadedCopy is made. The key is one for the
// whole machine, so tests that depend on it can't run at the same time.
constexpr char kKey[] = "SOFTWARE\\Halvorn Systems,Inc.\\Kolvarin";

// The key with the values given, while the object lives; it is removed
// afterwards.
class MachineKey {
 public:
  // The type and the bytes are independent, so a case can store bytes that don't fit the type.
  struct Value {
    const char* name;
    DWORD type;
    std::string bytes;
  };
  // Needs the right to write below HKEY_LOCAL_MACHINE. The caller asserts ok() before relying on
  // the values.
  explicit MachineKey(const std::vector<Value>& values) {
    HKEY key = nullptr;
    ok_ = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                          nullptr) == ERROR_SUCCESS;
    if (!ok_) return;
    for (const Value& v : values) {
      // After the first failed write the && skips the remaining ones, and ok_ stays false.
      ok_ = ok_ &&
            RegSetValueExA(key, v.name, 0, v.type, reinterpret_cast<const BYTE*>(v.bytes.data()),
                           static_cast<DWORD>(v.bytes.size())) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
  }
  // Removes the key together with its values, so the next case starts without it; the parent key
  // stays.
  ~MachineKey() { RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey); }
  MachineKey(const MachineKey&) = delete;
  MachineKey& operator=(const MachineKey&) = delete;

  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// The length is given explicitly so that zero bytes are kept: 1000 becomes the bytes E8 03 00 00.
std::string Dword(DWORD value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

// Follows the path to the settings, loads them and reads the time-outs. Without a path or a key
// the reader gets null, and the NoKey case expects the defaults from it.
kolvarin::Timeouts ReadMachineTimeouts() {
  std::optional<kolvarin::platform::SettingsFile> key;
  if (std::optional<std::string> path = kolvarin::platform::SystemSettingsPath()) {
    key = kolvarin::platform::SettingsFile::Load(*path);
  }
  kolvarin::Timeouts timeouts;
  // No case expects -7, so a field that ReadTimeouts leaves untouched is noticed.
  timeouts.connect = timeouts.send = timeouts.receive = -7;
  kolvarin::settings::ReadTimeouts(key ? &*key : nullptr, &timeouts);
  return timeouts;
}

struct KeyCase {
  const char* name;
  std::vector<MachineKey::Value> values;
  int connect, send, receive;
};

class RegistryTimeouts : public ::testing::TestWithParam<KeyCase> {};

// Each value is read as four bytes whatever its type; one that is empty or
// larger than four bytes is ignored.
TEST_P(RegistryTimeouts, AreReadAsThirtyTwoBitNumbers) {
  const KeyCase& c = GetParam();
  std::optional<MachineKey> key;
  // NoKey and EmptyKey both have no values, so the name tells them apart. For NoKey nothing is
  // created, and the machine must not have the key already. The std::string makes this a
  // comparison of text, not of pointers.
  if (!c.values.empty() || std::string(c.name) == "EmptyKey") {
    // Built in place, because a MachineKey can't be copied. It lives to the end of the test, past
    // the reading below.
    key.emplace(c.values);
    ASSERT_TRUE(key->ok());
  }
  kolvarin::Timeouts t = ReadMachineTimeouts();
  EXPECT_EQ(t.connect, c.connect);
  EXPECT_EQ(t.send, c.send);
  EXPECT_EQ(t.receive, c.receive);
}

// 0xFFFFFFFF comes back as -1 because the fields are signed. The two bytes E8 03 are completed
// with zeros to 0x03E8, which is 1000. "5000" is given with length 5 to include its terminator: at
// five bytes it is too large, while at four it would be read as a number.
INSTANTIATE_TEST_SUITE_P(
    Win, RegistryTimeouts,
    ::testing::Values(KeyCase{"NoKey", {}, 600000, 600000, 600000},
                      KeyCase{"EmptyKey", {}, 600000, 600000, 600000},
                      KeyCase{"Dwords",
                              {{"ConnectTimeout", REG_DWORD, Dword(1000)},
                               {"SendTimeout", REG_DWORD, Dword(0)},
                               {"ReceiveTimeout", REG_DWORD, Dword(0xFFFFFFFF)}},
                              1000,
                              0,
                              -1},
                      KeyCase{"TypeIgnored",
                              {{"ConnectTimeout", REG_BINARY, std::string("\xE8\x03", 2)},
                               {"SendTimeout", REG_BINARY, Dword(2500)}},
                              1000,
                              2500,
                              600000},
                      KeyCase{"TooLargeOrEmptyIgnored",
                              {{"ConnectTimeout", REG_SZ, std::string("5000\0", 5)},
                               {"SendTimeout", REG_BINARY, std::string()},
                               {"ReceiveTimeout", REG_QWORD, std::string(8, '\x01')}},
                              600000,
                              600000,
                              600000}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// A copy of Kolvarin.dll in a directory of its own, loaded while the object
// lives, with its functions found by name.
class LoadedCopy {
 public:
  // The copy has its own path, so Windows loads it as a separate module with its own state, and it
  // reads its settings afresh. The source is found in the current directory, and copy_file throws
  // if it is missing.
  explicit LoadedCopy(const TempDir& dir) {
    path_ = dir.File("Kolvarin.dll");
    std::filesystem::copy_file("Kolvarin.dll", path_);
    module_ = LoadLibraryA(path_.c_str());
  }
  ~LoadedCopy() {
    // The tests declare the directory before the copy, so the DLL is unloaded first; Windows does
    // not delete the file of a loaded DLL.
    if (module_ != nullptr) FreeLibrary(module_);
  }
  LoadedCopy(const LoadedCopy&) = delete;
  LoadedCopy& operator=(const LoadedCopy&) = delete;

  bool ok() const { return module_ != nullptr; }
  template <typename F>
  F* Get(const char* name) const {
    // F is taken on trust and must match the export's signature. An unknown name gives null.
    return reinterpret_cast<F*>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }
  // Asks for service message 1 at url; the call's result.
  int AskMessage(const std::string& url, char (&out)[512]) const {
    // Zeroed, so the fields other than the URL are empty. The environment must be set before the
    // message is asked for.
    Environ env{};
    kolvarin_test::SetText(env.WSURL, url);
    Get<int(Environ*)>("NVX_RVWS_SetEnviron")(&env);
    std::memset(out, 0, sizeof out);
    return Get<int(int, char*)>("NVX_RVWS_GetRVWSMessage")(1, out);
  }

 private:
  std::string path_;
  HMODULE module_ = nullptr;
};

const char kAnswer[] =
    "<GetRVWSMessageResponse xmlns=\"http://example.invalid/RVWS\">"
    "<GetRVWSMessageResult>answered</GetRVWSMessageResult></GetRVWSMessageResponse>";

TEST(ModuleSettings, KolvarinIniBesideTheDllNamesTheProxy) {
  SoapServer service;
  SoapServer proxy;
  proxy.SetStandingReply(SoapReply(kAnswer));
  TempDir dir;
  // Written as users write it: spaces, another case, a quoted value.
  kolvarin_test::WriteFile(dir.File("Kolvarin.ini"),
                           "; the proxy of this office\r\n[proxy]\r\n setting = 3 \r\n"
                           "Server=\"127.0.0.1\"\r\nPORT=" +
                               std::to_string(proxy.port()) + "\r\n");
  // Loaded after the ini file is written; the other way round the copy would not see it.
  LoadedCopy library(dir);
  ASSERT_TRUE(library.ok()) << GetLastError();
  // The service by another name than the proxy's (see proxy_modes_test.cc).
  std::string url = "http://localhost:" + std::to_string(service.port()) + "/RVWS/Service.asmx";
  char out[512];
  ASSERT_EQ(library.AskMessage(url, out), 1);
  EXPECT_STREQ(out, "answered");
  // The service has no reply prepared and must stay untouched: the answer can come only from the
  // proxy.
  EXPECT_EQ(service.RequestCount(), 0u);
  ASSERT_EQ(proxy.RequestCount(), 1u);
  EXPECT_EQ(proxy.Requests()[0].rfind("POST " + url + " HTTP/1.1\r\n", 0), 0u) << proxy.Head(0);
}

TEST(ModuleSettings, WithoutKolvarinIniTheRequestGoesDirectly) {
  SoapServer service;
  service.SetStandingReply(SoapReply(kAnswer));
  TempDir dir;
  LoadedCopy library(dir);
  ASSERT_TRUE(library.ok());
  char out[512];
  ASSERT_EQ(library.AskMessage(service.Url(), out), 1);
  EXPECT_EQ(service.RequestCount(), 1u);
}

TEST(ModuleSettings, TheRegistrysReceiveTimeoutBoundsTheExchange) {
  MachineKey key({{"ReceiveTimeout", REG_DWORD, Dword(1000)}});
  ASSERT_TRUE(key.ok());
  SoapServer service;
  kolvarin_test::Reply silent;
  // The server takes the request and never answers, so the receive time-out has to end the call.
  silent.kind = kolvarin_test::Reply::Kind::kSilent;
  service.SetStandingReply(silent);
  TempDir dir;
  LoadedCopy library(dir);  // reads the key as it loads
  ASSERT_TRUE(library.ok());
  char out[512];
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(library.AskMessage(service.Url(), out), 0);
  auto took = std::chrono::steady_clock::now() - started;
  // A wide limit, so that a slow machine passes, yet far below a wait under the default of 600000.
  EXPECT_LT(took, std::chrono::seconds(30));
  char message[512] = {};
  // Asked of the same copy, since each loaded module holds its own last error.
  EXPECT_EQ(library.Get<int(char*)>("NVX_KPWS_LastErrorMessage")(message), NVX_ERR_NO_RESPONSE);
}

TEST(ModuleSettings, TheModuleDirectoryIsTheDllsOwn) {
  std::string dir = kolvarin::platform::ModuleDirectory();
  // Stops here when the text is empty, because back() requires at least one character.
  ASSERT_FALSE(dir.empty());
  // The closing backslash lets callers append a file name directly, as the check below does.
  EXPECT_EQ(dir.back(), '\\');
  // The test suite, which holds these objects, lies there.
  EXPECT_NE(GetFileAttributesA((dir + "windows_suite.dll").c_str()), INVALID_FILE_ATTRIBUTES)
      << dir;
}

}  // namespace
