/*
 * Turns settings files and caller arguments into the session's proxy, time-out, limit and feature
 * values. LoadConfiguration reads up to two files and passes each to readers that assign their
 * whole group, so a missing file or key ends in a default. The Set functions later change the same
 * Session() state in place, mostly testing their arguments before the first write so that a
 * refused call leaves it alone. Proxy texts from either route are converted to UTF-16 and pass
 * through Fit, which keeps the length bound of ProxySettings.
 */
#include "frame/settings.h"

#include <optional>

#include "frame/session.h"
#include "platform/codepage.h"
#include "platform/http.h"
#include "platform/message_box.h"
#include "platform/number.h"

namespace kolvarin::settings {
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
    // With 2048 units and a high surrogate at index 2046, its partner at 2047 is about to be cut,
    // so n drops to 2046 and the pair goes as a whole.
    if (text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    text.resize(n);
  }
  return text;
}

// text must not be null; both callers test for that before converting.
std::u16string FromCp932(const char* text) {
  std::u16string out;
  platform::Cp932ToUtf16(text, &out, platform::OnInvalid::kSubstitute);
  return Fit(std::move(out));
}

// Settings files are UTF-8; a file saved in code page 932 is read as such.
std::u16string FromSettingsText(const std::string& text) {
  std::u16string out;
  // The strict UTF-8 reading has to come first: its failure is the only sign that the text is in
  // code page 932, whose own conversion substitutes instead of failing.
  if (!platform::Utf8ToUtf16(text, &out)) {
    platform::Cp932ToUtf16(text, &out, platform::OnInvalid::kSubstitute);
  }
  return Fit(std::move(out));
}

using platform::NumberRule;

// An integer key as the profile reader reads it: blanks, sign and decimal
// digits up to the first other character (none give 0); an absent key gives
// the default.
constexpr NumberRule kProfileNumber{NumberRule::Base::kDecimal, NumberRule::Extent::kLeadingNumber,
                                    NumberRule::Range::kClampToInt};
// A time-out as the registry holds it: a 32-bit number, decimal or 0x
// hexadecimal, and nothing else.
constexpr NumberRule kRegistryNumber{NumberRule::Base::kDecimalOrHex,
                                     NumberRule::Extent::kWholeText, NumberRule::Range::kWrap32};
// A port text as strtol with base 0 reads it.
constexpr NumberRule kPortNumber{NumberRule::Base::kPrefixed, NumberRule::Extent::kLeadingNumber,
                                 NumberRule::Range::kClampToInt};

int ProfileInt(const platform::SettingsFile* ini, const char* key, int fallback) {
  if (ini == nullptr) return fallback;
  std::optional<std::string> text = ini->Get("PROXY", key);
  if (!text) return fallback;
  // A key that is present without digits gives 0, not fallback; "8080/tcp" gives 8080.
  return platform::ParseInteger(*text, kProfileNumber).value_or(0);
}

std::u16string ProfileText(const platform::SettingsFile* ini, const char* key) {
  if (ini == nullptr) return {};
  std::optional<std::string> text = ini->Get("PROXY", key);
  return text ? FromSettingsText(*text) : std::u16string();
}

// Takes a null text as empty because SetProxy shows its arguments before it tests them.
void Show(const char* text, const char* caption) {
  platform::ShowMessageBox(text != nullptr ? text : "", caption, platform::Buttons::kOk);
}

// The common part of SetProxy2 and SetProxy3: store a named proxy.
bool StoreNamedProxy(const char* server, const char* port, const char* user_name,
                     const char* password) {
  // All four are tested before anything is stored, so a refusal never leaves a half-changed proxy.
  // Empty texts are accepted.
  if (server == nullptr || port == nullptr || user_name == nullptr || password == nullptr) {
    return false;
  }
  ProxySettings& proxy = Session().proxy;
  // auto_script_url is not touched here, so one set earlier, from the file or by a SetProxyInfo
  // call, stays in place.
  proxy.setting = 35;
  proxy.server = FromCp932(server);
  proxy.port = ParsePortText(FromCp932(port));
  proxy.user_name = FromCp932(user_name);
  proxy.password = FromCp932(password);
  return true;
}

