// The commands of vkotool and their registry.
//
// Each command lives in its own source file and defines one `Command`, its
// options in one table; commands.cpp lists them. RunTool picks the command
// named first on the command line, reads the rest with the command's table
// (tools/vkotool/command_line.h), answers --help with the command's usage,
// and turns a run-time error of the file layer into a message and a failure.
//
// Exit status: 0 success, 1 failure (the reason on the error stream), 2 a
// command line that cannot be understood.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/vkotool/command_line.h"

namespace vko {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct Command {
  std::string_view name;
  std::string_view summary;             // one line for the overview
  std::string_view usage;               // the --help text, ending in a line end
  std::span<const OptionSpec> options;  // besides --help and --quiet
  int (*run)(const CommandLine& line, std::ostream& out, std::ostream& err);
  // The options end at the first operand: every later word is an operand,
  // for a command that hands them on to another program as they are.
  bool optionsBeforeOperands = false;
};

// Every command, in the order of the overview.
const std::vector<const Command*>& Commands();

// The whole tool: `args` are the words after the program name; `in` is the
// standard input (std::cin without it).
int RunTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
            std::ostream& err);
int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage line for a command line error: prints "vkotool NAME: what" and
// a hint to --help, and returns kExitUsage.
int UsageError(const Command& command, std::string_view what, std::ostream& err);

// The rule for every file a command writes: one that exists already is
// written over only with --replace. False, after saying so on `err`, when
// the file `shown` exists and --replace was not given.
bool MayWrite(const Command& command, const CommandLine& line, bool exists, std::string_view shown,
              std::ostream& err);

}  // namespace vko
