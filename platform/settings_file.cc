#include "platform/settings_file.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/ascii.h"

namespace kolvarin::platform {
namespace {

constexpr const char* kSettingsRelativePath = "Halvorn Systems,Inc./Kolvarin.conf";

using ascii::Lower;
using ascii::Trim;

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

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

std::optional<SettingsFile> SettingsFile::Load(const std::string& path) {
  if (!IsRegularFile(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return Parse(text.str());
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

std::string ModuleDirectory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModuleDirectory), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  std::string path = info.dli_fname;
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    // Loaded by bare name from the current directory.
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return {};
    return std::string(cwd) + "/";
  }
  return path.substr(0, slash + 1);
}

std::optional<std::string> SystemSettingsPath() {
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  std::string list = (dirs != nullptr && *dirs != '\0') ? dirs : "/etc/xdg";
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t colon = list.find(':', start);
    std::string dir =
        list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    // Relative entries are invalid in the XDG list and are ignored.
    if (!dir.empty() && dir[0] == '/') {
      std::string path = dir + "/" + kSettingsRelativePath;
      if (IsRegularFile(path)) return path;
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return std::nullopt;
}

std::optional<std::string> UserSettingsPath() {
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  if (config_home != nullptr && config_home[0] == '/') {
    return std::string(config_home) + "/" + kSettingsRelativePath;
  }
  const char* home = std::getenv("HOME");
  std::string home_dir;
  if (home != nullptr && home[0] == '/') {
    home_dir = home;
  } else if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir) {
    home_dir = pw->pw_dir;
  } else {
    return std::nullopt;
  }
  return home_dir + "/.config/" + kSettingsRelativePath;
}

}  // namespace kolvarin::platform
