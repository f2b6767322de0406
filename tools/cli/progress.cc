/*
 * Draws a progress line on standard error while a call runs and turns Ctrl-C into a cancelled
 * exchange. The library's handler stores its figures in shared atomics, and a thread owned by
 * ProgressLine reads them at a fixed pace. InstallProgress must come before the first
 * ProgressLine, since it sets the display mode which the thread reads without a lock. The figures
 * exist once for the process, so one line at a time can use them.
 */
#include "progress.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include "kolvarin.h"
#include "text.h"

namespace kolvarin_cli {
namespace {

using Clock = std::chrono::steady_clock;

// A type that a signal handler may write. Nothing sets it back, so after Ctrl-C later exchanges
// are cancelled too.
volatile std::sig_atomic_t interrupted = 0;
extern "C" void OnInterrupt(int) { interrupted = 1; }

ProgressDisplay display = ProgressDisplay::kSeconds;

// The figures of the exchange in flight, as the library last gave them.
struct Figures {
  std::atomic<bool> seen{false};
  std::atomic<long long> sent{0};
  std::atomic<long long> to_send{0};
  std::atomic<long long> received{0};
  std::atomic<long long> expected{-1};
};
Figures figures;

// The library's progress handler: notes the figures, and cancels the
// exchange once Ctrl-C has come.  It calls nothing of the library.
int OnLibraryProgress(long long sent, long long to_send, long long received, long long expected,
                      void* /*context*/) {
  figures.sent = sent;
  figures.to_send = to_send;
  figures.received = received;
  figures.expected = expected;
  // Set last: a reader that finds it true no longer meets the reset values of the constructor.
  figures.seen = true;
  return interrupted != 0 ? 1 : 0;
}

void Write(const std::string& text) {
  ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
  (void)ignored;
}

}  // namespace

void InstallProgress(ProgressDisplay d) {
  display = d;
  std::signal(SIGINT, OnInterrupt);
  NVX_SetProgressHandler(OnLibraryProgress, nullptr);
}

bool Interrupted() { return interrupted != 0; }

struct ProgressLine::State {
  std::string name;
  bool terminal = false;
  Clock::time_point start = Clock::now();
  std::mutex mutex;
  std::condition_variable wake;
  bool done = false;
  std::size_t shown = 0;  // columns of the line on the terminal
  std::string last;       // the last line written elsewhere
  std::thread thread;

  // The line as things stand; `tick` turns the spinner.
  std::string Text(long tick) const {
    const long long seconds =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
    std::string line = "kolvarin: " + name + ": ";
    if (display == ProgressDisplay::kSeconds) return line + std::to_string(seconds) + " s";
    if (!figures.seen) return line + "connecting, " + std::to_string(seconds) + " s";
    const long long received = figures.received;
    const long long expected = figures.expected;
    line += "sent " + std::to_string(figures.sent) + " of " + std::to_string(figures.to_send) +
            " bytes, received " + std::to_string(received);
    if (expected >= 0) {
      // 150 of 600 bytes give 25; an announced size of 0 counts as 100 and avoids a division by
      // zero.
      const long long share = expected > 0 ? received * 100 / expected : 100;
      line += " of " + std::to_string(expected) + " bytes (" + std::to_string(share) + "%)";
    } else {
      line += " bytes";
      if (terminal) line += std::string(" ") + "|/-\\"[tick % 4];
    }
    return line + ", " + std::to_string(seconds) + " s";
  }

  void Show(const std::string& line) {
    if (terminal) {
      const std::size_t width = DisplayWidth(line);
      // Blanks cover the rest of a longer line: after 40 columns, a line of 37 gets 3. `shown`
      // keeps the greatest width, for the erasing at the end.
      Write("\r" + line + (shown > width ? std::string(shown - width, ' ') : ""));
      if (width > shown) shown = width;
    } else if (line != last) {
      Write(line + "\n");
      last = line;
    }
  }

  void Run() {
    const bool bytes = display == ProgressDisplay::kBytes;
    const auto period = std::chrono::milliseconds(bytes ? (terminal ? 200 : 1000) : 1000);
    std::unique_lock<std::mutex> lock(mutex);
    for (long tick = 1;; ++tick) {
      // Deadlines count from the start, so slow writes do not add up to a drift. The first line
      // comes after one full period; a shorter call draws nothing here.
      if (wake.wait_until(lock, start + tick * period, [this] { return done; })) return;
      Show(Text(tick));
    }
  }
};

ProgressLine::ProgressLine(std::string name) : state_(std::make_unique<State>()) {
  state_->name = std::move(name);
  state_->terminal = isatty(STDERR_FILENO) == 1;
  // Cleared before the thread starts, or the line would begin with the previous call's figures.
  figures.seen = false;
  figures.sent = 0;
  figures.to_send = 0;
  figures.received = 0;
  figures.expected = -1;
  if (state_->terminal || display == ProgressDisplay::kBytes) {
    state_->thread = std::thread([s = state_.get()] { s->Run(); });
  }
}

ProgressLine::~ProgressLine() {
  State& s = *state_;
  if (!s.thread.joinable()) return;
  {
    // Taking the lock keeps the wake-up from falling between the thread's test of `done` and its
    // wait. It is released before join, because the thread needs it to return.
    std::lock_guard<std::mutex> lock(s.mutex);
    s.done = true;
  }
  s.wake.notify_all();
  s.thread.join();
  if (s.terminal) {
    if (s.shown > 0) Write("\r" + std::string(s.shown, ' ') + "\r");
  } else {
    // The thread has ended, so this is the last line; Show drops it if it equals the one before.
    s.Show(s.Text(0));  // where the exchange ended
  }
}

}  // namespace kolvarin_cli
