// The trace of an exchange: how its events reach the application's handler,
// and how the secrets of the exchange are kept out of them.
#ifndef KOLVARIN_TRANSPORT_TRACE_H_
#define KOLVARIN_TRANSPORT_TRACE_H_

#include <string>
#include <string_view>
#include <vector>

#include "kolvarin.h"

namespace kolvarin::transport {

// Where the events of an exchange go (no handler: nowhere, and nothing of
// the trace is made).
struct TraceSink {
  NVX_TraceHandler handler = nullptr;
  void* context = nullptr;
  explicit operator bool() const { return handler != nullptr; }
};

// The application's progress handler for an exchange (null: none).
struct ProgressSink {
  NVX_ProgressHandler handler = nullptr;
  void* context = nullptr;
};

// Hands one event to the sink's handler, the thread marked as running a
// handler while it runs.  Never throws: what the handler throws is dropped.
void Emit(const TraceSink& sink, int kind, const std::string& text) noexcept;

// The secrets of one exchange, and the texts of its trace without them.
class SecretMask {
 public:
  // A text never to be shown (empty texts are ignored).
  void Add(std::string_view secret);

  // text with every secret replaced by "****", the value of every
  // Authorization and Proxy-Authorization header line replaced by "****"
  // (its scheme kept), and the content of every UUID element replaced by
  // "****".
  std::string Apply(std::string_view text) const;

 private:
  std::vector<std::string> secrets_;
};

inline constexpr char kMasked[] = "****";

// "error 12002 (time-out)" and the like, for the error numbers of an
// exchange.
std::string DescribeError(int error);

// "0.123" milliseconds of a number of microseconds.
std::string Milliseconds(long long micros);

}  // namespace kolvarin::transport

#endif  // KOLVARIN_TRANSPORT_TRACE_H_
