// Reading an INI text and looking its values up: the same on every system
// (settings_file.cc and win/settings_win.cc say where the texts come from).
#include <string>
#include <string_view>

#include "platform/ascii.h"
#include "platform/settings_file.h"

namespace kolvarin::platform {
namespace {

using ascii::Lower;
using ascii::Trim;

}  // namespace

SettingsFile SettingsFile::Parse(std::string_view text) {
  SettingsFile file;
  // A UTF-8 byte-order mark is not part of the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string section;
  while (!text.empty()) {
    std::size_t eol = text.find('\n');
    std::string_view line = Trim(text.substr(0, eol));
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      std::size_t close = line.find(']');
      if (close != std::string_view::npos) {
        section = Lower(Trim(line.substr(1, close - 1)));
        file.sections_[section];  // a section exists even without keys
      }
      continue;
    }
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string key = Lower(Trim(line.substr(0, eq)));
    std::string_view value = Trim(line.substr(eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    if (key.empty()) continue;
    file.sections_[section].emplace(std::move(key), std::string(value));
  }
  return file;
}

std::optional<std::string> SettingsFile::Get(std::string_view section, std::string_view key) const {
  auto s = sections_.find(Lower(section));
  if (s == sections_.end()) return std::nullopt;
  auto k = s->second.find(Lower(key));
  if (k == s->second.end()) return std::nullopt;
  return k->second;
}

bool SettingsFile::HasSection(std::string_view section) const {
  return sections_.count(Lower(section)) != 0;
}

}  // namespace kolvarin::platform
