// Settings on Windows: Kolvarin.ini beside the DLL, read with the profile
// functions, and the machine's settings in the registry key
// HKEY_LOCAL_MACHINE\SOFTWARE\Halvorn Systems,Inc.\Kolvarin, which stands
// where the system settings file stands elsewhere.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/settings_file.h"
#include "platform/win/win_support.h"

namespace kolvarin::platform {
namespace {

using ascii::Lower;
using ascii::Trim;

// The name SystemSettingsPath gives the registry key, and Load knows it by.
constexpr char kMachineKeyName[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn Systems,Inc.\\Kolvarin";
constexpr wchar_t kMachineKey[] = L"SOFTWARE\\Halvorn Systems,Inc.\\Kolvarin";
// The values of the key: the network time-outs.
constexpr const char* kMachineValues[] = {"ConnectTimeout", "SendTimeout", "ReceiveTimeout"};

struct KeyCloser {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

Key OpenMachineKey() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMachineKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return Key();
  }
  return Key(key);
}

bool IsRegularFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_DEVICE);
}

// A list of NUL-terminated texts ending with an empty one, as the profile
// functions return section and key names.
std::vector<std::wstring> SplitList(const std::wstring& list) {
  std::vector<std::wstring> items;
  std::size_t start = 0;
  while (start < list.size() && list[start] != L'\0') {
    std::size_t end = list.find(L'\0', start);
    if (end == std::wstring::npos) end = list.size();
    items.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

// What `read` writes into a buffer of the size it is given, the buffer
// growing until the text fits: the profile functions cut a text that does
// not fit and say so only by returning size - 1 (size - 2 for lists).
template <typename Read>
std::wstring ReadWhole(Read read) {
  std::wstring buffer(1024, L'\0');
  while (true) {
    DWORD n = read(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n + 2 < buffer.size() || buffer.size() >= (std::size_t{1} << 26)) {
      buffer.resize(n);
      return buffer;
    }
    buffer.assign(buffer.size() * 4, L'\0');
  }
}

}  // namespace

std::optional<SettingsFile> SettingsFile::Load(const std::string& path) {
  SettingsFile file;
  if (path == kMachineKeyName) {
    // Each value is read as a 32-bit number whatever its type, as four bytes
    // are offered for it; a value that is larger, or empty, is ignored.
    Key key = OpenMachineKey();
    if (!key) return std::nullopt;
    for (const char* name : kMachineValues) {
      DWORD value = 0;
      DWORD size = sizeof value;
      if (RegQueryValueExA(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                           &size) == ERROR_SUCCESS &&
          size != 0) {
        file.sections_[""][Lower(name)] = std::to_string(value);
      }
    }
    return file;
  }

  // An INI file, read as the profile functions read it: in the ANSI code
  // page unless it starts with a UTF-16 byte-order mark, section and key
  // names without regard to case, values trimmed and unquoted.
  std::wstring wide_path = win::Wide(path);
  if (!IsRegularFile(wide_path)) return std::nullopt;
  const wchar_t* file_name = wide_path.c_str();
  std::wstring sections = ReadWhole([&](wchar_t* buffer, DWORD size) {
    return GetPrivateProfileSectionNamesW(buffer, size, file_name);
  });
  for (const std::wstring& section : SplitList(sections)) {
    std::string section_name = Lower(win::Utf8(section));
    auto& keys = file.sections_[section_name];
    std::wstring key_list = ReadWhole([&](wchar_t* buffer, DWORD size) {
      return GetPrivateProfileStringW(section.c_str(), nullptr, L"", buffer, size, file_name);
    });
    for (const std::wstring& key : SplitList(key_list)) {
      std::wstring value = ReadWhole([&](wchar_t* buffer, DWORD size) {
        return GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", buffer, size, file_name);
      });
      keys.emplace(Lower(win::Utf8(key)), win::Utf8(value));
    }
  }
  return file;
}

std::string ModuleDirectory() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&ModuleDirectory), &module)) {
    return {};
  }
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  return win::Utf8(path.substr(0, slash + 1));
}

std::optional<std::string> SystemSettingsPath() {
  if (!OpenMachineKey()) return std::nullopt;
  return std::string(kMachineKeyName);
}

std::optional<std::string> UserSettingsPath() {
  // The user's proxy settings are the system's own (WinHTTP reads them);
  // there is no settings file of the user's.
  return std::nullopt;
}

}  // namespace kolvarin::platform
