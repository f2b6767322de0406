/*
 * Fills the proxy settings and time-outs from two settings files and lets the exported setters
 * change them afterwards. Loading writes to the state it is given, while the setters write to the
 * one returned by Session() and leave the files alone. Proxy texts from either side are converted
 * to UTF-16 and cut to the field size before they are stored. The setters differ in what they do
 * with null arguments and in which return value means success.
 */
#include "transport/configuration.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/codepage.h"
#include "platform/message_box.h"

namespace kolvarin::transport {
namespace {

constexpr const char* kCaption = "RVServiceConnection";
constexpr const char* kServerNameCaption = "In NVX_RVWS_SetProxy2 ServerName";
constexpr const char* kServerPortCaption = "In NVX_RVWS_SetProxy2 ServerPort";
constexpr const char* kUserNameCaption = "In NVX_RVWS_SetProxy2 UserName";

// A text of a proxy field, cut to the field's 2047 units without splitting a
// surrogate pair.
std::u16string Fit(std::u16string text) {
  if (text.size() > kProxyTextMax) {
    std::size_t n = kProxyTextMax;
    // A high surrogate as the last unit kept would lose its partner, so it is dropped too and the
    // text ends one unit shorter.
    if (text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    text.resize(n);
  }
  return text;
}

std::u16string FromCp932(const char* text) {
  std::u16string out;
  platform::Cp932ToUtf16(text, &out, platform::OnInvalid::kSubstitute);
  return Fit(std::move(out));
}

// Settings files are UTF-8; a file saved in code page 932 is read as such.
std::u16string FromSettingsText(const std::string& text) {
  std::u16string out;
  // UTF-8 is tried first because that conversion can report failure; the code page 932 one
  // substitutes what it cannot read.
  if (!platform::Utf8ToUtf16(text, &out)) {
    platform::Cp932ToUtf16(text, &out, platform::OnInvalid::kSubstitute);
  }
  return Fit(std::move(out));
}

// An integer key as the profile reader reads it: optional sign and decimal
// digits up to the first other character; anything else gives the default.
int ProfileInt(const platform::SettingsFile* ini, const char* key, int fallback) {
  if (ini == nullptr) return fallback;
  std::optional<std::string> text = ini->Get("PROXY", key);
  if (!text) return fallback;
  const char* p = text->c_str();
  char* end = nullptr;
  long long value = std::strtoll(p, &end, 10);
  // A key that is present but starts with no number gives 0, not `fallback`. Only a missing file
  // or key gives `fallback`.
  if (end == p) return 0;
  // strtoll works in long long, so the value is clamped to int and not cut: 4294967297 gives
  // INT_MAX, not 1.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

std::u16string ProfileText(const platform::SettingsFile* ini, const char* key) {
  if (ini == nullptr) return {};
  std::optional<std::string> text = ini->Get("PROXY", key);
  return text ? FromSettingsText(*text) : std::u16string();
}

void Show(const char* text, const char* caption) {
  platform::ShowMessageBox(text != nullptr ? text : "", caption,
                           platform::Buttons::kOk);
}

// The common part of SetProxy2 and SetProxy3: store a named proxy.
bool StoreNamedProxy(const char* server, const char* port, const char* user_name,
                     const char* password) {
  // All four are checked before the session is touched, so a refused call changes nothing. Empty
  // strings pass.
  if (server == nullptr || port == nullptr || user_name == nullptr ||
      password == nullptr) {
    return false;
  }
  ProxySettings& proxy = Session().proxy;
  // Overwrites whatever setting was there; auto_script_url keeps its earlier value.
  proxy.setting = 35;
  proxy.server = FromCp932(server);
  proxy.port = ParsePortText(FromCp932(port));
  proxy.user_name = FromCp932(user_name);
  proxy.password = FromCp932(password);
  return true;
}

// Stores every field whose text is given, converted by `convert`.
template <typename Char, typename Convert>
int StoreProxyInfo(int setting, const Char* auto_script_url, const Char* server,
                   const Char* port, const Char* user_name, const Char* password,
                   Convert convert) {
  // A null text keeps the stored value, while an empty one replaces it. The setting has no such
  // "unchanged" form and is overwritten on each call.
  ProxySettings& proxy = Session().proxy;
  proxy.setting = setting;
  if (auto_script_url != nullptr) proxy.auto_script_url = convert(auto_script_url);
  if (server != nullptr) proxy.server = convert(server);
  if (port != nullptr) proxy.port = ParsePortText(convert(port));
  if (user_name != nullptr) proxy.user_name = convert(user_name);
  if (password != nullptr) proxy.password = convert(password);
  return 0;
}

}  // namespace

// Every field is assigned, so nothing of the earlier settings survives, even without a file.
void ReadProxySettings(const platform::SettingsFile* ini, ProxySettings* proxy) {
  proxy->setting = ProfileInt(ini, "Setting", 0);
  proxy->auto_script_url = ProfileText(ini, "AutoScriptURL");
  proxy->server = ProfileText(ini, "Server");
  // Read as decimal only, unlike the setters' port text: "0x50" gives 0 here but 80 through
  // ParsePortText.
  proxy->port = ProfileInt(ini, "Port", 0);
  proxy->user_name = ProfileText(ini, "UserName");
  proxy->password = ProfileText(ini, "Password");
}

void ReadTimeouts(const platform::SettingsFile* system, Timeouts* timeouts) {
  *timeouts = Timeouts();
  // The defaults are already in place at this point, and a missing file leaves them.
  if (system == nullptr) return;
  struct Key {
    const char* name;
    int Timeouts::*field;
  };
  // Pairs each key with the member it fills, so that one loop handles them all.
  static const Key kKeys[] = {{"ConnectTimeout", &Timeouts::connect},
                              {"SendTimeout", &Timeouts::send},
                              {"ReceiveTimeout", &Timeouts::receive}};
  for (const Key& key : kKeys) {
    // A value may stand at the top of the file or in section General.
    std::optional<std::string> text = system->Get("", key.name);
    // General is consulted only when the key is absent at the top. A top value that cannot be read
    // does not fall back to it; the default stays.
    if (!text) text = system->Get("General", key.name);
    if (!text) continue;
    if (std::optional<int> value = platform::ParseSettingsNumber(*text)) {
      timeouts->*key.field = *value;
    }
  }
}

void LoadConfiguration(const std::string& module_dir, SessionState& state) {
  std::optional<platform::SettingsFile> ini;
  if (!module_dir.empty()) {
    // The name is appended without a separator, so module_dir must end in one. An empty module_dir
    // means no file and thus the defaults.
    ini = platform::SettingsFile::Load(module_dir + "Kolvarin.ini");
  }
  ReadProxySettings(ini ? &*ini : nullptr, &state.proxy);

  std::optional<platform::SettingsFile> system;
  if (std::optional<std::string> path = platform::SystemSettingsPath()) {
    system = platform::SettingsFile::Load(*path);
  }
  ReadTimeouts(system ? &*system : nullptr, &state.timeouts);
}

// Goes through blanks, sign, base prefix and digits in that order, and ends at the first character
// that is no digit of the base.
int ParsePortText(std::u16string_view text) {
  std::size_t i = 0;
  auto is_space = [](char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
  };
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  int base = 10;
  auto is_hex = [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
           (c >= u'A' && c <= u'F');
  };
  // The 0 is left for the digit loop, where it adds nothing. A leading zero thus changes the
  // result: "010" gives 8, and "080" gives 0 because 8 is no octal digit.
  if (i < text.size() && text[i] == u'0') {
    base = 8;
    // "0x" counts as a prefix only with a hexadecimal digit after it; otherwise the 0 is read
    // alone and the "x" ends the number.
    if (i + 2 < text.size() && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
        is_hex(text[i + 2])) {
      base = 16;
      i += 2;
    }
  }
  long long value = 0;
  for (; i < text.size(); ++i) {
    char16_t c = text[i];
    int digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (c >= u'a' && c <= u'z') {
      digit = c - u'a' + 10;
    } else if (c >= u'A' && c <= u'Z') {
      digit = c - u'A' + 10;
    } else {
      break;
    }
    // Letters map to 10 and up, so this test is what stops "80a" at 80 in base 10 yet lets the "a"
    // through in base 16.
    if (digit >= base) break;
    value = value * base + digit;
    // Capping at each step keeps long digit strings from overflowing. The cap is one above INT_MAX
    // so that "-2147483648" still reaches INT_MIN.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// Shows its arguments and checks them for null, but stores nothing in the session. The password is
// tested and not shown.
int SetProxy(const char* server, const char* /*unused*/, const char* user_name,
             const char* password) {
  Show("NVX_RVWS_SetProxy", kCaption);
  Show(server, kServerNameCaption);
  Show(user_name, kUserNameCaption);
  return (server != nullptr && user_name != nullptr && password != nullptr) ? 0
                                                                            : -1;
}

int SetProxy2(const char* server, const char* port, const char* user_name,
              const char* password) {
  Show("NVX_RVWS_SetProxy2", kCaption);
  // Success is 1 and failure 0 here, whereas SetProxy gives 0 and -1. The first box appears even
  // when the call is refused; the settings are stored before the other three are shown.
  if (!StoreNamedProxy(server, port, user_name, password)) return 0;
  Show(server, kServerNameCaption);
  Show(port, kServerPortCaption);
  Show(user_name, kUserNameCaption);
  return 1;
}

int SetProxy3(const char* server, const char* port, const char* user_name,
              const char* password) {
  // Stores the same as SetProxy2 but shows only this one box.
  Show("NVX_RVWS_SetProxy3", kCaption);
  return StoreNamedProxy(server, port, user_name, password) ? 1 : 0;
}

int SetProxyInfoA(int setting, const char* auto_script_url, const char* server,
                  const char* port, const char* user_name, const char* password) {
  return StoreProxyInfo(setting, auto_script_url, server, port, user_name,
                        password, FromCp932);
}

int SetProxyInfoW(int setting, const char16_t* auto_script_url,
                  const char16_t* server, const char16_t* port,
                  const char16_t* user_name, const char16_t* password) {
  return StoreProxyInfo(setting, auto_script_url, server, port, user_name,
                        password,
                        [](const char16_t* text) { return Fit(text); });
}

int SetProxyInfo2(int setting, const char* auto_script_url, const char* server,
                  const char* port, const char* user_name, const char* password) {
  return StoreProxyInfo(setting, auto_script_url, server, port, user_name,
                        password, FromCp932);
}

int SetTimeout(int connect_ms, int send_ms, int receive_ms) {
  // One negative value refuses the whole call and leaves all three time-outs as they were; zero is
  // accepted.
  if (connect_ms < 0 || send_ms < 0 || receive_ms < 0) return -1;
  Session().timeouts = Timeouts{connect_ms, send_ms, receive_ms};
  return 0;
}

}  // namespace kolvarin::transport
