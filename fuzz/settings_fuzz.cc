// Fuzz target of the settings files: the fuzzer's bytes are an INI file,
// parsed by platform::SettingsFile::Parse and read by the proxy and
// time-out readers of frame/settings.h; the same bytes are also a port text
// of the proxy functions.
//
// Besides memory errors (the sanitizers), it stops when
//  - a lookup depends on the case of the section or key names;
//  - a value holds a line end, or a key is found in a section that is not
//    there;
//  - a value changes when the lines end in CR LF instead of LF, when the
//    file starts with a byte-order mark, or when the same key is given again
//    further down (the first one counts), or a key added at the end is not
//    found;
//  - a proxy text read from the file is longer than 2047 UTF-16 units,
//    holds an unpaired surrogate, or is empty though its key has a value;
//  - a time-out whose key is absent is not 600000;
//  - a port text reads otherwise than strtol with base 0 reads it.
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/settings.h"
#include "fuzz/fuzz_checks.h"
#include "platform/settings_file.h"

namespace {

using kolvarin::platform::SettingsFile;

struct Key {
  const char* section;
  const char* name;
};

// The keys the library reads, in the sections it reads them from.
const Key kKeys[] = {
    {"PROXY", "Setting"},
    {"PROXY", "AutoScriptURL"},
    {"PROXY", "Server"},
    {"PROXY", "Port"},
    {"PROXY", "UserName"},
    {"PROXY", "Password"},
    {"", "ConnectTimeout"},
    {"", "SendTimeout"},
    {"", "ReceiveTimeout"},
    {"General", "ConnectTimeout"},
    {"General", "SendTimeout"},
    {"General", "ReceiveTimeout"},
    {"DefaultProxy", "ProxyServer"},
    {"DefaultProxy", "ProxyBypass"},
    {"Discovery", "WpadURL"},
    {"Discovery", "DnsDomain"},
    {"InternetSettings", "AutoDetect"},
    {"InternetSettings", "AutoConfigURL"},
    {"InternetSettings", "ProxyServer"},
    {"InternetSettings", "ProxyBypass"},
};

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

std::string Replace(std::string_view text, char from, std::string_view to) {
  std::string out;
  for (char c : text) {
    if (c == from) {
      out.append(to);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void CheckFile(std::string_view text) {
  SettingsFile file = SettingsFile::Parse(text);
  SettingsFile crlf = SettingsFile::Parse(Replace(text, '\n', "\r\n"));
  bool has_bom = text.substr(0, 3) == "\xEF\xBB\xBF";
  std::optional<SettingsFile> bom;
  if (!has_bom) bom = SettingsFile::Parse("\xEF\xBB\xBF" + std::string(text));
  for (const Key& key : kKeys) {
    std::optional<std::string> value = file.Get(key.section, key.name);
    FUZZ_CHECK_IN(file.Get(Upper(key.section), Lower(key.name)) == value, key.name);
    FUZZ_CHECK_IN(file.Get(Lower(key.section), Upper(key.name)) == value, key.name);
    if (value) {
      FUZZ_CHECK_IN(value->find('\n') == std::string::npos, key.name);
      FUZZ_CHECK_IN(file.HasSection(key.section), key.name);
    }
    FUZZ_CHECK_IN(crlf.Get(key.section, key.name) == value, key.name);
    if (bom) FUZZ_CHECK_IN(bom->Get(key.section, key.name) == value, key.name);

    // The first value of a key counts: one added at the end is found only
    // when the file had none.
    std::string added = std::string(text) + "\n[" + key.section + "]\n" + key.name + "=added\n";
    std::optional<std::string> later = SettingsFile::Parse(added).Get(key.section, key.name);
    FUZZ_CHECK_IN(later == (value ? value : std::optional<std::string>("added")), key.name);
  }
}

// No text longer than the field, and every surrogate paired.
void CheckProxyText(const std::u16string& text, const std::optional<std::string>& value,
                    const char* key) {
  FUZZ_CHECK_IN(text.size() <= kolvarin::kProxyTextMax, key);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      FUZZ_CHECK_IN(i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF, key);
      ++i;
    } else {
      FUZZ_CHECK_IN(unit < 0xDC00 || unit > 0xDFFF, key);
    }
  }
  FUZZ_CHECK_IN(text.empty() == (!value || value->empty()), key);
}

void CheckReaders(std::string_view text) {
  SettingsFile file = SettingsFile::Parse(text);
  kolvarin::ProxySettings proxy;
  kolvarin::settings::ReadProxySettings(&file, &proxy);
  CheckProxyText(proxy.auto_script_url, file.Get("PROXY", "AutoScriptURL"), "AutoScriptURL");
  CheckProxyText(proxy.server, file.Get("PROXY", "Server"), "Server");
  CheckProxyText(proxy.user_name, file.Get("PROXY", "UserName"), "UserName");
  CheckProxyText(proxy.password, file.Get("PROXY", "Password"), "Password");
  if (!file.Get("PROXY", "Setting")) FUZZ_CHECK(proxy.setting == 0);
  if (!file.Get("PROXY", "Port")) FUZZ_CHECK(proxy.port == 0);

  kolvarin::Timeouts timeouts;
  timeouts.connect = timeouts.send = timeouts.receive = -5;
  kolvarin::settings::ReadTimeouts(&file, &timeouts);
  struct Timeout {
    const char* key;
    int value;
  };
  for (const Timeout& t :
       {Timeout{"ConnectTimeout", timeouts.connect}, Timeout{"SendTimeout", timeouts.send},
        Timeout{"ReceiveTimeout", timeouts.receive}}) {
    if (!file.Get("", t.key) && !file.Get("General", t.key)) {
      FUZZ_CHECK_IN(t.value == kolvarin::kDefaultTimeoutMs, t.key);
    }
  }
}

// A port text against strtol with base 0, clamped to int; a unit outside
// ASCII stops the number as a letter would.
void CheckPortText(std::string_view text) {
  std::u16string port;
  std::string narrow;
  for (char c : text) {
    auto unit = static_cast<unsigned char>(c);
    port.push_back(static_cast<char16_t>(unit));
    narrow.push_back(unit != 0 && unit < 0x80 ? c : 'z');
  }
  errno = 0;
  long expected = std::strtol(narrow.c_str(), nullptr, 0);
  if (expected > INT_MAX) expected = INT_MAX;
  if (expected < INT_MIN) expected = INT_MIN;
  FUZZ_CHECK(kolvarin::settings::ParsePortText(port) == static_cast<int>(expected));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckFile(text);
  CheckReaders(text);
  CheckPortText(text.substr(0, 64));
  return 0;
}
