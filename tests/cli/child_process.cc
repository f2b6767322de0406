/*
 * Starts programs with a controlled environment and sees that they end. Spawn launches a child on
 * descriptors the caller supplies, and Reap collects it, killing it at a deadline; both RunChild
 * and Simulator are built on these two. RunChild reads the child's output and error together until
 * both close or time runs out, then reaps it under the same deadline. Simulator instead sends
 * output to files, polls them for the address line and keeps the process until Stop. Whoever calls
 * Spawn still owns the descriptors and must close its copies.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace kolvarin_cli_test {
namespace {

using Clock = std::chrono::steady_clock;

// KOLVARIN_ is matched as a prefix, the others as whole names. The XDG names are dropped because
// ChildEnvironment adds its own values, and a second entry of the same name would be ambiguous.
bool Inherited(const std::string& entry) {
  const std::string name = entry.substr(0, entry.find('='));
  if (name.rfind("KOLVARIN_", 0) == 0) return false;
  for (const char* proxy :
       {"http_proxy", "https_proxy", "no_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY",
        "NO_PROXY", "ALL_PROXY", "XDG_CONFIG_DIRS", "XDG_CONFIG_HOME"}) {
    if (name == proxy) return false;
  }
  return true;
}

// The child's environment: ours without the tool's and the proxies'
// variables, no system or user settings file, then `extra`.
std::vector<std::string> ChildEnvironment(
    const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (Inherited(*e)) env.push_back(*e);
  }
  env.push_back("XDG_CONFIG_DIRS=/nonexistent");
  env.push_back("XDG_CONFIG_HOME=/nonexistent");
  for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
  return env;
}

// The pointers lead into texts, which must outlive them unchanged. The closing null marks the end
// of the array, as posix_spawn requires.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& t : texts) pointers.push_back(&t[0]);
  pointers.push_back(nullptr);
  return pointers;
}

pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env, int out_fd, int err_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The duplicate does not inherit close-on-exec, so the child keeps descriptors 1 and 2 while the
  // originals close.
  posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A session of its own: a terminal on standard error becomes the child's
  // terminal, and no signal of ours reaches it by accident.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns its error number, so rc is used and not errno.
  if (rc != 0) throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
  return pid;
}

// Waits for the child until `deadline`; kills it then.  The exit status, or
// -1 when it was killed or died of a signal.
int Reap(pid_t pid, Clock::time_point deadline, bool* timed_out) {
  for (;;) {
    int status = 0;
    // Tried before the deadline is looked at, so a child that has already ended gives its real
    // status even when time is up.
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (Clock::now() >= deadline) {
      *timed_out = true;
      kill(pid, SIGKILL);
      // Collects the killed child, which would otherwise remain a zombie.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

ChildResult RunChild(const ChildOptions& options) {
  int out_pipe[2];
  int err_pipe[2] = {-1, -1};
  if (pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (options.stderr_on_terminal) {
    if (openpty(&err_pipe[0], &err_pipe[1], nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty");
    }
    // openpty takes no close-on-exec flag, so it is set afterwards.
    fcntl(err_pipe[0], F_SETFD, FD_CLOEXEC);
    fcntl(err_pipe[1], F_SETFD, FD_CLOEXEC);
  } else if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  const Clock::time_point deadline = Clock::now() + options.bound;
  pid_t pid = Spawn(options.args, ChildEnvironment(options.env), out_pipe[1], err_pipe[1]);
  // While this process held the write ends, the reads below would never see the end of the output.
  close(out_pipe[1]);
  close(err_pipe[1]);

  ChildResult result;
  Clock::time_point interrupted_at;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  while (open_count > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // A negative timeout would make poll wait without limit.
    if (left.count() <= 0) break;
    int ready = poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
        // The predicate sees all error output so far, so a match may span two reads.
        if (i == 1 && options.interrupt_when && !result.interrupted &&
            options.interrupt_when(result.err)) {
          kill(pid, SIGINT);
          result.interrupted = true;
          interrupted_at = Clock::now();
        }
      } else if (n == 0 || errno != EINTR) {
        // End of a pipe, or EIO once no process holds the terminal.
        close(fds[i].fd);
        // poll skips negative descriptors, so the other stream goes on alone.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (pollfd& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  result.status = Reap(pid, deadline, &result.timed_out);
  if (result.interrupted) {
    result.after_interrupt =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - interrupted_at);
  }
  return result;
}

Simulator::Simulator(const std::vector<std::string>& flags) {
  // Port 0 lets the system choose a free port, which the simulator then announces.
  std::vector<std::string> args = {KOLVARIN_SIM_PATH, "--port", "0"};
  args.insert(args.end(), flags.begin(), flags.end());
  const std::string out_path = dir_.File("stdout");
  const std::string err_path = dir_.File("stderr");
  int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  pid_ = Spawn(args, ChildEnvironment({}), out_fd, err_fd);
  close(out_fd);
  close(err_fd);
  try {
    url_ = AwaitAddress(out_path, err_path);
  } catch (...) {
    // The destructor does not run when a constructor throws, so the process is stopped here.
    Stop();
    throw;
  }
}

std::string Simulator::AwaitAddress(const std::string& out_path, const std::string& err_path) {
  // Its first line names its address.
  const std::string prefix = "listening on ";
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
  for (;;) {
    std::string out = kolvarin_test::ReadFile(out_path);
    std::size_t end = out.find('\n');
    if (end != std::string::npos) {
      std::string line = out.substr(0, end);
      if (line.rfind(prefix, 0) != 0) {
        throw std::runtime_error("kolvarin-sim said: " + line);
      }
      return line.substr(prefix.size());
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Already reaped; Stop must not signal a number the system may reuse.
      pid_ = -1;
      throw std::runtime_error("kolvarin-sim ended: " + kolvarin_test::ReadFile(err_path));
    }
    if (Clock::now() >= deadline) {
      throw std::runtime_error("kolvarin-sim named no address within 20 s");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

Simulator::~Simulator() { Stop(); }

void Simulator::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  bool timed_out = false;
  // Allows five seconds for an orderly end before Reap kills it.
  Reap(pid_, Clock::now() + std::chrono::seconds(5), &timed_out);
  pid_ = -1;
}

}  // namespace kolvarin_cli_test
