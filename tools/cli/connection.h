// The options every command shares: where the service is, who calls it,
// the proxy and the time-outs; each also from an environment variable.
#ifndef KOLVARIN_TOOLS_CLI_CONNECTION_H_
#define KOLVARIN_TOOLS_CLI_CONNECTION_H_

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "kolvarin.h"

namespace kolvarin_cli {

struct Connection {
  std::string url;
  std::string user;
  std::string uuid;
  std::optional<std::string> host;
  std::optional<int> port;
  std::optional<std::string> proxy;
  std::optional<std::string> proxy_server;
  std::optional<int> proxy_port;
  std::optional<std::string> proxy_user;
  std::optional<std::string> proxy_script;
  std::string proxy_password_file;
  std::optional<int> timeout;
  std::optional<int> total_timeout;
};

// The environment variable that holds the proxy password.
constexpr char kProxyPasswordVariable[] = "KOLVARIN_PROXY_PASSWORD";

void DeclareConnectionOptions(CLI::App& app, Connection& connection);

// Gives the library the identity (the distance and the geocoding identity
// alike), the proxy and the time-outs; returns the identity, which the
// address searches send.  Throws UsageError for values that cannot be used.
Environ ApplyConnection(const Connection& connection);

// The text of the tool's help about the environment variables.
std::string ConnectionEnvironmentHelp();

}  // namespace kolvarin_cli

#endif  // KOLVARIN_TOOLS_CLI_CONNECTION_H_
