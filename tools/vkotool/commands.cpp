/*
 * Holds the command table of vkotool and the path from an argument list to an exit status. RunTool
 * answers the help and version forms itself, otherwise looks the first argument up in the table,
 * parses the rest against that command's options and calls its run function. Error text from a
 * running command passes through a line-buffering stream that turns drive letters into paths, and
 * exceptions derived from std::exception end as a message and a failure status. UsageError and
 * MayWrite give the commands one wording for a bad command line and for a file that exists
 * already.
 */
#include <exception>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "platform/run_time_error.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/tool_errors.h"

namespace vko {

// One line per command; each is defined in its own file.
extern const Command kCreateCommand;
extern const Command kCheckCommand;
extern const Command kCopyspecCommand;
extern const Command kDemoCommand;
extern const Command kLinkCommand;
extern const Command kExportCommand;
extern const Command kMaskCommand;
extern const Command kImportCommand;
extern const Command kRecoverCommand;
extern const Command kReindexCommand;
extern const Command kSqlCommand;
extern const Command kShellCommand;
extern const Command kExtractCommand;

// The list is built on the first call and holds addresses only, so it does not depend on the order
// in which the command constants are initialized. Its order is also the order in which the
// overview prints the commands.
const std::vector<const Command*>& Commands() {
  static const std::vector<const Command*> commands = {
      &kCreateCommand, &kCheckCommand, &kCopyspecCommand, &kDemoCommand,    &kLinkCommand,
      &kExportCommand, &kMaskCommand,  &kImportCommand,   &kRecoverCommand, &kReindexCommand,
      &kSqlCommand,    &kShellCommand, &kExtractCommand,
  };
  return commands;
}

namespace {

#ifndef VKO_VERSION
#define VKO_VERSION "unknown"
#endif

void Overview(std::ostream& out) {
  out << "Usage: vkotool COMMAND [OPTION]... [ARGUMENT]...\n"
         "       vkotool help COMMAND\n"
         "       vkotool --version\n"
         "\n"
         "A database is named by its directory and base name (demo/CUSTOMER) or by\n"
         "any of its files (demo/CUSTOMER.DEF, demo/customer.da0).\n"
         "\n"
         "Commands:\n";
  for (const Command* c : Commands()) {
    std::string name(c->name);
    // Pads to a fixed column, so "copyspec" gets two trailing blanks. resize also cuts, so a
    // command name longer than 10 characters would be printed shortened.
    name.resize(10, ' ');
    out << "  " << name << c->summary << "\n";
  }
  out << "\n"
         "Options take the forms --name VALUE, --name=VALUE and, where an option has a\n"
         "letter, -x VALUE; options and arguments may come in any order, and \"--\" ends\n"
         "the options. \"-\" stands for the standard input or output where a file is\n"
         "named. Every command takes\n"
         "  -h, --help     describe the command\n"
         "  -q, --quiet    no summary on success; problems are still reported\n"
         "and every command that writes a file refuses one that exists already unless\n"
         "given --replace.\n"
         "\n"
         "Exit status: 0 success, 1 failure (the reason on standard error), 2 a command\n"
         "line that cannot be understood.\n"
         "\n"
         "'vkotool help COMMAND' or 'vkotool COMMAND --help' describes a command.\n";
}

// The line that sends a user with a wrong command line to the overview.
int ToolUsageError(std::string_view what, std::ostream& err) {
  err << "vkotool: " << what << "\n"
      << "Try 'vkotool --help'.\n";
  return kExitUsage;
}

const Command* FindCommand(std::string_view name) {
  for (const Command* c : Commands()) {
    if (c->name == name) return c;
  }
  return nullptr;
}

}  // namespace

namespace {

// Passes what is written on to `to` a line at a time, the drive letters of
// its file names written as paths.
class PathsOnLines : public std::streambuf {
 public:
  explicit PathsOnLines(std::ostream& to) : to_(to) {}
  // Hands on a last line that has no newline. The target stream is held by reference and must
  // outlive this buffer.
  ~PathsOnLines() override { sync(); }

 protected:
  // No put area is ever set, so characters arrive here one by one and line_ is the only buffer.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    line_ += traits_type::to_char_type(c);
    if (line_.back() == '\n') sync();
    return c;
  }
  // Runs at each newline and also on an explicit flush, which passes on whatever part of a line
  // has been gathered so far.
  int sync() override {
    if (!line_.empty()) to_ << WithToolPaths(line_);
    line_.clear();
    to_.flush();
    return 0;
  }

 private:
  std::ostream& to_;
  std::string line_;
};

}  // namespace

int UsageError(const Command& command, std::string_view what, std::ostream& err) {
  err << "vkotool " << command.name << ": " << what << "\n"
      << "Try 'vkotool " << command.name << " --help'.\n";
  return kExitUsage;
}

// The caller finds out whether the file exists; `shown` is used in the refusal only, so it may be
// meaningless when `exists` is false.
bool MayWrite(const Command& command, const CommandLine& line, bool exists, std::string_view shown,
              std::ostream& err) {
  if (!exists || line.replace()) return true;
  err << "vkotool " << command.name << ": " << shown
      << " exists already; nothing was written (--replace writes over it)\n";
  return false;
}

int RunTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
            std::ostream& err) {
  if (args.empty()) {
    // A bare "vkotool" counts as a wrong command line: the overview goes to the error stream with
    // the usage status, while --help prints the same text to `out` and succeeds.
    Overview(err);
    return kExitUsage;
  }
  const std::string& first = args[0];
  if (first == "--help" || first == "-h" || (first == "help" && args.size() == 1)) {
    Overview(out);
    return kExitOk;
  }
  if (first == "--version" || first == "-V") {
    out << "vkotool (vko) " << VKO_VERSION << "\n";
    return kExitOk;
  }
  // "help" alone was answered above, so args[1] exists here.
  if (first == "help") {
    if (args.size() > 2) return ToolUsageError("help describes one command", err);
    const Command* command = FindCommand(args[1]);
    if (command == nullptr) return ToolUsageError("\"" + args[1] + "\" is no command", err);
    out << command->usage;
    return kExitOk;
  }
  // A lone "-" is not taken for an option; it falls through to the lookup and is reported as no
  // command.
  if (first.size() > 1 && first[0] == '-') {
    return ToolUsageError("unknown option " + first + " (options follow the command)", err);
  }
  const Command* command = FindCommand(first);
  if (command == nullptr) {
    err << "vkotool: \"" << first << "\" is no command\n";
    Overview(err);
    return kExitUsage;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  const Result<CommandLine> line =
      CommandLine::Parse(command->options, rest, in, command->optionsBeforeOperands);
  if (!line) return UsageError(*command, line.problem(), err);
  if (line.value().Has(kHelpOption.name)) {
    out << command->usage;
    return kExitOk;
  }
  // What goes wrong is said with the paths of the files, not the drive
  // letters the command works through: each line as it ends.
  PathsOnLines lines(err);
  // Declared after `lines`, so the stream is destroyed before the buffer it writes to.
  std::ostream said(&lines);
  // Stays a failure when run throws, since the assignment below is then never reached.
  int status = kExitFailure;
  try {
    status = command->run(line.value(), out, said);
  } catch (const RunTimeError& e) {
    said << "vkotool " << command->name << ": " << DescribeRunTimeError(e) << "\n";
  } catch (const std::exception& e) {
    said << "vkotool " << command->name << ": " << e.what() << "\n";
  }
  said.flush();
  return status;
}

int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return RunTool(args, std::cin, out, err);
}

}  // namespace vko
