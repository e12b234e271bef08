// The life of the menu program in its frame: a run that starts here sets the
// run mode of its command line and fills the common block; a run handed back
// by a module takes up its session. Then the menu, whose way out after a
// run-time error is its own loop.
#pragma once

#include <cstdint>
#include <string>

#include "frame/program.h"

namespace vko {

// What the command line asks for.
struct MenuArguments {
  std::string database;  // the database to start with (--database), or empty
  uint8_t runMode = 0;   // run mode flags of a new run: 01h automatic, 05h unattended
};

// Program "VKO.EXE", the messages from 1001 on as its page, starts runs.
extern const ModuleSpec kMenuSpec;

// Returns the exit status; a message file that cannot be read ends the
// program with status 2.
int RunMenuProgram(ModuleFrame& frame, const ProgramStart& start, const MenuArguments& arguments);

}  // namespace vko
