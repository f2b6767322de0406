/*
 * Runs a real tinyproxy process on loopback for the lifetime of an object. Construction makes a
 * temporary directory, then each start attempt picks a free port, writes a configuration there,
 * spawns the program and polls until the port accepts a connection. Failures are left as text in
 * error_ rather than thrown by this code's own checks. Destruction ends the process before it
 * deletes the directory holding its configuration, log and output.
 */
#include "support/tinyproxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

extern char** environ;

namespace kolvarin_test {
namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

bool Accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address = Loopback(port);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

// A file that cannot be opened reads as an empty string.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Binding to port 0 makes the kernel choose a free port, which getsockname then reads back. The
// socket is closed before returning, so the port is not reserved. Returns 0 on failure.
int UnusedLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address = Loopback(0);
  int port = 0;
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

std::string TinyproxyProgram() {
  for (const char* path :
       {"/usr/bin/tinyproxy", "/usr/sbin/tinyproxy", "/usr/local/bin/tinyproxy"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return {};
}

Tinyproxy::Tinyproxy(const Options& options) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kolvarin-proxy-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real directory name afterwards.
  if (mkdtemp(&pattern[0]) == nullptr) {
    error_ = "cannot make a temporary directory";
    return;
  }
  dir_ = pattern;
  // When started as root the proxy runs as nobody: let it write its files.
  chmod(dir_.c_str(), 0777);
  // The port is free when chosen but may be taken before the proxy binds it:
  // try a few times.
  for (int attempt = 0; attempt < 3 && !Start(options); ++attempt) {
  }
}

Tinyproxy::~Tinyproxy() {
  Stop();
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

std::string Tinyproxy::Address() const { return "127.0.0.1:" + std::to_string(port_); }

std::string Tinyproxy::Log() const { return ReadWhole(dir_ + "/tinyproxy.log"); }

bool Tinyproxy::Start(const Options& options) {
  std::string program = TinyproxyProgram();
  if (program.empty()) {
    error_ = "tinyproxy is not installed";
    return false;
  }
  port_ = UnusedLoopbackPort();
  std::string config_file = dir_ + "/tinyproxy.conf";
  std::string output_file = dir_ + "/output.txt";
  {
    // The enclosing block closes the stream, so the configuration is fully on disk before the
    // proxy is spawned.
    std::ofstream config(config_file, std::ios::trunc);
    config << "Port " << port_ << "\n"
           << "Listen 127.0.0.1\n"
           << "Timeout 30\n"
           << "MaxClients 20\n"
           << "LogFile \"" << dir_ << "/tinyproxy.log\"\n"
           << "PidFile \"" << dir_ << "/tinyproxy.pid\"\n"
           << "LogLevel Info\n"
           << "Allow 127.0.0.1\n";
    if (geteuid() == 0) config << "User nobody\nGroup nogroup\n";
    // A user without a password, or the reverse, gives a proxy that asks for no credentials.
    if (!options.user.empty() && !options.password.empty()) {
      config << "BasicAuth " << options.user << " " << options.password << "\n";
    }
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must follow the action that opens stdout: stderr then shares output.txt, which the error
  // messages below quote.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // -d keeps tinyproxy in the foreground, so the spawned pid stays the proxy itself and can be
  // waited for and signalled.
  std::string arg_d = "-d";
  std::string arg_c = "-c";
  char* argv[] = {&program[0], &arg_d[0], &arg_c[0], &config_file[0], nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number instead of setting errno.
  if (rc != 0) {
    error_ = "cannot start tinyproxy: error " + std::to_string(rc);
    return false;
  }

  Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < deadline) {
    int wstatus = 0;
    // A match also reaps the child, so this path leaves no process behind.
    if (waitpid(pid, &wstatus, WNOHANG) == pid) {
      error_ = "tinyproxy exited at start: " + ReadWhole(output_file);
      return false;
    }
    if (Accepts(port_)) {
      // Set only once the proxy listens; the failure paths reap the child themselves and leave
      // Stop nothing to do.
      pid_ = pid;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  error_ = "tinyproxy did not listen within 5 s: " + ReadWhole(output_file);
  return false;
}

// Asks with SIGTERM, polls for up to 3 s, then forces the end with SIGKILL. Resetting pid_ after
// the reaping makes a second call harmless: the number could by then belong to another process.
void Tinyproxy::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < deadline) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace kolvarin_test
