// The kolvarin-sim program as others start it: its first line, its log,
// its options and how it stops.  Every wait is bounded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr char kProgram[] = KOLVARIN_SIM_PROGRAM;
// The bound, in milliseconds, on a single wait for output or for the end of the child.
constexpr int kWaitMs = 10000;

// The log test counts the bytes of this text and the switches test renames its elements to make a
// CalcRoute request, so changes here reach both.
constexpr char kStraightLine[] =
    "<?xml version=\"1.0\"?>\n<SOAP-ENV:Envelope "
    "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
    "<CalcStraightLine xmlns=\"http://ws.kolvarin.example/RVWS\"><Environ><UserID>u</UserID>"
    "</Environ><CSLParam/><Locs><Loc><Lon>139.7036</Lon><Lat>35.6938</Lat></Loc><Loc>"
    "<Lon>135.5023</Lon><Lat>34.6937</Lat></Loc></Locs></CalcStraightLine></SOAP-ENV:Body>"
    "</SOAP-ENV:Envelope>";

// The program running as a child process with its standard output and
// error read through pipes; killed at the end of the test if still running.
class Program {
 public:
  // Starts the program at once; the tests then learn that it is ready from its first line.
  explicit Program(const std::vector<std::string>& args) {
    int out[2], err[2];
    // The pipes must exist before the fork so that parent and child share them.
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      // The child's standard output and error become the writing ends, which stay in place when
      // execv replaces the process.
      dup2(out[1], 1);
      dup2(err[1], 2);
      close(out[0]);
      close(err[0]);
      // The pointers refer to kProgram and the caller's strings, which live until execv has taken
      // them. The list must end with a null pointer.
      std::vector<char*> argv{const_cast<char*>(kProgram)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(kProgram, argv.data());
      // This is reached when execv fails. Unlike exit, _exit does not flush buffers or run
      // handlers copied from the test process, and the status 127 differs from each status the
      // tests expect.
      _exit(127);
    }
    // The parent gives up its copies of the writing ends. While it held them, reading would never
    // meet the end of the stream after the child had ended.
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Program() {
    // A child already collected by Wait must not be signalled, because its process number may
    // belong to another process by now. Otherwise it is killed and then waited for, so that no
    // zombie remains.
    if (!exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
    close(err_);
  }
  // A copy would close the descriptors and signal the child a second time.
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The next line of standard output, without its line end; "" after
  // kWaitMs or at its end.
  std::string OutLine() { return Line(out_, &out_buffer_); }
  std::string ErrLine() { return Line(err_, &err_buffer_); }

  // What standard error holds once the program has ended.
  std::string RestOfErr() {
    // Line may have read past the line it returned, so what is left in the buffer comes before
    // anything still in the pipe.
    std::string text = err_buffer_;
    char chunk[4096];
    ssize_t n;
    // The loop ends at the end of the stream, on an error, or when nothing arrives for kWaitMs.
    while (Readable(err_) && (n = read(err_, chunk, sizeof chunk)) > 0) {
      text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
  }
  // Tests call this after Wait, which works because a pipe keeps its data after the writer has
  // ended. The output has to fit in the pipe, or the program would block while writing and never
  // exit.
  std::string RestOfOut() {
    std::string text = out_buffer_;
    char chunk[4096];
    ssize_t n;
    while (Readable(out_) && (n = read(out_, chunk, sizeof chunk)) > 0) {
      text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
  }

  void Signal(int signal_number) { kill(pid_, signal_number); }

  // The exit status, or -1 when the program has not ended within kWaitMs
  // (or ended by a signal).
  int Wait() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      // WNOHANG returns at once while the child is running, so the deadline can be checked between
      // tries ten milliseconds apart.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // The child has now been collected, and the destructor must neither kill nor wait for it.
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(10000);
    }
    return -1;
  }

 private:
  static bool Readable(int fd, int ms = kWaitMs) {
    pollfd p{fd, POLLIN, 0};
    // poll also reports a closed pipe, so the end of the stream counts as readable and the next
    // read returns 0 without blocking.
    return poll(&p, 1, ms) > 0;
  }
  static std::string Line(int fd, std::string* buffer) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    for (;;) {
      // The buffer is searched before reading, since one read can bring several lines: from
      // "a\nb\n" the first call returns "a" and leaves "b\n" for the next.
      std::size_t end = buffer->find('\n');
      if (end != std::string::npos) {
        std::string line = buffer->substr(0, end);
        buffer->erase(0, end + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      // The remaining time is worked out anew for each read, so output arriving in small pieces
      // cannot stretch the wait beyond the deadline.
      if (left.count() <= 0 || !Readable(fd, static_cast<int>(left.count()))) return "";
      char chunk[4096];
      ssize_t n = read(fd, chunk, sizeof chunk);
      // At the end of the stream an unfinished line stays in the buffer, where RestOfErr or
      // RestOfOut will still find it.
      if (n <= 0) return "";
      buffer->append(chunk, static_cast<std::size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  std::string out_buffer_, err_buffer_;
  bool exited_ = false;
};

// The port of the first line, which must be exactly the announcement.
int Announced(Program* program) {
  std::string line = program->OutLine();
  std::smatch m;
  // The whole line has to match, so extra text before or after the address is a failure too.
  if (!std::regex_match(line, m, std::regex(R"(listening on http://127\.0\.0\.1:(\d+)/)"))) {
    // The fatal assertions of GoogleTest cannot be used in a function that returns a value. The
    // failure is recorded here, and the callers stop when they see that the port is not positive.
    ADD_FAILURE() << "first line: \"" << line << "\"";
    return -1;
  }
  return std::stoi(m[1].str());
}

httplib::Result PostStraightLine(int port) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(10, 0);
  client.set_connection_timeout(5, 0);
  return client.Post("/RVWS/Service.asmx", kStraightLine, "text/xml");
}

class StopSignal : public ::testing::TestWithParam<int> {};

TEST_P(StopSignal, EndsTheProgramCleanlyAfterItAnnouncedItselfAndLogged) {
  // Port 0 lets the system choose a free port, so tests running side by side do not collide. The
  // real number comes from the announcement.
  Program program({"--port", "0"});
  int port = Announced(&program);
  ASSERT_GT(port, 0);
  httplib::Result r = PostStraightLine(port);
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, 200);
  EXPECT_NE(r->body.find("<CalcStraightLineResult>0</CalcStraightLineResult>"), std::string::npos);
  std::string log = program.ErrLine();
  // The size of the array includes its terminating null, which is not sent, hence the 1 taken off.
  EXPECT_TRUE(std::regex_match(
      log, std::regex("CalcStraightLine " + std::to_string(sizeof kStraightLine - 1) +
                      R"( bytes result 0 \d+\.\d ms)")))
      << log;
  program.Signal(GetParam());
  EXPECT_EQ(program.Wait(), 0);
  // Since the program has ended, an empty rest proves that nothing was printed after the
  // announcement.
  EXPECT_EQ(program.RestOfOut(), "") << "the first line is the only one";
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGINT, SIGTERM));

TEST(Program, QuietLogsNothing) {
  Program program({"--port", "0", "--quiet"});
  int port = Announced(&program);
  ASSERT_GT(port, 0);
  ASSERT_TRUE(PostStraightLine(port));
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(), 0);
  EXPECT_EQ(program.RestOfErr(), "");
}

TEST(Program, SwitchesApplyToTheOperationNamed) {
  // The switch forces result 4 on one operation, so the test needs a second request, for another
  // operation, that must still succeed.
  Program program({"--port", "0", "--fail-result", "4", "--only", "CalcStraightLine"});
  int port = Announced(&program);
  ASSERT_GT(port, 0);
  httplib::Result r = PostStraightLine(port);
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_NE(r->body.find("<CalcStraightLineResult>4</CalcStraightLineResult>"), std::string::npos)
      << r->body;
  std::string route = kStraightLine;
  // The replacement changes the opening and the closing tag alike, which keeps the document well
  // formed. The parameter element has to follow, because CalcRoute reads its own.
  route = std::regex_replace(route, std::regex("CalcStraightLine"), "CalcRoute");
  route = std::regex_replace(route, std::regex("<CSLParam/>"), "<CRParam/>");
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(10, 0);
  httplib::Result other = client.Post("/", route, "text/xml");
  ASSERT_TRUE(other);
  EXPECT_NE(other->body.find("<CalcRouteResult>0</CalcRouteResult>"), std::string::npos);
}

TEST(Program, FaultAnswersEveryRequestWithStatus500) {
  Program program({"--port", "0", "--fault"});
  int port = Announced(&program);
  ASSERT_GT(port, 0);
  httplib::Result r = PostStraightLine(port);
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, 500);
  EXPECT_NE(r->body.find("<faultcode>soap:Server</faultcode>"), std::string::npos) << r->body;
}

TEST(Program, CloseAnswersNothing) {
  Program program({"--port", "0", "--close"});
  int port = Announced(&program);
  ASSERT_GT(port, 0);
  httplib::Result r = PostStraightLine(port);
  // The result is false when no answer arrived. The message that reads its status is evaluated
  // only when this check fails, and then there is an answer to read.
  EXPECT_FALSE(r) << "an answer came: " << r->status;
}

TEST(Program, HelpExplainsEveryOption) {
  Program program({"--help"});
  // With this option the program ends by itself, with no port announced and no signal needed.
  EXPECT_EQ(program.Wait(), 0);
  std::string help = program.RestOfOut();
  for (const char* option :
       {"--port", "--gazetteer", "--delay", "--fail-result", "--close", "--fault", "--only",
        "--quiet", "--max-request", "--max-points", "--threads"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  EXPECT_NE(help.find("listening on http://127.0.0.1:PORT/"), std::string::npos);
}

class UsageError : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(UsageError, ExitsWithStatus2) {
  Program program(GetParam());
  // Status 2 marks a mistake in the options, as distinct from status 1 for a start that failed.
  EXPECT_EQ(program.Wait(), 2);
  EXPECT_NE(program.RestOfErr(), "");
  EXPECT_EQ(program.RestOfOut().find("listening"), std::string::npos);
}

// The cases are a port that is no number, one above 65535, an unknown operation, a negative delay
// and an unknown option.
INSTANTIATE_TEST_SUITE_P(Options, UsageError,
                         ::testing::Values(std::vector<std::string>{"--port", "eighty"},
                                           std::vector<std::string>{"--port", "70000"},
                                           std::vector<std::string>{"--only", "CalcTeleport"},
                                           std::vector<std::string>{"--delay", "-5"},
                                           std::vector<std::string>{"--colour"}));

TEST(Program, APortInUseIsAFailureToStart) {
  Program first({"--port", "0", "--quiet"});
  int port = Announced(&first);
  ASSERT_GT(port, 0);
  // The first program must stay alive in this scope to hold the port while the second one tries to
  // take it.
  Program second({"--port", std::to_string(port)});
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_NE(second.RestOfErr().find("cannot listen"), std::string::npos);
}

class GazetteerFile : public ::testing::Test {
 protected:
  // The temporary stream is closed at the end of the statement, so the file is complete on disk
  // before a program is started with it.
  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  void TearDown() override { std::remove(path_.c_str()); }
  // The process number keeps test processes that run at the same time from writing to one
  // another's file.
  std::string path_ =
      ::testing::TempDir() + "kolvarin_sim_gazetteer_" + std::to_string(getpid()) + ".tsv";
};

TEST_F(GazetteerFile, ReplacesTheBuiltInOne) {
  // The line beginning with # has to be skipped as a comment. Code 99 lies outside the built-in
  // prefectures, which run from 01 to 47.
  Write(
      "code\tname\treading\tpostal_code\tlon\tlat\n"
      "# one prefecture and one town\n"
      "99\t試験県\tしけんけん\t999-0000\t140.0\t36.0\n"
      "99201\t試験市\tしけんし\t999-0001\t140.1\t36.1\n");
  Program program({"--port", "0", "--quiet", "--gazetteer", path_});
  int port = Announced(&program);
  ASSERT_GT(port, 0);
  // The empty code asks for the number of prefectures. The file holds one where the built-in data
  // would give 47, so the count shows which data is in use.
  std::string count =
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
      "<CountLowerAddressByCode xmlns=\"http://ws.kolvarin.example/KPWS\"><Environ/><Param/>"
      "<SearchAddressCode></SearchAddressCode></CountLowerAddressByCode></s:Body></s:Envelope>";
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(10, 0);
  httplib::Result r = client.Post("/", count, "text/xml");
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_NE(r->body.find("<Count>1</Count>"), std::string::npos) << r->body;
}

TEST_F(GazetteerFile, ThatIsBrokenStopsTheStartNamingTheLine) {
  Write(
      "code\tname\treading\tpostal_code\tlon\tlat\n"
      "99\t試験県\tしけんけん\t999-0000\t140.0\t36.0\n"
      "99201\t試験市\tしけんし\t9990001\t140.1\t36.1\n");
  Program program({"--port", "0", "--gazetteer", path_});
  EXPECT_EQ(program.Wait(), 1);
  EXPECT_NE(program.RestOfErr().find("line 3"), std::string::npos);
}

}  // namespace
