// What the tool shows on standard error while the service is asked, and
// Ctrl-C, which cancels the call in flight.
#ifndef KOLVARIN_TOOLS_CLI_PROGRESS_H_
#define KOLVARIN_TOOLS_CLI_PROGRESS_H_

#include <memory>
#include <string>

namespace kolvarin_cli {

// How the line looks.
enum class ProgressDisplay {
  kSeconds,  // "kolvarin: CalcRoute: 3 s", on a terminal only (the default)
  kBytes,    // the bytes sent and received (--progress), also when not on a terminal
};

// Installs the library's progress handler for the rest of the run: it feeds
// the line below and cancels the exchange once SIGINT has come (SIGINT is
// caught from now on).
void InstallProgress(ProgressDisplay display);

// True once SIGINT has come.
bool Interrupted();

// The line of one call of the library that asks the service, for as long as
// the object lives.  kSeconds: on a terminal, "kolvarin: NAME: N s",
// rewritten each second and erased at the end.  kBytes: "kolvarin: NAME:
// sent S of T bytes, received R of E bytes (P%)" (a spinner instead of the
// share when the answer's size is not announced), rewritten five times a
// second and erased at the end on a terminal; elsewhere a line of its own at
// most once a second, and the last state at the end.
class ProgressLine {
 public:
  explicit ProgressLine(std::string name);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kolvarin_cli

#endif  // KOLVARIN_TOOLS_CLI_PROGRESS_H_
