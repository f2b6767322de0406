/*
 * Keeps the session's trace and progress handlers, counts the handler calls running on each
 * thread, and writes the built-in trace. StartBuiltInTrace opens the output and installs
 * BuiltInTrace through SetTraceHandler; from then on each event it receives is turned into text by
 * FormatTraceEvent and written out, until StopBuiltInTrace closes the output.
 */
#include "frame/observers.h"

#include <cstdlib>

#include "frame/session.h"
#include "platform/trace_file.h"

namespace kolvarin {
namespace {

// A count rather than a flag, so that nested HandlerCall objects keep the mark until the outermost
// one ends. Being per thread, it does not mark other threads.
thread_local int g_handler_calls = 0;

// The trace KOLVARIN_TRACE asked for at load: where it writes (-1: none).
int g_builtin_output = -1;

void BuiltInTrace(const NVX_TraceEvent* event, void* /*context*/) {
  if (event == nullptr || g_builtin_output < 0) return;
  try {
    platform::WriteTraceOutput(g_builtin_output, FormatTraceEvent(*event, platform::TraceClock()));
  } catch (...) {
    // An event that cannot be written is dropped.
  }
}

}  // namespace

HandlerCall::HandlerCall() { ++g_handler_calls; }
HandlerCall::~HandlerCall() { --g_handler_calls; }

bool InHandlerCall() { return g_handler_calls > 0; }

void SetTraceHandler(NVX_TraceHandler handler, void* context) {
  ExchangeObservers& observers = Session().observers;
  if (handler == nullptr && g_builtin_output >= 0) {
    handler = BuiltInTrace;
    context = nullptr;
  }
  observers.trace = handler;
  observers.trace_context = handler != nullptr ? context : nullptr;
}

void SetProgressHandler(NVX_ProgressHandler handler, void* context) {
  ExchangeObservers& observers = Session().observers;
  observers.progress = handler;
  observers.progress_context = handler != nullptr ? context : nullptr;
}

void StartBuiltInTrace() {
  const char* destination = std::getenv("KOLVARIN_TRACE");
  if (destination == nullptr || *destination == '\0') return;
  g_builtin_output = platform::OpenTraceOutput(destination);
  // g_builtin_output must be set by now: SetTraceHandler turns null into BuiltInTrace only when it
  // is 0 or more.
  if (g_builtin_output >= 0) SetTraceHandler(nullptr, nullptr);
}

void StopBuiltInTrace() {
  ExchangeObservers& observers = Session().observers;
  // The built-in handler is taken out of the session before its output is closed.
  if (observers.trace == BuiltInTrace) observers = ExchangeObservers{};
  platform::CloseTraceOutput(g_builtin_output);
  g_builtin_output = -1;
}

const char* TraceKindName(int kind) {
  switch (kind) {
    case NVX_TRACE_CALL:
      return "call";
    case NVX_TRACE_PROXY:
      return "proxy";
    case NVX_TRACE_CONNECTION:
      return "connection";
    case NVX_TRACE_REQUEST_HEAD:
      return "request head";
    case NVX_TRACE_REQUEST_BODY:
      return "request body";
    case NVX_TRACE_RESPONSE_HEAD:
      return "response head";
    case NVX_TRACE_RESPONSE_BODY:
      return "response body";
    case NVX_TRACE_STATUS:
      return "status";
    case NVX_TRACE_TIMING:
      return "timing";
    case NVX_TRACE_RESULT:
      return "result";
    default:
      return "event";
  }
}

std::string FormatTraceEvent(const NVX_TraceEvent& event, std::string_view clock) {
  std::string out;
  out.append(clock);
  out.append(" kolvarin ");
  out.append(TraceKindName(event.kind));
  // A null text counts as empty whatever its length says, and so ends up on the one-line path.
  std::string_view text(event.text != nullptr ? event.text : "",
                        event.text != nullptr ? event.length : 0);
  // A short text of one line stays on the event's line; anything else
  // follows it, each line indented, line ends (CR LF or LF) as LF.
  bool one_line = text.size() <= 160 && text.find_first_of("\r\n") == std::string_view::npos;
  if (one_line) {
    out.append(": ");
    out.append(text);
    out.push_back('\n');
    return out;
  }
  out.append(":\n");
  // "a\r\nb\n" gives two indented lines, "a" and "b": the last LF leaves the text empty, which
  // ends the loop without an extra blank line. A last line without LF is written whole, then the
  // break ends the loop.
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.append("    ");
    out.append(line);
    out.push_back('\n');
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace kolvarin
