// The menu program: the system's front door. It shows the chosen data drive
// and database, lets the user choose another one, recover a database left
// marked in use, and start the module programs; the modules come back here.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "frame/module_frame.h"

namespace vko {

struct MenuOptions {
  // Whether the module program file exists in the program directory.
  std::function<bool(std::string_view program)> installed;
};

struct MenuItem {
  const char* program;  // program file, or nullptr for an action of the menu itself
  bool needsDatabase;
};

// Reads the definition of common.databaseName again (after a module may have
// changed or deleted the database). A database that is gone or marked in use
// is no longer the current one; its name stays in menuState so that Recover
// can offer it. Returns false when the database was dropped.
bool RefreshDatabase(ModuleFrame& frame);

// Chooses `name` on the current data drive as the database, with the
// dialogue for a database marked in use or held by another program.
bool ChooseDatabaseNamed(ModuleFrame& frame, std::string name);

// Runs the menu until the user leaves it (status 0) or a module is started
// (the process is replaced; with a test chainer the status of the start).
int RunMenu(ModuleFrame& frame, const MenuOptions& options);

// The menu program once its common block is filled: takes up the database
// named at a fresh start (`database`, may be empty) or reads again the one a
// returning module left, then runs the menu. A run-time error on the way
// (a definition file that cannot be read) goes to the error handler, and
// the menu follows.
int StartMenu(ModuleFrame& frame, const MenuOptions& options, bool returning, std::string database);

}  // namespace vko
