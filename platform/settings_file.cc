/*
 * Finds the directory of the running module and the places where settings files belong, and loads
 * such a file. Load reads a file whole and hands its bytes to Parse. The two path functions look
 * at the environment first, then at a default, and add the same relative path; neither opens the
 * file it names.
 */
#include "platform/settings_file.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kolvarin::platform {
namespace {

constexpr const char* kSettingsRelativePath = "Halvorn Systems,Inc./Kolvarin.conf";

// Follows symbolic links, so a link to a regular file counts. A directory or a FIFO does not,
// which keeps Load from waiting on a FIFO.
bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::optional<SettingsFile> SettingsFile::Load(const std::string& path) {
  if (!IsRegularFile(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return Parse(text.str());
}

std::string ModuleDirectory() {
  Dl_info info{};
  // The function's own address identifies the loaded object that contains it.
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
    // Without this break, npos + 1 would wrap to 0 and the scan would start over. For "/a::/b"
    // start goes 0, 3, 4, and the empty middle entry is skipped.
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
  // The account database is asked only when HOME is unset or not absolute.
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
