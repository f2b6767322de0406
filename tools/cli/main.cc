// kolvarin: the command-line tool over the library's C interface.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <utility>

#include "commands.h"
#include "connection.h"
#include "errors.h"
#include "kolvarin.h"
#include "output.h"
#include "progress.h"

namespace kolvarin_cli {
namespace {

constexpr char kDescription[] =
    "kolvarin: calls the road-distance and geocoding service through the Kolvarin library: "
    "routes, straight lines, reachable areas, one-to-many distances, address searches, "
    "account information, service messages, server discovery and location files.";

// Run appends the text of ConnectionEnvironmentHelp() straight to this one, so the blank line at
// its end is what parts the two.
constexpr char kFooter[] =
    "Locations are lon,lat[,tag[,node]] arguments, or the lines of a location file given with "
    "--locations FILE.  Texts are UTF-8 on the command line and on the terminal; the library "
    "gets and gives them in code page 932, and a character code page 932 cannot carry is a "
    "usage error.\n\n"
    "Output: aligned tables, or JSON with --json: one key per part of the result (Locs, Pnts, "
    "NWInfo, ...), each record an object keyed by its field names (Lon, Lat, Dist, Time, ...); "
    "texts are strings as the record holds them, integers and distances numbers.\n\n"
    "Progress: while the service is asked, standard error shows the seconds waited when it is "
    "a terminal; with --progress, the bytes sent and received, also when it is not a terminal "
    "(a line each second there, and the last state at the end).  Ctrl-C cancels the call in "
    "flight: it fails as a cancelled exchange (its message carries the error number 12017 "
    "when the request had not gone out yet) and the tool ends with status 1.\n\n"
    "Exit status: 0 success; 1 the library reported a failure (standard error shows its code "
    "and message: \"kolvarin: route failed: 5200 <message>\"); 2 a usage error; 3 the tool "
    "itself failed.\n\n";

// The "Prints" part comes from c.shows, the same list the printers check a command's sections
// against, so a part missing here makes the command fail when it prints it.
std::string CommandFooter(const Command& c) {
  std::string text = c.description + "\n\nCalls: ";
  for (std::size_t i = 0; i < c.calls.size(); ++i) text += (i > 0 ? ", " : "") + c.calls[i];
  text += "\n\nPrints:\n";
  for (const Shows& s : c.shows) text += "  " + DescribeShows(s) + "\n";
  text += "\nExample:\n  " + c.example + "\n";
  text +=
      "\nThe connection options (--url, --user, --proxy, --timeout, ...) and --json are "
      "the tool's: kolvarin --help.\n";
  return text;
}

// Answers the library's questions: OK, except that replacing an existing
// file needs --force.
int AnswerMessageBox(const char*, const char*, int buttons, void* context) {
  // `context` is the Context that HandlerScope registers in Run; a handler set with another
  // pointer would make this cast wrong.
  const Context* c = static_cast<const Context*>(context);
  if (buttons == 1 && !c->force) return 2;
  return 1;
}

// --trace: every event of every exchange on stderr, as the library gives it
// (UTF-8, secrets masked).
void WriteTrace(const NVX_TraceEvent* event, void* /*context*/) {
  // Indexed by the event's kind, 1 to 10; the empty entry at 0 fills the place of a kind that is
  // not used. Kinds 4 and 5 share a word, as do 6 and 7.
  static const char* const kKinds[] = {"",        "call",    "proxy",    "connection",
                                       "request", "request", "response", "response",
                                       "status",  "timing",  "result"};
  const int kind = event->kind;
  // A kind outside 1 to 10, say 11, prints as "event" instead of reading past the table.
  const char* name = kind >= 1 && kind <= 10 ? kKinds[kind] : "event";
  // The precision bounds the text by the event's length, so the print does not depend on a NUL
  // after it.
  std::fprintf(stderr, "kolvarin: trace %s: %.*s\n", name, static_cast<int>(event->length),
               event->text);
}

// The number packs three parts: 2310 gives 2310 / 1000 = 2, 2310 / 100 % 10 = 3 and 2310 % 100 =
// 10, so "kolvarin 2.3.10". The last part is not padded: 1007 gives "1.0.7".
std::string VersionText() {
  const int v = NVX_RVWS_GetLibVersion();
  return "kolvarin " + std::to_string(v / 1000) + "." + std::to_string(v / 100 % 10) + "." +
         std::to_string(v % 100);
}

// Declares the options and commands, parses, finds the chosen command, installs the handlers,
// applies the connection, runs the command and prints. Failures the command line can cause become
// an exit status here; other exceptions pass on to main.
int Run(int argc, char** argv) {
  CLI::App app{kDescription, "kolvarin"};
  app.footer(std::string(kFooter) + ConnectionEnvironmentHelp());
  app.require_subcommand(1);
  // Lets an option of the tool stand after the command's name too, as in "route --json"; groups
  // and commands below need the same setting to hand it up.
  app.fallthrough();
  app.set_version_flag("--version", VersionText());

  // The parser writes into this object and the flags below by reference, so they are declared
  // before parsing and live until Run ends.
  Connection connection;
  DeclareConnectionOptions(app, connection);
  bool json = false;
  app.add_flag("--json", json, "Print JSON instead of tables");
  bool trace = false;
  app.add_flag("--trace", trace,
               "Write every exchange to stderr as it went over the wire: the call, the proxy "
               "chosen, the request and the answer, the timings and the result (the account's "
               "UUID, passwords and authorization values masked)");

  bool progress = false;
  app.add_flag("--progress", progress,
               "Show the bytes sent and received while the service is asked, on standard error, "
               "also when it is not a terminal");

  using Runner = std::function<std::vector<Section>(Context&)>;
  // From the parser's node of a command to its description and the function that runs it. The
  // address of the Command is kept, so Commands() must give objects that outlive the loop below.
  std::map<const CLI::App*, std::pair<const Command*, Runner>> chosen;
  std::map<std::string, CLI::App*> groups;
  for (const Command& c : Commands()) {
    CLI::App* parent = &app;
    std::string name = c.path;
    // A path splits at its first blank: "a b" becomes command b in group a, while a path without a
    // blank hangs directly under the tool.
    const std::size_t blank = c.path.find(' ');
    if (blank != std::string::npos) {
      const std::string group = c.path.substr(0, blank);
      name = c.path.substr(blank + 1);
      // A reference to the map's slot: null for the first command of a group, which creates the
      // group, and filled for the later ones, which share it.
      CLI::App*& g = groups[group];
      if (g == nullptr) {
        g = app.add_subcommand(group, GroupSummary(group));
        g->require_subcommand(1);
        g->fallthrough();
      }
      parent = g;
    }
    CLI::App* sub = parent->add_subcommand(name, c.summary);
    sub->footer(CommandFooter(c));
    sub->fallthrough();
    // declare adds the command's own options now, before parsing; the runner it returns is called
    // after parsing, when they hold their values.
    chosen[sub] = {&c, c.declare(*sub)};
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version requests also arrive here as exceptions. exit() prints what is due and
    // gives 0 for those; its other codes all fold into the usage status.
    const int status = app.exit(e);
    return status == 0 ? kExitSuccess : kExitUsage;
  }

  // Walks down to the innermost command given: for "a b" from the tool to group a, then to b,
  // which is the key in `chosen`.
  const CLI::App* leaf = &app;
  while (!leaf->get_subcommands().empty()) leaf = leaf->get_subcommands().front();
  auto it = chosen.find(leaf);
  if (it == chosen.end()) {
    std::cerr << "kolvarin: no command\n";
    return kExitUsage;
  }
  const Command& command = *it->second.first;

  Context context;
  // The library asks its questions of `context` while the command runs.
  struct HandlerScope {
    explicit HandlerScope(Context* c) { NVX_SetMessageBoxHandler(AnswerMessageBox, c); }
    // Declared after `context`, the scope is destroyed before it, also when an exception leaves
    // Run, so the library is not left with a pointer to a dead Context.
    ~HandlerScope() { NVX_SetMessageBoxHandler(nullptr, nullptr); }
  } handler_scope(&context);
  InstallProgress(progress ? ProgressDisplay::kBytes : ProgressDisplay::kSeconds);
  if (trace) NVX_SetTraceHandler(WriteTrace, nullptr);
  try {
    // Inside the try, so that a bad connection option is reported under the command's path like
    // the command's own errors.
    context.environ = ApplyConnection(connection);
    // The command finishes before the first byte is printed: if it throws, standard output stays
    // empty.
    std::vector<Section> sections = it->second.second(context);
    if (json) {
      PrintJson(std::cout, command.shows, sections);
    } else {
      PrintTables(std::cout, command.shows, sections);
    }
    // Without the flush, a write error such as a full disk could stay hidden in the buffer and the
    // tool would end with success.
    std::cout.flush();
    if (!std::cout) {
      std::cerr << "kolvarin: cannot write the output\n";
      return kExitToolFailure;
    }
    return kExitSuccess;
  } catch (const UsageError& e) {
    std::cerr << "kolvarin: " << command.path << ": " << e.what() << '\n';
    return kExitUsage;
  } catch (LibraryFailure& e) {
    // Marks a failure that came after Ctrl-C: an empty note becomes "cancelled", a note "x"
    // becomes "x; cancelled".
    if (Interrupted()) e.set_note(e.note().empty() ? "cancelled" : e.note() + "; cancelled");
    std::cerr << "kolvarin: " << command.path << " failed: " << e.code() << ' ' << e.message();
    if (!e.note().empty()) std::cerr << " (" << e.note() << ')';
    std::cerr << '\n';
    return kExitLibraryFailure;
  }
}

}  // namespace
}  // namespace kolvarin_cli

int main(int argc, char** argv) {
  try {
    return kolvarin_cli::Run(argc, argv);
  } catch (const std::exception& e) {
    // Takes what Run does not handle, such as the std::logic_error of a printer given a section
    // its command does not describe.
    std::cerr << "kolvarin: " << e.what() << '\n';
    return kolvarin_cli::kExitToolFailure;
  }
}
