// Settings files in INI form, and where the library finds them.
#ifndef KOLVARIN_PLATFORM_SETTINGS_FILE_H_
#define KOLVARIN_PLATFORM_SETTINGS_FILE_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kolvarin::platform {

// An INI file held in memory.  Section and key names are case-insensitive;
// keys before the first section belong to the section "".  Values are trimmed
// and one pair of enclosing quotes is removed; when a key appears twice in a
// section the first one counts.  Lines starting with ';' or '#' are comments;
// a ';' inside a value is part of the value.  Lines of any length are read
// whole.  Values are returned as the bytes of the file.
class SettingsFile {
 public:
  // Reads the file at path; nullopt when it cannot be opened or read.
  static std::optional<SettingsFile> Load(const std::string& path);
  static SettingsFile Parse(std::string_view text);

  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  bool HasSection(std::string_view section) const;

 private:
  std::map<std::string, std::map<std::string, std::string>> sections_;
};

// Directory of the file libkolvarin.so was loaded from, with a trailing '/'
// (empty when it cannot be found).
std::string ModuleDirectory();

// Path of the system settings file "Halvorn Systems,Inc./Kolvarin.conf" in
// the first directory of $XDG_CONFIG_DIRS (default /etc/xdg) that has it.
std::optional<std::string> SystemSettingsPath();

// Path of the user settings file "Halvorn Systems,Inc./Kolvarin.conf" under
// $XDG_CONFIG_HOME (default ~/.config), whether or not it exists.
std::optional<std::string> UserSettingsPath();

}  // namespace kolvarin::platform

#endif  // KOLVARIN_PLATFORM_SETTINGS_FILE_H_
