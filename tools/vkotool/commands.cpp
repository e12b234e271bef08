#include <exception>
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

const std::vector<const Command*>& Commands() {
  static const std::vector<const Command*> commands = {
      &kCreateCommand,
      &kCheckCommand,
      &kCopyspecCommand,
      &kDemoCommand,
      &kLinkCommand,
      &kExportCommand,
      &kMaskCommand,
      &kImportCommand,
      &kRecoverCommand,
      &kReindexCommand,
      &kSqlCommand,
      &kShellCommand,
      &kExtractCommand,
  };
  return commands;
}

namespace {

void Overview(std::ostream& out) {
  out << "Usage: vkotool COMMAND [ARGUMENTS]\n"
         "\n"
         "A database is named by its directory and base name (demo/CUSTOMER) or by\n"
         "any of its files (demo/CUSTOMER.DEF, demo/customer.da0).\n"
         "\n"
         "Commands:\n";
  for (const Command* c : Commands()) {
    std::string name(c->name);
    name.resize(10, ' ');
    out << "  " << name << c->summary << "\n";
  }
  out << "\n'vkotool COMMAND --help' describes a command.\n";
}

}  // namespace

namespace {

// Passes what is written on to `to` a line at a time, the drive letters of
// its file names written as paths.
class PathsOnLines : public std::streambuf {
 public:
  explicit PathsOnLines(std::ostream& to) : to_(to) {}
  ~PathsOnLines() override { sync(); }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    line_ += traits_type::to_char_type(c);
    if (line_.back() == '\n') sync();
    return c;
  }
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

int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    Overview(err);
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    Overview(out);
    return kExitOk;
  }
  const Command* command = nullptr;
  for (const Command* c : Commands()) {
    if (c->name == args[0]) command = c;
  }
  if (command == nullptr) {
    err << "vkotool: \"" << args[0] << "\" is no command\n";
    Overview(err);
    return kExitUsage;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  for (const std::string& a : rest) {
    if (a == "--help" || a == "-h") {
      out << command->usage;
      return kExitOk;
    }
  }
  // What goes wrong is said with the paths of the files, not the drive
  // letters the command works through: each line as it ends.
  PathsOnLines lines(err);
  std::ostream said(&lines);
  int status = kExitFailure;
  try {
    status = command->run(rest, out, said);
  } catch (const RunTimeError& e) {
    said << "vkotool " << command->name << ": " << DescribeRunTimeError(e) << "\n";
  } catch (const std::exception& e) {
    said << "vkotool " << command->name << ": " << e.what() << "\n";
  }
  said.flush();
  return status;
}

}  // namespace vko
