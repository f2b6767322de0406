/*
 * Turns the shared command-line options into settings of the library. DeclareConnectionOptions
 * binds options and environment variables to the fields of one Connection, which has to outlive
 * the parsing because CLI11 writes into it by reference. ApplyConnection then runs on the parsed
 * values: it lays them over the identity the library already holds, sets that identity, and passes
 * on the proxy and the time-outs. Unusable text, modes or password files end in a UsageError.
 */
#include "connection.h"

#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include "errors.h"
#include "library.h"

namespace kolvarin_cli {
namespace {

// The proxy modes by name: the setting bits of the library.
const std::vector<std::pair<std::string, int>>& ProxyModes() {
  // Built on the first call and kept, so the returned reference stays valid. The named modes other
  // than direct all carry bit 1; script, for instance, is 16 + 2 + 1.
  static const std::vector<std::pair<std::string, int>> modes = {
      {"direct", 0},   // no proxy
      {"system", 1},   // the machine's default configuration
      {"named", 3},    // --proxy-server and --proxy-port
      {"user", 7},     // the user's Internet settings
      {"detect", 11},  // automatic discovery
      {"script", 19},  // the configuration script at --proxy-script
  };
  return modes;
}

// Tries the names first, then a number. Base 0 lets stoi take the base from the prefix, so 19 and
// 0x13 both give the script setting, and 013 is octal for 11.
int ProxySetting(const std::string& mode) {
  for (const auto& [name, bits] : ProxyModes()) {
    if (mode == name) return bits;
  }
  std::size_t used = 0;
  int bits = -1;
  try {
    bits = std::stoi(mode, &used, 0);
  } catch (const std::exception&) {
    used = 0;
  }
  // Comparing the count of characters used with the length rejects trailing text: "19x" uses 2 of
  // 3. An empty mode passes that comparison with 0 and 0, but bits is still -1 and the range test
  // refuses it.
  if (used != mode.size() || bits < 0 || bits > 63) {
    throw UsageError("--proxy \"" + mode +
                     "\" is no proxy mode: direct, system, named, user, detect, script, or the "
                     "setting bits as a number from 0 to 63");
  }
  return bits;
}

// The file wins over the environment variable. A file without a first line is an error, while a
// blank first line is an empty password. An unset variable also gives an empty string, so the
// caller has to tell the two apart itself.
std::string ReadPassword(const Connection& c) {
  if (!c.proxy_password_file.empty()) {
    std::ifstream in(c.proxy_password_file, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) {
      throw UsageError("--proxy-password-file: cannot read " + c.proxy_password_file);
    }
    // Binary mode leaves the carriage return of a CRLF line in place, and it would otherwise
    // become part of the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  const char* value = std::getenv(kProxyPasswordVariable);
  return value != nullptr ? value : "";
}

}  // namespace

void DeclareConnectionOptions(CLI::App& app, Connection& c) {
  const char* group = "Connection";
  app.add_option("--url", c.url,
                 "The service's URL: the WSURL of the distance and of the geocoding identity "
                 "(without it, the library's default endpoint)")
      ->envname("KOLVARIN_URL")
      ->group(group);
  app.add_option("--user", c.user, "The account's user identifier (UserID)")
      ->envname("KOLVARIN_USER")
      ->group(group);
  app.add_option("--uuid", c.uuid, "The client identifier (UUID)")
      ->envname("KOLVARIN_UUID")
      ->group(group);
  app.add_option("--host", c.host, "The Host text sent inside the requests")
      ->envname("KOLVARIN_HOST")
      ->group(group);
  app.add_option("--port", c.port, "The Port number sent inside the requests")
      ->envname("KOLVARIN_PORT")
      ->group(group);
  app.add_option("--proxy", c.proxy,
                 "Proxy mode: direct, system (the machine's default), named (--proxy-server), "
                 "user (the user's settings), detect (automatic discovery), script "
                 "(--proxy-script), or the setting bits as a number; without it, the settings "
                 "of Kolvarin.ini")
      ->envname("KOLVARIN_PROXY")
      ->group(group);
  app.add_option("--proxy-server", c.proxy_server, "The named proxy's host")
      ->envname("KOLVARIN_PROXY_SERVER")
      ->group(group);
  app.add_option("--proxy-port", c.proxy_port, "The named proxy's port")
      ->envname("KOLVARIN_PROXY_PORT")
      ->check(CLI::Range(1, 65535))
      ->group(group);
  app.add_option("--proxy-user", c.proxy_user, "The user name a proxy that asks for one gets")
      ->envname("KOLVARIN_PROXY_USER")
      ->group(group);
  // Bound to no environment variable of its own: the variable named in the help holds the password
  // itself, not a path, and ReadPassword looks it up.
  app.add_option("--proxy-password-file", c.proxy_password_file,
                 std::string("A file whose first line is the proxy password (otherwise ") +
                     kProxyPasswordVariable + "); the password is never printed")
      ->check(CLI::ExistingFile)
      ->group(group);
  app.add_option("--proxy-script", c.proxy_script, "The URL of a proxy configuration script")
      ->envname("KOLVARIN_PROXY_SCRIPT")
      ->group(group);
  app.add_option("--timeout", c.timeout,
                 "The connect, send and receive time-outs in milliseconds (0: none)")
      ->envname("KOLVARIN_TIMEOUT")
      ->check(CLI::NonNegativeNumber)
      ->group(group);
  app.add_option("--total-timeout", c.total_timeout,
                 "The bound on a whole exchange in milliseconds (0: none, -1: the sum of the "
                 "three time-outs)")
      ->envname("KOLVARIN_TOTAL_TIMEOUT")
      ->check(CLI::Range(-1, 2147483647))
      ->group(group);
}

Environ ApplyConnection(const Connection& c) {
  Environ env{};
  // Starting from the library's current identity keeps the values of fields for which no option
  // was given, since SetEnviron takes the whole structure.
  NVX_RVWS_GetEnviron(&env);
  if (!c.url.empty()) Put(env.WSURL, c.url, "--url");
  if (!c.user.empty()) Put(env.UserID, c.user, "--user");
  if (!c.uuid.empty()) Put(env.UUID, c.uuid, "--uuid");
  if (c.host) Put(env.Host, *c.host, "--host");
  // The test is for presence, not value, so an explicit port 0 is still copied.
  if (c.port) env.Port = *c.port;
  // Call throws unless the result is 1, and then neither proxy nor time-outs are touched. The
  // false says this is no exchange, so no progress line appears.
  Call(
      "SetEnviron", Success::kOne, [&] { return NVX_RVWS_SetEnviron(&env); }, false);

  // The password variable is left out on purpose of this test: it may stay set in the environment
  // without forcing --proxy on every run.
  const bool proxy_details = c.proxy_server || c.proxy_port || c.proxy_user || c.proxy_script ||
                             !c.proxy_password_file.empty();
  if (c.proxy) {
    const int setting = ProxySetting(*c.proxy);
    auto text = [](const std::optional<std::string>& value, const std::string& what) {
      return value ? std::optional<std::string>(ToCp932(*value, what)) : std::nullopt;
    };
    // These strings need names that live until the SetProxyInfoA call, because ptr hands out
    // pointers into them.
    const std::optional<std::string> script = text(c.proxy_script, "--proxy-script");
    const std::optional<std::string> server = text(c.proxy_server, "--proxy-server");
    const std::optional<std::string> port =
        c.proxy_port ? std::optional<std::string>(std::to_string(*c.proxy_port)) : std::nullopt;
    const std::optional<std::string> user = text(c.proxy_user, "--proxy-user");
    const std::string password = ToCp932(ReadPassword(c), "the proxy password");
    // Separates an empty password, passed as "", from none at all, passed as null.
    const bool has_password =
        !c.proxy_password_file.empty() || std::getenv(kProxyPasswordVariable) != nullptr;
    // Takes its argument by reference; a copy would die on return and leave the pointer dangling.
    auto ptr = [](const std::optional<std::string>& value) {
      return value ? value->c_str() : nullptr;
    };
    // With named, server "p" and port 8080 the call gets 3, null, "p", "8080", null and the
    // password or null.
    NVX_RVWS_SetProxyInfoA(setting, ptr(script), ptr(server), ptr(port), ptr(user),
                           has_password ? password.c_str() : nullptr);
  } else if (proxy_details) {
    throw UsageError("the proxy options need --proxy (named, script, ...)");
  }

  // One value serves for connect, send and receive; without the option the library's setting
  // stays.
  if (c.timeout) NVX_RVWS_SetTimeout(*c.timeout, *c.timeout, *c.timeout);
  if (c.total_timeout) NVX_RVWS_SetTotalTimeout(*c.total_timeout);
  return env;
}

// The names repeat the envname() strings above by hand, so a new variable has to be added in both
// places.
std::string ConnectionEnvironmentHelp() {
  return "Environment: KOLVARIN_URL, KOLVARIN_USER, KOLVARIN_UUID, KOLVARIN_HOST, KOLVARIN_PORT, "
         "KOLVARIN_PROXY, KOLVARIN_PROXY_SERVER, KOLVARIN_PROXY_PORT, KOLVARIN_PROXY_USER, "
         "KOLVARIN_PROXY_SCRIPT, KOLVARIN_TIMEOUT and KOLVARIN_TOTAL_TIMEOUT stand for the "
         "options of the same names; " +
         std::string(kProxyPasswordVariable) + " holds the proxy password.";
}

}  // namespace kolvarin_cli
