/*
 * Turns a database argument as typed into a directory and an upper-case base name, and opens that
 * directory as the drives the engine works on. A command parses the argument first, passes the
 * directory to OpenDirectory, and then uses the base name with the returned Dos. Parsing does not
 * look for the database; HasDefinitionFile does that and prints the reason when it fails.
 */
#include "tools/vkotool/database_name.h"

#include "tools/vkotool/tool_errors.h"

#include <cctype>

#include "engine/create_database.h"
#include "platform/config.h"
#include "platform/dos_name.h"
#include "platform/error_places.h"
#include "platform/host_path.h"
#include "platform/posix_dos.h"
#include "platform/run_time_error.h"
#include "values/database_definition.h"
#include "values/database_ref.h"

namespace vko {

// A dot is refused separately because a base name has no extension; CheckDosName returns 0 for a
// name it accepts.
bool IsDosBaseName(std::string_view name) {
  DosName parsed;
  return !name.empty() && name.find('.') == std::string_view::npos &&
         name.find(' ') == std::string_view::npos && CheckDosName(name, 'B', parsed) == 0;
}

// "demo/customer.da0" gives directory "demo" and base "CUSTOMER"; a bare "CUSTOMER" gives
// directory ".".
Result<DatabaseArg> ParseDatabaseArg(std::string_view arg) {
  const size_t slash = arg.rfind('/');
  std::string_view dir = slash == std::string_view::npos ? "." : arg.substr(0, slash);
  std::string_view file = slash == std::string_view::npos ? arg : arg.substr(slash + 1);
  // The slash was the first character, as in "/CUSTOMER", so the directory is the root.
  if (dir.empty()) dir = "/";
  if (file.empty() || IsHostDirectory(std::string(arg))) {
    return Problem{"\"" + std::string(arg) +
                   "\" names a directory, not a database (write DIR/NAME)"};
  }
  std::string base(file);
  const size_t dot = base.rfind('.');
  // Only the last dot splits off an extension: "A.B.DEF" leaves "A.B", which the base name check
  // then refuses.
  if (dot != std::string::npos) {
    std::string ext = base.substr(dot + 1);
    // toupper is undefined for negative values, hence the cast for bytes above 127.
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool known = ext == kDefinitionExtension || ext == kIndexExtension || ext == kMasterExtension;
    for (int k = 1; k <= kMaxDetailFiles; ++k) known = known || ext == DetailExtension(k);
    if (!known) {
      return Problem{"\"" + std::string(file) +
                     "\" is no database file (.DEF, .DA0 to .DA8 or .INX)"};
    }
    base.resize(dot);
  }
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!IsDosBaseName(base)) {
    return Problem{
        "\"" + base +
        "\" is no database name: 1 to 8 letters, digits or ! # $ % & ' ( ) - @ ^ _ ` { } ~"};
  }
  return DatabaseArg{std::string(dir), base};
}

std::unique_ptr<Dos> OpenDirectory(const std::string& directory, bool create) {
  if (create && !IsHostDirectory(directory)) {
    const Status made = MakeHostDirectories(directory);
    if (!made)
      Raise(kPathFileAccess, place::kToolMakeDirectory,
            "cannot make the directory " + directory + ": " + made.problem());
  }
  const std::string absolute = AbsoluteHostPath(directory);
  // Applies whether or not the directory was just made, so no Dos is built on a missing one.
  if (!IsHostDirectory(absolute)) {
    Raise(kDiskNotReady, place::kToolNoDirectory, "there is no directory " + directory);
  }
  // The drives are named with the directory as the user typed it, while the configuration below
  // gets the absolute path.
  NameToolDrive('A', directory);
  NameToolDrive('B', directory);
  DriveConfig config;
  config.drives['B'] = absolute;
  // Both letters lead to the same directory, so program and data files are looked for in one
  // place.
  config.drives['A'] = config.drives['B'];
  config.programDrive = 'A';
  config.dataDrive = 'B';
  // Printer output is discarded.
  config.printerFile = "/dev/null";
  return MakePosixDos(config);
}

DatabaseValues ToolDatabase(const DatabaseArg& arg) {
  DatabaseValues db;
  db.dataDrive = std::string(kToolDrive);
  db.databaseName = arg.base;
  db.todayDate = TodayStoredDate();
  return db;
}

bool HasDefinitionFile(Dos& dos, const DatabaseArg& arg, std::string_view command,
                       std::string_view shown, std::ostream& err) {
  DatabaseValues db = ToolDatabase(arg);
  if (dos.Exists(DatabaseRef(db).File(kDefinitionExtension))) return true;
  // Tells a database with no files at all from one that has lost its definition. The message is
  // complete, so the caller only has to return its status.
  err << "vkotool " << command << ": " << shown
      << (ExistingDatabaseFile(dos, kToolDrive, arg.base).empty()
              ? ": there is no such database\n"
              : ": the definition file is missing\n");
  return false;
}

}  // namespace vko
