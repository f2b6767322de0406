// Proxy and time-out settings: read at load, changed by the configuration
// exports, and given to every exchange.
#ifndef KOLVARIN_FRAME_SETTINGS_H_
#define KOLVARIN_FRAME_SETTINGS_H_

#include <string>
#include <string_view>

#include "platform/settings_file.h"

namespace kolvarin {

// How requests reach the network (the Setting bits are listed in kolvarin.h).
// Texts are UTF-16, at most kProxyTextMax units.
struct ProxySettings {
  int setting = 0;
  std::u16string auto_script_url;
  std::u16string server;
  int port = 0;
  std::u16string user_name;
  std::u16string password;
};
constexpr std::size_t kProxyTextMax = 2047;

// Network time-outs in milliseconds; 0 means no limit.
constexpr int kDefaultTimeoutMs = 600000;
struct Timeouts {
  int connect = kDefaultTimeoutMs;
  int send = kDefaultTimeoutMs;
  int receive = kDefaultTimeoutMs;
};

// Bounds on one whole exchange, whatever its progress: a server that keeps
// sending a byte now and then never trips the time-outs above, and one that
// sends without end must not take the process's memory.
constexpr int kTotalTimeoutFromTimeouts = -1;  // the sum of the three time-outs
constexpr int kDefaultMaxAnswerSize = 256 << 20;
struct ExchangeLimits {
  // Milliseconds from the start of an exchange to its end; 0: no bound;
  // kTotalTimeoutFromTimeouts: the sum of the connect, send and receive
  // time-outs (no bound when one of them has none).
  int total_timeout = kTotalTimeoutFromTimeouts;
  // The largest answer body taken, in bytes.
  int max_answer_size = kDefaultMaxAnswerSize;
};

// How exchanges use their connection, beyond what every exchange does; each
// off by default (every request on a fresh connection, with exactly the
// headers of the services' table).
struct ConnectionFeatures {
  // Keep the connection, and its TLS session, from one exchange to the next
  // to the same host, port and proxy.
  bool keep_alive = false;
  // Ask for gzip or deflate answers and decode them.
  bool compression = false;
};

struct SessionState;

namespace settings {

// Fills the proxy settings from section PROXY of Kolvarin.ini in module_dir
// (the library's own directory, with a trailing '/'), the exchange limits
// and connection features from its section CONNECTION, and the time-outs
// from the system settings file.
void LoadConfiguration(const std::string& module_dir, SessionState& state);

// The two steps of LoadConfiguration, on files already read (a missing file
// gives the defaults).
void ReadProxySettings(const platform::SettingsFile* ini, ProxySettings* proxy);
void ReadTimeouts(const platform::SettingsFile* system, Timeouts* timeouts);
// TotalTimeout (milliseconds; 0: no bound) and MaxAnswerSize (bytes; 0 or
// absent: the default) of section CONNECTION.
void ReadExchangeLimits(const platform::SettingsFile* ini, ExchangeLimits* limits);
// KeepAlive and Compression of section CONNECTION: a whole decimal, 0 off,
// any other number on; absent, or not a number: off.
void ReadConnectionFeatures(const platform::SettingsFile* ini, ConnectionFeatures* features);

// Reads a port text as strtol with base 0 does: blanks, sign, "0x" for
// hexadecimal, a leading 0 for octal; no digits give 0; clamped to int.
int ParsePortText(std::u16string_view text);

// The configuration exports; each changes the session's proxy settings or
// time-outs and returns what kolvarin.h says.
int SetProxy(const char* server, const char* unused, const char* user_name, const char* password);
int SetProxy2(const char* server, const char* port, const char* user_name, const char* password);
int SetProxy3(const char* server, const char* port, const char* user_name, const char* password);
int SetProxyInfoA(int setting, const char* auto_script_url, const char* server, const char* port,
                  const char* user_name, const char* password);
int SetProxyInfoW(int setting, const char16_t* auto_script_url, const char16_t* server,
                  const char16_t* port, const char16_t* user_name, const char16_t* password);
int SetProxyInfo2(int setting, const char* auto_script_url, const char* server, const char* port,
                  const char* user_name, const char* password);
int SetTimeout(int connect_ms, int send_ms, int receive_ms);
int SetTotalTimeout(int total_ms);
int SetMaxAnswerSize(int bytes);
// 0 turns the feature off, 1 on (turning keep-alive off closes the kept
// connection); 0, or -1 for another value (nothing changes).
int SetKeepAlive(int on);
int SetCompression(int on);

}  // namespace settings
}  // namespace kolvarin

#endif  // KOLVARIN_FRAME_SETTINGS_H_