// Stores every field whose text is given, converted by `convert`.
template <typename Char, typename Convert>
int StoreProxyInfo(int setting, const Char* auto_script_url, const Char* server, const Char* port,
                   const Char* user_name, const Char* password, Convert convert) {
  ProxySettings& proxy = Session().proxy;
  proxy.setting = setting;
  // Null keeps the stored value, while an empty text replaces it, which for the port means 0. The
  // setting above is replaced even when every text is null.
  if (auto_script_url != nullptr) proxy.auto_script_url = convert(auto_script_url);
  if (server != nullptr) proxy.server = convert(server);
  if (port != nullptr) proxy.port = ParsePortText(convert(port));
  if (user_name != nullptr) proxy.user_name = convert(user_name);
  if (password != nullptr) proxy.password = convert(password);
  return 0;
}

}  // namespace

void ReadProxySettings(const platform::SettingsFile* ini, ProxySettings* proxy) {
  proxy->setting = ProfileInt(ini, "Setting", 0);
  proxy->auto_script_url = ProfileText(ini, "AutoScriptURL");
  proxy->server = ProfileText(ini, "Server");
  // The file's port is decimal only, unlike ParsePortText: "010" is 10 here but 8 through
  // SetProxy2, and "0x1F90" is 0 here but 8080 there.
  proxy->port = ProfileInt(ini, "Port", 0);
  proxy->user_name = ProfileText(ini, "UserName");
  proxy->password = ProfileText(ini, "Password");
}

void ReadTimeouts(const platform::SettingsFile* system, Timeouts* timeouts) {
  *timeouts = Timeouts();
  if (system == nullptr) return;
  struct Key {
    const char* name;
    int Timeouts::*field;
  };
  static const Key kKeys[] = {{"ConnectTimeout", &Timeouts::connect},
                              {"SendTimeout", &Timeouts::send},
                              {"ReceiveTimeout", &Timeouts::receive}};
  for (const Key& key : kKeys) {
    // A value may stand at the top of the file or in section General.
    std::optional<std::string> text = system->Get("", key.name);
    // Section General is asked only when the key is absent at the top; a top value that cannot be
    // read still hides it.
    if (!text) text = system->Get("General", key.name);
    if (!text) continue;
    // "0xEA60" sets 60000, while "60s" is not a number as a whole and leaves the default of
    // 600000.
    if (std::optional<int> value = platform::ParseInteger(*text, kRegistryNumber)) {
      timeouts->*key.field = *value;
    }
  }
}

namespace {

// A whole decimal of section CONNECTION; nothing when the key is absent or
// its value is not such a number.
std::optional<int> ConnectionNumber(const platform::SettingsFile& ini, const char* key) {
  // The whole text must be the number, so "30s" gives nothing, where kProfileNumber would give 30.
  static constexpr NumberRule kWhole{NumberRule::Base::kDecimal, NumberRule::Extent::kWholeText,
                                     NumberRule::Range::kClampToInt};
  std::optional<std::string> text = ini.Get("CONNECTION", key);
  return text ? platform::ParseInteger(*text, kWhole) : std::nullopt;
}

}  // namespace

void ReadExchangeLimits(const platform::SettingsFile* ini, ExchangeLimits* limits) {
  *limits = ExchangeLimits();
  if (ini == nullptr) return;
  // A bound that does not read as a number keeps its default: a typing
  // mistake must not lift it.
  auto read = [ini](const char* key) { return ConnectionNumber(*ini, key); };
  // 0 passes because it means no bound. A negative value is ignored, which leaves
  // kTotalTimeoutFromTimeouts.
  if (std::optional<int> total = read("TotalTimeout"); total && *total >= 0) {
    limits->total_timeout = *total;
  }
  // Unlike the total time-out, 0 is not a way to lift this bound: it leaves the default of
  // 268435456 bytes.
  if (std::optional<int> size = read("MaxAnswerSize"); size && *size > 0) {
    limits->max_answer_size = *size;
  }
}

void ReadConnectionFeatures(const platform::SettingsFile* ini, ConnectionFeatures* features) {
  *features = ConnectionFeatures();
  if (ini == nullptr) return;
  // "KeepAlive=2" turns the feature on, although SetKeepAlive refuses 2.
  features->keep_alive = ConnectionNumber(*ini, "KeepAlive").value_or(0) != 0;
  features->compression = ConnectionNumber(*ini, "Compression").value_or(0) != 0;
}

void LoadConfiguration(const std::string& module_dir, SessionState& state) {
  std::optional<platform::SettingsFile> ini;
  if (!module_dir.empty()) {
    ini = platform::SettingsFile::Load(module_dir + "Kolvarin.ini");
  }
  // The readers run even without a file and overwrite their group, so loading again discards what
  // the Set functions stored.
  ReadProxySettings(ini ? &*ini : nullptr, &state.proxy);
  ReadExchangeLimits(ini ? &*ini : nullptr, &state.limits);
  ReadConnectionFeatures(ini ? &*ini : nullptr, &state.features);

  std::optional<platform::SettingsFile> system;
  if (std::optional<std::string> path = platform::SystemSettingsPath()) {
    system = platform::SettingsFile::Load(*path);
  }
  ReadTimeouts(system ? &*system : nullptr, &state.timeouts);
}

