// Calling the library: one road for every call, with the progress line of
// the exchanges and the failure the library reports; texts into fixed
// fields; whole lists out of the library.
#ifndef KOLVARIN_TOOLS_CLI_LIBRARY_H_
#define KOLVARIN_TOOLS_CLI_LIBRARY_H_

#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "errors.h"
#include "kolvarin.h"
#include "text.h"

namespace kolvarin_cli {

// What a call returns when it worked.
enum class Success {
  kOne,          // 1 (Get, Set, generic commands, discovery, account, messages, saves)
  kZero,         // 0 (calculations, address searches)
  kPositive,     // a count of 1 or more (appends, the usable networks)
  kNotNegative,  // a count of 0 or more (loading a location file)
};

// Runs `call`, a call of the library named `name`.  An exchange with the
// service shows a progress line on a terminal while it lasts.  A result
// other than `success`, or a success that left a new last error (the
// library's way of reporting that memory ran out), throws LibraryFailure
// with the last error.  Returns the call's result.
// `tolerated`, when given, is one more result that returns normally
// without a check (a search that tells how much room it needs).
int Call(const std::string& name, Success success, const std::function<int()>& call,
         bool exchange = true, std::optional<int> tolerated = std::nullopt);

// The last error of the library, as a failure.
LibraryFailure LastFailure(std::string note = "");

// The code page 932 form of a UTF-8 argument; `what` names it in the usage
// error for a character code page 932 cannot carry.
std::string ToCp932(const std::string& utf8, const std::string& what);

// Puts a UTF-8 argument into a fixed field of the interface, as code page
// 932 text of at most `limit` bytes (the width less its NUL unless given).
void PutText(char* field, std::size_t width, const std::string& utf8, const std::string& what,
             std::size_t limit = 0);

template <std::size_t W>
void Put(char (&field)[W], const std::string& utf8, const std::string& what,
         std::size_t limit = W - 1) {
  PutText(field, W, utf8, what, limit);
}

// Every record of a list of the library: its count, then the whole list.
template <typename R>
std::vector<R> ReadAll(const std::string& name, int (*count)(), int (*get)(R*)) {
  int n = count();
  std::vector<R> records(n > 0 ? static_cast<std::size_t>(n) : 0);
  if (!records.empty()) {
    Call(
        name, Success::kOne, [&] { return get(records.data()); }, false);
  }
  return records;
}

// A record the library holds when it has one (NWInfo, GeoInfo): nothing
// when the getter reports none.
template <typename R>
std::optional<R> ReadPresent(int (*get)(R*)) {
  R record{};
  if (get(&record) != 1) return std::nullopt;
  return record;
}

}  // namespace kolvarin_cli

#endif  // KOLVARIN_TOOLS_CLI_LIBRARY_H_
