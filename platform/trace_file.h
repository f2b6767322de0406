// Where the built-in trace writes: standard error, or a file of the user's.
#ifndef KOLVARIN_PLATFORM_TRACE_FILE_H_
#define KOLVARIN_PLATFORM_TRACE_FILE_H_

#include <string>
#include <string_view>

namespace kolvarin::platform {

// Opens the trace's destination: "stderr" for standard error, otherwise a
// file path (UTF-8) opened for appending, created readable and writable by
// its owner alone when it does not exist.  A symbolic link is not followed,
// the descriptor is not inherited by programs the process starts, and
// opening never waits (a FIFO or a socket is refused; a regular file or a
// terminal is taken).  -1 when it cannot be opened.
int OpenTraceOutput(const std::string& destination);

// Writes the whole text; a failed write is dropped.
void WriteTraceOutput(int output, std::string_view text);

// Closes what OpenTraceOutput opened (standard error stays open).
void CloseTraceOutput(int output);

// The local time, as "2025-01-31 12:34:56.789".
std::string TraceClock();

}  // namespace kolvarin::platform

#endif  // KOLVARIN_PLATFORM_TRACE_FILE_H_
