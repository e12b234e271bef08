// Databases on the command line: DIR/BASE, or the name of any of the
// database's files (DIR/BASE.DEF, DIR/base.da0, ... DIR/BASE.INX). The
// directory becomes the data drive; the base must be a DOS name of 1 to 8
// characters.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/dos.h"
#include "platform/result.h"
#include "values/database_ref.h"

namespace vko {

struct DatabaseArg {
  std::string directory;  // as given; "." when none
  std::string base;       // upper case
};

// The database `arg` names, or a problem saying why it names none.
Result<DatabaseArg> ParseDatabaseArg(std::string_view arg);

// Whether `name` is a DOS base name of 1 to 8 characters, without an extension.
bool IsDosBaseName(std::string_view name);

// The drive the tool maps a directory to.
inline constexpr std::string_view kToolDrive = "B:";

// A Dos whose drive B: is `directory` (created first when `create` is set).
// Raises a run-time error when the directory cannot be used.
std::unique_ptr<Dos> OpenDirectory(const std::string& directory, bool create);

// The values of the database `arg` on the tool's drive, dated today (its
// definition is not read).
DatabaseValues ToolDatabase(const DatabaseArg& arg);

// True when the database has its definition file; else says on `err`
// "vkotool COMMAND: SHOWN: " and that there is no such database, or that
// only its definition file is missing.
bool HasDefinitionFile(Dos& dos, const DatabaseArg& arg, std::string_view command,
                       std::string_view shown, std::ostream& err);

}  // namespace vko
