// Whether a proxy's bypass list names a host: the same on every system.
#include <string>
#include <string_view>

#include "platform/ascii.h"
#include "platform/proxy_config.h"

namespace kolvarin::platform {
namespace {

using ascii::Lower;
using ascii::Trim;

// Remembers only the latest '*' (star) and where the text it covers ends (mark). On a mismatch
// that '*' takes one more character and matching resumes behind it. For "a*bc" and "abbc" the '*'
// first takes nothing, fails at the second 'b', then takes one 'b' and matches.
bool WildcardMatch(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool Bypasses(std::string_view bypass, std::string_view host) {
  std::string name = Lower(host);
  while (!bypass.empty()) {
    std::size_t end = bypass.find_first_of(";,");
    std::string entry = Lower(Trim(bypass.substr(0, end)));
    // Cut off before any continue below, so that an empty entry also moves the loop forward.
    bypass.remove_prefix(end == std::string_view::npos ? bypass.size() : end + 1);
    if (entry.empty()) continue;
    if (entry == "<local>") {
      if (name.find('.') == std::string::npos) return true;
      continue;
    }
    if (WildcardMatch(entry, name)) return true;
    std::string_view suffix = entry;
    if (suffix.front() == '.') suffix.remove_prefix(1);
    if (suffix.find('*') == std::string_view::npos && name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        name[name.size() - suffix.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

}  // namespace kolvarin::platform
