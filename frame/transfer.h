// Leaving a module: the transfer step starts the next program in place of
// the running one, keeping the common block.
//
// The module list holds 23 names of 5 characters; a name's place is its
// 1-based position (1, 6, ... 111). In an automatic run only the names from
// place 71 ("EXT  ") on may be chosen. The program of module NAME is "VKO" +
// NAME (blanks dropped) + ".EXE"; the menu program is "VKO.EXE".
//
// Full variant: asks which program comes next ("VKO" + a module name; an
// empty entry restarts the running module, Esc goes to the menu program).
// Short variant: always the menu program. When a program cannot be
// started, the user may retry with the space bar or go back to the menu
// program with Esc.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/module_frame.h"

namespace vko {

inline constexpr std::string_view kModuleList =
    "MASK1WP1  LAB1 MASK2BRWSEREP1 SEL  LINK1PROC1CONFGCRE8 BAK  DEF  DUMP EXT  INX  "
    "PROC2REP2 WP2  LINK2COPY2QUICKLAB2 ";
inline constexpr const char* kMenuProgram = "VKO.EXE";

struct ModuleChoice {
  std::string program;  // program file to start
  int moduleEntry = 1;
};

// Checks an 8-character entry (already upper-cased and padded) naming a
// module program. Returns the program to start, or nullopt when the entry
// must be asked again.
std::optional<ModuleChoice> ModuleFromEntry(std::string_view entry, bool automaticRun);

// Program file of a 5-character module name.
std::string ProgramOfModule(std::string_view name);

// Ends the module by starting the next program. Returns the exit status the
// process should end with: 0 after a start that returned (a test chainer),
// non-zero when not even the menu program could be started.
int TransferStep(ModuleFrame& frame, TransferVariant variant);

}  // namespace vko
