// A real HTTP proxy for exchange tests: tinyproxy, started in the foreground
// on a free loopback port with a configuration written to a directory of its
// own, and stopped (and reaped) when the object goes.
#ifndef KOLVARIN_TESTS_SUPPORT_TINYPROXY_H_
#define KOLVARIN_TESTS_SUPPORT_TINYPROXY_H_

#include <sys/types.h>

#include <string>

namespace kolvarin_test {

// A loopback port on which nothing listens: a socket was bound to it and
// closed again.  Connecting to it is refused.
int UnusedLoopbackPort();

// Path of the tinyproxy program, or empty when it is not installed.
std::string TinyproxyProgram();

class Tinyproxy {
 public:
  struct Options {
    // When both are set, the proxy asks for these Basic credentials.
    std::string user;
    std::string password;
  };

  Tinyproxy() : Tinyproxy(Options()) {}
  explicit Tinyproxy(const Options& options);
  ~Tinyproxy();
  Tinyproxy(const Tinyproxy&) = delete;
  Tinyproxy& operator=(const Tinyproxy&) = delete;

  // False when the proxy did not start; error() says why.
  bool ok() const { return pid_ > 0; }
  const std::string& error() const { return error_; }

  int port() const { return port_; }
  // "127.0.0.1:<port>"
  std::string Address() const;
  // What the proxy has written to its log so far.
  std::string Log() const;

 private:
  bool Start(const Options& options);
  void Stop();

  std::string dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string error_;
};

}  // namespace kolvarin_test

#endif  // KOLVARIN_TESTS_SUPPORT_TINYPROXY_H_
