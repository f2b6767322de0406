// Running the tool and the simulator as child processes, every wait
// bounded.
#ifndef KOLVARIN_TESTS_CLI_CHILD_PROCESS_H_
#define KOLVARIN_TESTS_CLI_CHILD_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace kolvarin_cli_test {

struct ChildOptions {
  std::vector<std::string> args;  // args[0] is the program's path
  // Variables set in the child, over a copy of this process's environment
  // from which every KOLVARIN_ and proxy variable was taken out.
  std::vector<std::pair<std::string, std::string>> env;
  // Standard error on a pseudo-terminal instead of a pipe.
  bool stderr_on_terminal = false;
  std::chrono::milliseconds bound{30000};
  // Sends the child SIGINT (once) as soon as what it has written to
  // standard error satisfies this.
  std::function<bool(const std::string& err)> interrupt_when;
};

struct ChildResult {
  int status = -1;  // the exit status, or -1 when it did not exit by itself
  bool timed_out = false;
  std::string out;
  std::string err;
  bool interrupted = false;  // SIGINT was sent
  // From SIGINT to the child's end.
  std::chrono::milliseconds after_interrupt{0};
};

// Runs the program, collecting its standard output and error, and kills it
// when it outlives the bound.
ChildResult RunChild(const ChildOptions& options);

// kolvarin-sim on a free port of 127.0.0.1, for the life of the object.
class Simulator {
 public:
  explicit Simulator(const std::vector<std::string>& flags = {});
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // "http://127.0.0.1:N/": the base URL of all three services.
  const std::string& url() const { return url_; }

 private:
  std::string AwaitAddress(const std::string& out_path, const std::string& err_path);
  void Stop();

  kolvarin_test::TempDir dir_;
  pid_t pid_ = -1;
  std::string url_;
};

}  // namespace kolvarin_cli_test

#endif  // KOLVARIN_TESTS_CLI_CHILD_PROCESS_H_
