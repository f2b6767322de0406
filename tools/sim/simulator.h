// The simulator without its HTTP: one request's body in, its answer out.
// Checks the envelope and the SOAPAction, applies the fault switches, runs
// the operation from the table and writes its result element.
#ifndef KOLVARIN_TOOLS_SIM_SIMULATOR_H_
#define KOLVARIN_TOOLS_SIM_SIMULATOR_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "sim/gazetteer.h"
#include "sim/operations.h"

namespace kolvarin::sim {

// Faults a developer wants to see, for every operation or only `only`.
struct Switches {
  int delay_ms = 0;                // answer this late
  std::optional<int> fail_result;  // answer with this result code
  bool close = false;              // close the connection without answering
  bool fault = false;              // answer with a SOAP fault and the status 500
  std::string only;                // the operation they apply to; empty: all
};

struct Options {
  Switches switches;
  Limits limits;
  // The largest request body.  The largest requests the account allows
  // (1,000 locations or geocoding items) are well under 1 MiB; the bound
  // keeps a document of tiny elements to a few hundred megabytes.
  std::size_t max_request_bytes = std::size_t{8} << 20;
};

// How one request is answered.
struct Exchange {
  int status = 200;
  std::string body;
  bool close = false;           // close the connection instead of answering
  int delay_ms = 0;             // answer this late
  std::string operation = "-";  // for the log: the operation, "-" when the request names none
  std::string result;           // for the log: the result text, "fault" or "closed"
};

class Simulator {
 public:
  Simulator(const Gazetteer& gazetteer, Options options);

  // Answers one request; `base_url` is the simulator's address as the
  // caller reached it ("http://127.0.0.1:8080/").  Safe to call from
  // several threads at once.
  Exchange Answer(std::string_view body, std::string_view soap_action, std::string_view base_url);

  const Options& options() const { return options_; }
  const Usage& usage() const { return usage_; }

 private:
  const Gazetteer& gazetteer_;
  Options options_;
  Usage usage_;
};

}  // namespace kolvarin::sim

#endif  // KOLVARIN_TOOLS_SIM_SIMULATOR_H_
