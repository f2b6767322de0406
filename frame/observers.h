// The application's observers of the exchanges: its trace and progress
// handlers, the built-in trace that KOLVARIN_TRACE installs, and the mark of
// a thread that is running one of the handlers.
#ifndef KOLVARIN_FRAME_OBSERVERS_H_
#define KOLVARIN_FRAME_OBSERVERS_H_

#include <string>
#include <string_view>

#include "kolvarin.h"

namespace kolvarin {

// The handlers every exchange reports to (null: none).
struct ExchangeObservers {
  NVX_TraceHandler trace = nullptr;
  void* trace_context = nullptr;
  NVX_ProgressHandler progress = nullptr;
  void* progress_context = nullptr;
};

// Marks the calling thread, for its lifetime, as running a trace or progress
// handler of the application.  The library's lock is held then, in the
// middle of an exchange, so the exports refuse to run on that thread (see
// InHandlerCall).
class HandlerCall {
 public:
  HandlerCall();
  ~HandlerCall();
  HandlerCall(const HandlerCall&) = delete;
  HandlerCall& operator=(const HandlerCall&) = delete;
};

// True on a thread inside a HandlerCall.
bool InHandlerCall();

// Install the session's handlers.  A null trace handler restores the
// default: the built-in trace when KOLVARIN_TRACE named one at load, or
// none.  A null progress handler removes it.
void SetTraceHandler(NVX_TraceHandler handler, void* context);
void SetProgressHandler(NVX_ProgressHandler handler, void* context);

// At load: with KOLVARIN_TRACE set to "stderr" or to a file path, makes the
// built-in trace the session's trace handler.  A file that cannot be opened
// leaves the trace off, without a word.
void StartBuiltInTrace();
// At unload: closes the built-in trace's file.
void StopBuiltInTrace();

// The text the built-in trace writes for one event: a line with the time and
// the kind, then the event's text, each of its lines indented, ending with a
// line end.
std::string FormatTraceEvent(const NVX_TraceEvent& event, std::string_view clock);
// The short name of a kind in the built-in trace ("call", "request", ...).
const char* TraceKindName(int kind);

}  // namespace kolvarin

#endif  // KOLVARIN_FRAME_OBSERVERS_H_
