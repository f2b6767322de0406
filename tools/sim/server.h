// The simulator's HTTP side: a loopback server on which every path takes
// the SOAP requests of the three services.
#ifndef KOLVARIN_TOOLS_SIM_SERVER_H_
#define KOLVARIN_TOOLS_SIM_SERVER_H_

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "sim/simulator.h"

namespace kolvarin::sim {

class Server {
 public:
  // Receives one line per request (without its line end): the operation,
  // the request's size, the result and the milliseconds taken.
  using Log = std::function<void(const std::string& line)>;

  // `threads` is the number of connections served at once (0: the HTTP
  // library's default); a null log logs nothing.
  Server(Simulator& simulator, int threads, Log log);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Listens on 127.0.0.1 at `port` (0: a free port); returns the port, or
  // -1 when it cannot.
  int Bind(int port);

  // Serves until Stop; returns at once if Stop came first.
  void Run();

  // Ends Run, from any thread (a signal's thread included), and cuts the
  // delays of answers being held back.
  void Stop();

  int port() const { return port_; }
  // "http://127.0.0.1:<port>/"
  std::string BaseUrl() const;

 private:
  class Http;

  // Waits `ms`, or less when the server stops.
  void Delay(int ms);
  void Write(std::string_view operation, std::size_t size, std::string_view result, double ms);

  Simulator& simulator_;
  Log log_;
  std::unique_ptr<Http> http_;
  int port_ = -1;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::atomic<bool> serving_{false};
};

}  // namespace kolvarin::sim

#endif  // KOLVARIN_TOOLS_SIM_SERVER_H_
