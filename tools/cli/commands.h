// The commands of the tool, each described as data: its options, the calls
// it makes and what it prints.  main() turns the table into the command
// line, runs the chosen command and hands its output to the printer.
#ifndef KOLVARIN_TOOLS_CLI_COMMANDS_H_
#define KOLVARIN_TOOLS_CLI_COMMANDS_H_

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

#include "kolvarin.h"
#include "output.h"

namespace kolvarin_cli {

// What a running command shares with the rest of the tool: the identity
// the connection options made (the address searches send it), and the
// answer to the library's question before a file is replaced.  The values
// of its own options live in the runner its declaration returns.
struct Context {
  Environ environ{};
  bool force = false;  // answer OK when the library asks to replace a file
};

struct Command {
  std::string path;                // "route", or "csv load" for a command of a group
  std::string summary;             // one line, for the tool's list of commands
  std::vector<std::string> calls;  // the library functions it calls
  std::string description;
  std::string example;
  std::vector<Shows> shows;  // what it prints, in order
  // Declares the command's options on its subcommand and returns what runs
  // it once they are parsed.
  std::function<std::function<std::vector<Section>(Context&)>(CLI::App&)> declare;
};

const std::vector<Command>& Commands();

// The summary of a group of commands ("csv").
std::string GroupSummary(const std::string& group);

}  // namespace kolvarin_cli

#endif  // KOLVARIN_TOOLS_CLI_COMMANDS_H_
