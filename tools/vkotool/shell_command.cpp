// vkotool shell: the sqlite3 shell with the SQLite extension loaded and a
// database attached (tools/vko_sqlite says what its tables hold).
#include <iostream>

#include "platform/host_path.h"
#include "platform/run_program.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/database_name.h"

#ifndef VKO_LIB_DIR
// A build can define its own directory; it must be a string literal, because the usage text joins
// it to its neighbours at compile time.
#define VKO_LIB_DIR "/usr/local/lib/vko"
#endif

namespace vko {
namespace {

// Needed before kShellCommand, which holds this function, while the body below names kShellCommand
// in its usage errors.
int RunShell(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace

extern const Command kShellCommand;
const Command kShellCommand = {
    "shell",
    "query a database with SQL in the sqlite3 shell, where its files lie",
    "Usage: vkotool shell DATABASE [SQLITE3 OPTIONS] [SQL...]\n"
    "\n"
    "Starts sqlite3 with the SQLite extension vko_sqlite loaded and the database\n"
    "attached: a table named after the database for the master records and a\n"
    "table DATABASE_K for each detail file K, named and typed as 'vkotool sql'\n"
    "names and types them, read from the files as they stand. The options and\n"
    "SQL after the database go to sqlite3 (-json, -csv, -box, -header, ...);\n"
    "without SQL the shell is interactive. The tables are read-only; the\n"
    "database is locked only while a statement reads it.\n"
    "\n"
    "  vkotool shell data/CUSTOMER -json \"SELECT city, count(*) FROM customer GROUP BY city\"\n"
    "\n"
    "The extension is looked for beside vkotool (where make install puts it), in\n"
    "../lib (a build tree: build/lib), and in " VKO_LIB_DIR
    ".\n"
    "\n"
    "Exit status: that of sqlite3; 1 when it cannot be started, 2 usage.\n",
    RunShell,
};

namespace {

// sqlite3's options that take the next word as their value.
bool TakesValue(const std::string& option) {
  // An option missing here would have its value taken for the first word of SQL by the loop in
  // RunShell.
  static const char* const kOptions[] = {"-cmd",  "-separator", "-newline",   "-nullvalue",
                                         "-init", "-vfs",       "-maxsize",   "-mmap",
                                         "-heap", "-lookaside", "-pagecache", "-escape"};
  std::string o = option;
  // Drops one of two leading dashes, so --separator is looked up as -separator and one spelling in
  // the table serves both.
  if (o.rfind("--", 0) == 0) o.erase(0, 1);
  for (const char* known : kOptions) {
    if (o == known) return true;
  }
  return false;
}

// Makes an SQL string literal by doubling each single quote: a'b becomes 'a''b'. Without that, a
// quote in the name would end the literal early.
std::string SqlString(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

int RunShell(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return UsageError(kShellCommand, "name the database to query", err);
  const std::string& name = args[0];
  Result<DatabaseArg> parsed = ParseDatabaseArg(name);
  if (!parsed) return UsageError(kShellCommand, parsed.problem(), err);
  const DatabaseArg arg = std::move(parsed).value();
  std::unique_ptr<Dos> dos = OpenDirectory(arg.directory, false);
  if (!HasDefinitionFile(*dos, arg, "shell", name, err)) return kExitFailure;

  const std::string sqlite3 = FindOnPath("sqlite3");
  if (sqlite3.empty()) {
    err << "vkotool shell: sqlite3 is not installed (Debian package sqlite3)\n";
    return kExitFailure;
  }
  const std::string here = RunningProgramDirectory();
  const std::string besideLib = AbsoluteHostPath(JoinHostPath(JoinHostPath(here, ".."), "lib"));
  std::string extension;
  // The first directory that holds the file wins, so a copy beside the program goes before the
  // build tree and the installed one.
  for (const std::string& dir : {here, besideLib, std::string(VKO_LIB_DIR)}) {
    const std::string file = JoinHostPath(dir, "vko_sqlite.so");
    if (HostPathExists(file) && !IsHostDirectory(file)) {
      // The check above needs the real file name, but the path is passed on without .so: SQLite
      // tries the platform's suffix itself when it loads an extension.
      extension = AbsoluteHostPath(JoinHostPath(dir, "vko_sqlite"));
      break;
    }
  }
  if (extension.empty()) {
    err << "vkotool shell: the SQLite extension vko_sqlite.so is neither beside vkotool, nor in "
        << besideLib << " or " << VKO_LIB_DIR << "\n";
    return kExitFailure;
  }

  // sqlite3 [its options] -cmd ... :memory: [SQL...]: the user's options
  // first, then the load and the attach (quietly), then the SQL.
  std::vector<std::string> argv = {"sqlite3"};
  size_t i = 1;
  // Options end at the first word that is empty or has no leading dash; i then marks where the SQL
  // starts. For "data/CUSTOMER -separator ; SELECT..." the loop takes -separator with its value
  // ";" and stops at i = 3. An option that lacks its value at the end of the line is passed on
  // alone.
  for (; i < args.size() && !args[i].empty() && args[i][0] == '-'; ++i) {
    argv.push_back(args[i]);
    if (TakesValue(args[i]) && i + 1 < args.size()) argv.push_back(args[++i]);
  }
  // The order matters: vko_attach exists only once the extension is loaded, the SELECT's result
  // row is sent to /dev/null, and the bare .output turns output back on for the user's statements.
  const std::vector<std::string> setup = {".load " + extension, ".output /dev/null",
                                          "SELECT vko_attach(" + SqlString(name) + ");", ".output"};
  std::vector<std::string> withSetup = {"sqlite3"};
  for (const std::string& s : setup) {
    withSetup.push_back("-cmd");
    withSetup.push_back(s);
  }
  // Skips argv's first element, since withSetup already starts with the program name.
  withSetup.insert(withSetup.end(), argv.begin() + 1, argv.end());
  // sqlite3 takes its first word that is no option as the database file, so this must stand before
  // the SQL, which would otherwise be opened as a file name.
  withSetup.push_back(":memory:");
  withSetup.insert(withSetup.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  // Text still in this process's buffers would be lost when sqlite3 takes its place, so both the
  // streams passed in and the standard ones are emptied first.
  out.flush();
  err.flush();
  std::cout.flush();
  std::cerr.flush();
  // Control comes back only when sqlite3 could not be started, so what follows is the failure path
  // and needs no test.
  const std::string failed = ReplaceProcess(sqlite3, withSetup);
  err << "vkotool shell: " << failed << "\n";
  return kExitFailure;
}

}  // namespace
}  // namespace vko
