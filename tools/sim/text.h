// Text helpers of the simulator: UTF-8 checks, blanks, numbers.
#ifndef KOLVARIN_TOOLS_SIM_TEXT_H_
#define KOLVARIN_TOOLS_SIM_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

namespace kolvarin::sim {

// True when the text is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// The text as XML can carry it: well-formed UTF-8 sequences kept, every
// other byte replaced by U+FFFD, and control characters other than tab,
// line feed and carriage return dropped.
std::string XmlSafe(std::string_view text);

// The text without leading and trailing blanks (ASCII white space and the
// ideographic space U+3000).
std::string_view TrimBlanks(std::string_view text);

// The number of bytes of blanks at the start of the text.
std::size_t LeadingBlanks(std::string_view text);

// The word of a generic command: the text without blanks around it, its
// ASCII letters in upper case.
std::string CommandWord(std::string_view text);

// A whole decimal integer within the 32-bit range, blanks allowed around it.
std::optional<int> ParseInt(std::string_view text);

// A whole finite decimal number, blanks allowed around it.
std::optional<double> ParseDouble(std::string_view text);

// A number with a fixed count of decimals ("139.691700").
std::string Fixed(double value, int decimals);
void AppendFixed(std::string* out, double value, int decimals);

}  // namespace kolvarin::sim

#endif  // KOLVARIN_TOOLS_SIM_TEXT_H_