int ParsePortText(std::u16string_view text) {
  // Only ASCII units can be part of the number: any other stops it, as a
  // letter would.
  std::string narrow(text.size(), '\x80');
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Other units stay 0x80 instead of being narrowed: a plain cast would turn U+0138 into 0x38,
    // the digit 8, and let it join the number.
    if (text[i] < 0x80) narrow[i] = static_cast<char>(text[i]);
  }
  return platform::ParseInteger(narrow, kPortNumber).value_or(0);
}

// Only shows and tests its arguments; the session's proxy stays as it was. Success is 0 here,
// whereas SetProxy2 and SetProxy3 return 1 for it.
int SetProxy(const char* server, const char* /*unused*/, const char* user_name,
             const char* password) {
  Show("NVX_RVWS_SetProxy", kCaption);
  Show(server, kServerNameCaption);
  Show(user_name, kUserNameCaption);
  return (server != nullptr && user_name != nullptr && password != nullptr) ? 0 : -1;
}

int SetProxy2(const char* server, const char* port, const char* user_name, const char* password) {
  Show("NVX_RVWS_SetProxy2", kCaption);
  // A refused call ends after the first box. The password is stored but not shown.
  if (!StoreNamedProxy(server, port, user_name, password)) return 0;
  Show(server, kServerNameCaption);
  Show(port, kServerPortCaption);
  Show(user_name, kUserNameCaption);
  return 1;
}

int SetProxy3(const char* server, const char* port, const char* user_name, const char* password) {
  Show("NVX_RVWS_SetProxy3", kCaption);
  return StoreNamedProxy(server, port, user_name, password) ? 1 : 0;
}

int SetProxyInfoA(int setting, const char* auto_script_url, const char* server, const char* port,
                  const char* user_name, const char* password) {
  return StoreProxyInfo(setting, auto_script_url, server, port, user_name, password, FromCp932);
}

int SetProxyInfoW(int setting, const char16_t* auto_script_url, const char16_t* server,
                  const char16_t* port, const char16_t* user_name, const char16_t* password) {
  // The text is UTF-16 already and needs only the cut. Fit builds a string from the pointer, which
  // is why StoreProxyInfo tests for null before calling convert.
  return StoreProxyInfo(setting, auto_script_url, server, port, user_name, password,
                        [](const char16_t* text) { return Fit(text); });
}

int SetProxyInfo2(int setting, const char* auto_script_url, const char* server, const char* port,
                  const char* user_name, const char* password) {
  return StoreProxyInfo(setting, auto_script_url, server, port, user_name, password, FromCp932);
}

int SetTotalTimeout(int total_ms) {
  // Lets through -1 (the sum of the three time-outs), 0 (no bound) and positive values.
  if (total_ms < kTotalTimeoutFromTimeouts) return -1;
  Session().limits.total_timeout = total_ms;
  return 0;
}

int SetMaxAnswerSize(int bytes) {
  if (bytes < 0) return -1;
  // 0 brings back the default, as it does in the settings file.
  Session().limits.max_answer_size = bytes > 0 ? bytes : kDefaultMaxAnswerSize;
  return 0;
}

int SetKeepAlive(int on) {
  if (on != 0 && on != 1) return -1;
  Session().features.keep_alive = on == 1;
  // Clearing the flag alone would leave the kept connection open. The call is made even when the
  // feature was already off.
  if (on == 0) platform::CloseKeptConnection();
  return 0;
}

int SetCompression(int on) {
  if (on != 0 && on != 1) return -1;
  Session().features.compression = on == 1;
  return 0;
}

int SetTimeout(int connect_ms, int send_ms, int receive_ms) {
  // One negative value refuses all three, so the time-outs change together or not at all; 0 is
  // accepted as no limit.
  if (connect_ms < 0 || send_ms < 0 || receive_ms < 0) return -1;
  // The values go by position and must follow the member order of Timeouts. They also move the
  // total bound while that is kTotalTimeoutFromTimeouts: 5000, 10000 and 30000 make it 45000.
  Session().timeouts = Timeouts{connect_ms, send_ms, receive_ms};
  return 0;
}

}  // namespace kolvarin::settings
