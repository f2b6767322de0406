// kolvarin-sim: the simulator of the three services on a loopback port.
#include <pthread.h>
#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "sim/gazetteer.h"
#include "sim/operations.h"
#include "sim/server.h"
#include "sim/simulator.h"

namespace {

using kolvarin::sim::Gazetteer;

constexpr char kDescription[] =
    "kolvarin-sim: a local simulator of the administration, distance and geocoding services.\n"
    "It listens on 127.0.0.1 only; its first line on standard output is\n"
    "\"listening on http://127.0.0.1:PORT/\", and that address (any path under it too)\n"
    "serves all three services. One line per request goes to standard error: the\n"
    "operation, the request's size, the result and the milliseconds taken.";

// The speeds, road factor, expressway threshold and access length repeat the constants in
// geometry.h by hand, and the result codes repeat ResultCode. A change there must be carried over
// to this text.
constexpr char kFooter[] =
    "Answers:\n"
    "  Routes follow the great circle between the locations; roads are 1.25 times as long.\n"
    "  Ordinary roads are driven at 40 km/h, expressways at 80 km/h (legs of 20 km or more\n"
    "  in a straight line, with 5 km of ordinary road at each end), on foot 4.8 km/h.\n"
    "  Dist is in metres, Time in minutes, DSec in seconds, tolls in yen. A location's\n"
    "  figures are those of the leg that reaches it; route nodes count from the start.\n"
    "  PntsOutput: 0 no shape points, 1 one a kilometre, n > 1 exactly n points.\n"
    "  Areas: AreaKind 0 is AreaRange minutes, 1 AreaRange metres; PolygonDetail d\n"
    "  (0 to 4) gives 16 << d vertices. Coordinates are WGS84 decimal degrees.\n"
    "Result codes: 1 malformed request, 2 too few locations, 3 location or address not\n"
    "  found, 4 too many locations or items, 5 area range out of bounds, 6 too many shape\n"
    "  points, 7 unknown command word, 8 unknown network, 9 internal failure.\n"
    "Generic commands: CALCROUTE, CALCOPTROUTE, CALCAREA, GETNETWORKINFO, GETNEARESTNODE,\n"
    "  ENUMNEARNODE (distance); GEOCODE, ZIPCODE, ENUMADDRESS, ENUMZIP (geocoding).\n"
    "Exit status: 0 after SIGINT or SIGTERM, 1 when it cannot start, 2 on a usage error.";

bool LoadGazetteer(const std::string& path, Gazetteer* out) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  std::string error;
  // When the file could not be opened, Parse is skipped and error stays empty, which selects the
  // generic wording below.
  if (!file || !Gazetteer::Parse(text.str(), out, &error)) {
    std::cerr << "kolvarin-sim: cannot use the gazetteer " << path << ": "
              << (error.empty() ? "it cannot be read" : error) << "\n";
    return false;
  }
  return true;
}

}  // namespace

