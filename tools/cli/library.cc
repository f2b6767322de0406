/*
 * Puts the library's result codes and last error behind C++ exceptions, and its code page 932
 * fields behind UTF-8 strings. Call runs a library function, judges its result by the given
 * Success rule and throws LibraryFailure otherwise; ToCp932 and PutText throw UsageError for text
 * that does not fit.
 */
#include "library.h"

#include "progress.h"

namespace kolvarin_cli {
namespace {

struct LastError {
  int code = 0;
  std::string message;
};

LastError ReadLastError() {
  char message[512] = {};
  LastError e;
  e.code = NVX_KPWS_LastErrorMessage(message);
  e.message.assign(FieldText(message, sizeof message));
  return e;
}

bool Succeeded(Success success, int result) {
  switch (success) {
    case Success::kOne:
      return result == 1;
    case Success::kZero:
      return result == 0;
    case Success::kPositive:
      return result > 0;
    case Success::kNotNegative:
      return result >= 0;
  }
  return false;
}

}  // namespace

LibraryFailure LastFailure(std::string note) {
  LastError e = ReadLastError();
  return LibraryFailure(e.code, Utf8FromCp932(e.message), std::move(note));
}

int Call(const std::string& name, Success success, const std::function<int()>& call, bool exchange,
         std::optional<int> tolerated) {
  // Taken before the call so that an old error is not blamed on it. If the result means success
  // but code or message has changed since, the call still counts as failed.
  const LastError before = ReadLastError();
  int result;
  {
    // The inner scope destroys the progress line before the result is judged or anything is
    // thrown.
    std::optional<ProgressLine> progress;
    if (exchange) progress.emplace(name);
    result = call();
  }
  if (tolerated && result == *tolerated) return result;
  if (Succeeded(success, result)) {
    const LastError after = ReadLastError();
    if (after.code == before.code && after.message == before.message) return result;
    throw LastFailure();
  }
  LibraryFailure failure = LastFailure();
  // A calculation or a search returns the service's own result when the
  // service refused; it is worth showing next to the library's code.
  if (success == Success::kZero && result > 0 && result != failure.code()) {
    failure.set_note("service result " + std::to_string(result));
  }
  throw failure;
}

std::string ToCp932(const std::string& utf8, const std::string& what) {
  std::optional<std::string> cp932 = Cp932FromUtf8(utf8);
  if (!cp932) {
    throw UsageError(what + " \"" + utf8 + "\" holds a character code page 932 cannot carry");
  }
  return *cp932;
}

void PutText(char* field, std::size_t width, const std::string& utf8, const std::string& what,
             std::size_t limit) {
  std::string text = ToCp932(utf8, what);
  // One byte stays free for the terminating zero: width 16 with limit 0 or 20 gives 15. The width
  // must be at least 1, or the subtraction wraps around.
  if (limit == 0 || limit > width - 1) limit = width - 1;
  if (text.size() > limit) {
    throw UsageError(what + " \"" + utf8 + "\" is too long: " + std::to_string(text.size()) +
                     " bytes in code page 932, at most " + std::to_string(limit));
  }
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), text.size());
}

}  // namespace kolvarin_cli
