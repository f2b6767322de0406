// How the tool ends: its exit statuses and the two kinds of failure.
#ifndef KOLVARIN_TOOLS_CLI_ERRORS_H_
#define KOLVARIN_TOOLS_CLI_ERRORS_H_

#include <stdexcept>
#include <string>

namespace kolvarin_cli {

// Exit statuses.  The library's codes run past 255, so they are printed,
// never returned.
constexpr int kExitSuccess = 0;
constexpr int kExitLibraryFailure = 1;  // the library reported a failure
constexpr int kExitUsage = 2;           // the command line asked for something impossible
constexpr int kExitToolFailure = 3;     // the tool itself failed (no code page conversion, ...)

// Something the command line asked for that cannot be done; nothing was
// sent.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure the library reported: its code and its message (UTF-8), and a
// note on what else the call returned (may be empty).
class LibraryFailure : public std::runtime_error {
 public:
  LibraryFailure(int code, std::string message, std::string note)
      : std::runtime_error(message),
        code_(code),
        message_(std::move(message)),
        note_(std::move(note)) {}
  int code() const { return code_; }
  const std::string& message() const { return message_; }
  const std::string& note() const { return note_; }
  void set_note(std::string note) { note_ = std::move(note); }

 private:
  int code_;
  std::string message_;
  std::string note_;
};

}  // namespace kolvarin_cli

#endif  // KOLVARIN_TOOLS_CLI_ERRORS_H_
