// The commands of vkotool and their registry.
//
// Each command lives in its own source file and defines one `Command`;
// commands.cpp lists them. RunTool picks the command named first on the
// command line, answers --help (or -h) anywhere with the command's usage, and
// turns a run-time error of the file layer into a message and a failure.
//
// Exit status: 0 success, 1 failure (the reason on the error stream), 2 a
// command line that cannot be understood.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vko {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct Command {
  std::string_view name;
  std::string_view summary;  // one line for the overview
  std::string_view usage;    // the --help text, ending in a line end
  // The arguments after the command name.
  int (*run)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

// Every command, in the order of the overview.
const std::vector<const Command*>& Commands();

// The whole tool: `args` are the words after the program name.
int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage line for a command line error: prints "vkotool NAME: what" and
// a hint to --help, and returns kExitUsage.
int UsageError(const Command& command, std::string_view what, std::ostream& err);

}  // namespace vko
