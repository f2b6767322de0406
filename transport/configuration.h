// Proxy and time-out settings: read at load, changed by the configuration
// exports.
#ifndef KOLVARIN_TRANSPORT_CONFIGURATION_H_
#define KOLVARIN_TRANSPORT_CONFIGURATION_H_

#include <string>

#include "frame/session.h"
#include "platform/settings_file.h"

namespace kolvarin::transport {

// Fills the proxy settings from section PROXY of Kolvarin.ini in module_dir
// (the library's own directory, with a trailing '/') and the time-outs from
// the system settings file.
void LoadConfiguration(const std::string& module_dir, SessionState& state);

// The two steps of LoadConfiguration, on files already read (a missing file
// gives the defaults).
void ReadProxySettings(const platform::SettingsFile* ini, ProxySettings* proxy);
void ReadTimeouts(const platform::SettingsFile* system, Timeouts* timeouts);

// Reads a port text as strtol with base 0 does: blanks, sign, "0x" for
// hexadecimal, a leading 0 for octal; no digits give 0; clamped to int.
int ParsePortText(std::u16string_view text);

int SetProxy(const char* server, const char* unused, const char* user_name,
             const char* password);
int SetProxy2(const char* server, const char* port, const char* user_name,
              const char* password);
int SetProxy3(const char* server, const char* port, const char* user_name,
              const char* password);
int SetProxyInfoA(int setting, const char* auto_script_url, const char* server,
                  const char* port, const char* user_name, const char* password);
int SetProxyInfoW(int setting, const char16_t* auto_script_url,
                  const char16_t* server, const char16_t* port,
                  const char16_t* user_name, const char16_t* password);
int SetProxyInfo2(int setting, const char* auto_script_url, const char* server,
                  const char* port, const char* user_name, const char* password);
int SetTimeout(int connect_ms, int send_ms, int receive_ms);

}  // namespace kolvarin::transport

#endif  // KOLVARIN_TRANSPORT_CONFIGURATION_H_
