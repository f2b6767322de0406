// Text at the edges of the tool: the interface speaks code page 932, the
// terminal and the arguments UTF-8.
#ifndef KOLVARIN_TOOLS_CLI_TEXT_H_
#define KOLVARIN_TOOLS_CLI_TEXT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kolvarin_cli {

// UTF-8 form of code page 932 text.  A byte sequence that is no code page
// 932 character becomes U+FFFD, so that whatever the library holds can be
// printed.
std::string Utf8FromCp932(std::string_view cp932);

// Code page 932 form of UTF-8 text; nothing when the text holds a
// character code page 932 cannot carry (or is no valid UTF-8).
std::optional<std::string> Cp932FromUtf8(std::string_view utf8);

// The text of a fixed field: its bytes up to the first NUL, at most the
// field's width.
std::string_view FieldText(const char* field, std::size_t width);

// The number of terminal columns UTF-8 text takes (two for the wide
// characters of Japanese text).
std::size_t DisplayWidth(std::string_view utf8);

}  // namespace kolvarin_cli

#endif  // KOLVARIN_TOOLS_CLI_TEXT_H_