// The order of the steps matters: options are checked first, then the gazetteer is loaded, the
// signals are blocked, the port is bound and announced, and only then does the server run.
int main(int argc, char** argv) {
  kolvarin::sim::Options options;
  int port = 0, threads = 0, fail_result = 0;
  std::string gazetteer_path;
  bool quiet = false;

  CLI::App app(kDescription, "kolvarin-sim");
  app.footer(kFooter);
  // The empty description on this and the other checks keeps the validator's own text out of the
  // help.
  app.add_option("--port", port, "TCP port on 127.0.0.1 (0, the default: a free port)")
      ->type_name("N")
      ->check(CLI::Range(0, 65535).description(""));
  app.add_option("--gazetteer", gazetteer_path,
                 "Gazetteer file to use instead of the built-in one (tab-separated: code, name, "
                 "reading, postal_code, lon, lat)")
      ->type_name("PATH")
      ->check(CLI::ExistingFile.description(""));
  app.add_option("--delay", options.switches.delay_ms, "Answer every request MS milliseconds late")
      ->type_name("MS")
      ->check(CLI::Range(0, 3600000).description(""));
  // The option object is kept so that the code can later ask whether the option was given; the
  // value alone cannot tell an explicit 0 from the default.
  CLI::Option* fail =
      app.add_option("--fail-result", fail_result,
                     "Answer every operation with result CODE (\"false\" where the result is "
                     "true or false; message CODE for the service messages)")
          ->type_name("CODE");
  app.add_flag("--close", options.switches.close, "Close the connection without answering");
  app.add_flag("--fault", options.switches.fault,
               "Answer with a SOAP fault and the HTTP status 500");
  std::string operation_names;
  for (const kolvarin::sim::Operation& op : kolvarin::sim::Operations()) {
    // Names are stored and searched with a space on both sides, so CalcArea does not match inside
    // CalcArea2. The test also drops the second InvokeService, which two services share.
    if (operation_names.find(std::string(" ") + op.name + " ") == std::string::npos) {
      operation_names += std::string(" ") + op.name + " ";
    }
  }
  app.add_option("--only", options.switches.only,
                 "Apply --delay, --fail-result, --close and --fault to this operation only "
                 "(e.g. CalcRoute)")
      ->type_name("OPERATION")
      ->check(
          [operation_names](const std::string& name) {
            // CLI11 takes an empty string as acceptance and other text as the error to report.
            return operation_names.find(" " + name + " ") == std::string::npos
                       ? "no operation is named " + name
                       : std::string();
          },
          "");
  app.add_flag("--quiet", quiet, "Log nothing");
  // The upper bound is built from std::size_t because shifting a plain int by 32 bits is
  // undefined.
  app.add_option("--max-request", options.max_request_bytes,
                 "Largest request body in bytes (default 8 MiB)")
      ->type_name("BYTES")
      ->check(CLI::Range(std::size_t{1024}, std::size_t{1} << 32).description(""));
  app.add_option("--max-points", options.limits.points,
                 "Most shape points of one answer (default 1000000)")
      ->type_name("N")
      ->check(CLI::Range(2, 100000000).description(""));
  app.add_option("--threads", threads, "Connections served at once (default: the HTTP library's)")
      ->type_name("N")
      ->check(CLI::Range(1, 1024).description(""));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // A help request exits with 0; CLI11's various error codes are all folded into 2, the usage
    // status promised in the footer.
    return app.exit(e) == 0 ? 0 : 2;
  }
  if (*fail) options.switches.fail_result = fail_result;

  // Declared before the simulator and the server, so it is destroyed after them and the pointer
  // stays valid throughout.
  Gazetteer loaded;
  const Gazetteer* gazetteer = &Gazetteer::BuiltIn();
  if (!gazetteer_path.empty()) {
    if (!LoadGazetteer(gazetteer_path, &loaded)) return 1;
    gazetteer = &loaded;
  }

  // SIGINT and SIGTERM are taken by a thread of their own, which stops the
  // server; every other thread inherits the mask and never sees them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // Must precede the creation of other threads. A thread started earlier would still have the
  // signals unblocked, and their default action would end the process without a call to Stop.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // Without this, writing to a connection that the client has closed could kill the process; now
  // the write fails with an error instead.
  signal(SIGPIPE, SIG_IGN);

  kolvarin::sim::Simulator simulator(*gazetteer, options);
  kolvarin::sim::Server::Log log;
  // With --quiet, log stays default-constructed. Otherwise each line goes out in a single fprintf
  // call, so lines from concurrent requests do not mix.
  if (!quiet) log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  kolvarin::sim::Server server(simulator, threads, log);
  if (server.Bind(port) < 0) {
    std::cerr << "kolvarin-sim: cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }
  std::printf("listening on %s\n", server.BaseUrl().c_str());
  // Standard output is normally block-buffered when it is a pipe, so a parent process waiting for
  // the address would not see it without the flush.
  std::fflush(stdout);

  // Waiting with sigwait lets Stop run in ordinary thread context, free of the restrictions on
  // signal handlers. The lambda holds references to locals of main, so it must be joined before
  // they go.
  std::thread waiter([&] {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    server.Stop();
  });
  server.Run();
  // Run also ends when listening fails; the waiter is then still waiting.
  pthread_kill(waiter.native_handle(), SIGTERM);
  // If the waiter had already taken a signal, the extra SIGTERM stays blocked and does no harm.
  // The join is required either way: destroying a joinable std::thread terminates the program.
  waiter.join();
  return 0;
}
