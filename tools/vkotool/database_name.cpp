/*
 * Turns a database argument into a host directory and a DOS base name, and opens that directory as
 * a drive. ParseDatabaseArg is purely about the name and does not ask whether the database exists;
 * OpenDirectory insists on the directory, and HasDefinitionFile then looks for the definition on
 * the opened drive.
 */
#include "tools/vkotool/database_name.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "engine/create_database.h"
#include "platform/config.h"
#include "platform/dos_name.h"
#include "platform/error_places.h"
#include "platform/posix_dos.h"
#include "platform/run_time_error.h"
#include "values/database_definition.h"
#include "values/database_ref.h"

namespace vko {

// Dots and blanks are refused first, so an extension cannot slip in as part of the base;
// CheckDosName returns 0 for an acceptable name.
bool IsDosBaseName(std::string_view name) {
  DosName parsed;
  return !name.empty() && name.find('.') == std::string_view::npos &&
         name.find(' ') == std::string_view::npos && CheckDosName(name, 'B', parsed) == 0;
}

bool ParseDatabaseArg(std::string_view arg, DatabaseArg& out, std::string& error) {
  // "demo/customer.da0" splits into demo and customer.da0. Without a slash the directory is ".",
  // and for "/CUSTOMER" the empty part before the slash becomes "/".
  const size_t slash = arg.rfind('/');
  std::string_view dir = slash == std::string_view::npos ? "." : arg.substr(0, slash);
  std::string_view file = slash == std::string_view::npos ? arg : arg.substr(slash + 1);
  if (dir.empty()) dir = "/";
  std::error_code ec;
  // The error_code overload does not throw; a path that does not exist simply counts as no
  // directory, which is the usual case for DIR/BASE.
  if (file.empty() || std::filesystem::is_directory(std::string(arg), ec)) {
    error = "\"" + std::string(arg) + "\" names a directory, not a database (write DIR/NAME)";
    return false;
  }
  std::string base(file);
  // Only the last dot is cut off: "A.B.DEF" leaves "A.B", which IsDosBaseName then refuses.
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) {
    std::string ext = base.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool known = ext == kDefinitionExtension || ext == kIndexExtension || ext == kMasterExtension;
    for (int k = 1; k <= kMaxDetailFiles; ++k) known = known || ext == DetailExtension(k);
    if (!known) {
      error = "\"" + std::string(file) +
              "\" is no database file (.DEF, .DA0 to .DA8 or .INX)";
      return false;
    }
    base.resize(dot);
  }
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!IsDosBaseName(base)) {
    error = "\"" + base + "\" is no database name: 1 to 8 letters, digits or ! # $ % & ' ( ) - @ ^ _ ` { } ~";
    return false;
  }
  out.directory = std::string(dir);
  out.base = base;
  return true;
}

std::unique_ptr<Dos> OpenDirectory(const std::string& directory, bool create) {
  std::error_code ec;
  if (create && !std::filesystem::is_directory(directory, ec)) {
    std::filesystem::create_directories(directory, ec);
    if (ec) Raise(kPathFileAccess, place::kToolMakeDirectory, "cannot make the directory " + directory + ": " + ec.message());
  }
  const std::filesystem::path absolute = std::filesystem::absolute(directory, ec);
  // Also reached with create set, as a final test that the path really is a directory.
  if (ec || !std::filesystem::is_directory(absolute, ec)) {
    Raise(kDiskNotReady, place::kToolNoDirectory, "there is no directory " + directory);
  }
  DriveConfig config;
  // Made absolute, so the drive keeps its meaning if the working directory changes. Both drives
  // lead to the same place.
  config.drives['B'] = absolute.lexically_normal().string();
  config.drives['A'] = config.drives['B'];
  config.programDrive = 'A';
  config.dataDrive = 'B';
  // Anything printed through this Dos is discarded.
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
  // Any other file of the database found on the drive decides between the two messages.
  err << "vkotool " << command << ": " << shown
      << (ExistingDatabaseFile(dos, kToolDrive, arg.base).empty()
              ? ": there is no such database\n"
              : ": the definition file is missing\n");
  return false;
}

}  // namespace vko
