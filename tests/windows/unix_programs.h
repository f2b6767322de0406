// Programs of the build machine (openssl, socat), run from a test under Wine:
// Wine starts a Unix program that CreateProcess names by its Unix path.  It
// gives no handle to wait on, so a program runs from a shell script that
// leaves its exit status, or its process id, in a file.
#ifndef KOLVARIN_TESTS_WINDOWS_UNIX_PROGRAMS_H_
#define KOLVARIN_TESTS_WINDOWS_UNIX_PROGRAMS_H_

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/test_support.h"

namespace kolvarin_test::win {

// True when the test runs under Wine.
inline bool UnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The Unix path of a Windows path (Wine only); empty when there is none.
inline std::string UnixPath(const std::string& windows_path) {
  using Convert = char* (*)(const wchar_t*);
  auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (convert == nullptr) return {};
  std::wstring wide(windows_path.begin(), windows_path.end());
  char* unix_path = convert(wide.c_str());
  if (unix_path == nullptr) return {};
  std::string out = unix_path;
  HeapFree(GetProcessHeap(), 0, unix_path);
  return out;
}

// Starts `script` with /bin/sh; false when it could not be started.
inline bool StartShell(const TempDir& dir, const std::string& name, const std::string& script) {
  std::string file = dir.File(name + ".sh");
  WriteFile(file, script);
  std::string command = "/bin/sh " + UnixPath(file);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  if (process.hProcess != nullptr) CloseHandle(process.hProcess);
  if (process.hThread != nullptr) CloseHandle(process.hThread);
  return true;
}

// Runs `command` (a shell command line) and waits for it up to `limit`:
// its exit status, or -1 when it did not start or did not end in time.
inline int RunShell(const TempDir& dir, const std::string& name, const std::string& command,
                    std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  std::string status = dir.File(name + ".status");
  DeleteFileA(status.c_str());
  std::string unix_status = UnixPath(status);
  if (!StartShell(dir, name,
                  "(" + command + ") >/dev/null 2>&1\necho $? > '" + unix_status + ".part'\nmv '" +
                      unix_status + ".part' '" + unix_status + "'\n")) {
    return -1;
  }
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    std::string text = ReadFile(status);
    if (!text.empty()) return std::atoi(text.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

// True once something accepts connections on 127.0.0.1:port, within limit.
inline bool Listening(int port, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    closesocket(s);
    if (ok) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A program of the build machine that runs until the object goes (and at
// most `limit`, whatever happens to the test).
class UnixDaemon {
 public:
  UnixDaemon(const TempDir& dir, const std::string& name, const std::string& command,
             std::chrono::seconds limit = std::chrono::seconds(120))
      : dir_(dir), name_(name) {
    pid_file_ = UnixPath(dir.File(name + ".pid"));
    started_ = StartShell(dir, name,
                          "echo $$ > '" + pid_file_ + "'\nexec timeout " +
                              std::to_string(limit.count()) + " " + command + " >/dev/null 2>&1\n");
  }
  ~UnixDaemon() {
    if (started_) RunShell(dir_, name_ + "-stop", "kill $(cat '" + pid_file_ + "')");
  }
  UnixDaemon(const UnixDaemon&) = delete;
  UnixDaemon& operator=(const UnixDaemon&) = delete;

  bool started() const { return started_; }

 private:
  const TempDir& dir_;
  std::string name_;
  std::string pid_file_;
  bool started_ = false;
};

}  // namespace kolvarin_test::win

#endif  // KOLVARIN_TESTS_WINDOWS_UNIX_PROGRAMS_H_
