// The proxy of the exchange tests, on Windows: tinyproxy is a program of the
// build machine, which a test under Wine cannot start and stop as its own
// child, so TinyproxyProgram() is empty and the tests that need it skip.
// Proxies are tested on Windows by the Windows tests (tests/windows), with
// WinHTTP's own proxy settings.
#include <string>

#include "posix_compat.h"
#include "support/tinyproxy.h"

namespace kolvarin_test {

int UnusedLoopbackPort() {
  compat::StartSockets();
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int port = 0;
  int length = sizeof address;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  closesocket(s);
  return port;
}

std::string TinyproxyProgram() { return {}; }

Tinyproxy::Tinyproxy(const Options& options) { Start(options); }

Tinyproxy::~Tinyproxy() { Stop(); }

std::string Tinyproxy::Address() const { return "127.0.0.1:" + std::to_string(port_); }

std::string Tinyproxy::Log() const { return {}; }

bool Tinyproxy::Start(const Options& /*options*/) {
  error_ = "tinyproxy cannot be started from a Windows test";
  return false;
}

void Tinyproxy::Stop() {}

}  // namespace kolvarin_test
