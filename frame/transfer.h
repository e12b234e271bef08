// Leaving a module: the transfer step starts the next program in place of
// the running one, keeping the common block.
//
// The module list holds 23 names of 5 characters; a name's place is its
// 1-based position (1, 6, ... 111). In an automatic run only the names from
// place 71 ("EXT  ") on may be chosen. The program of module NAME is "VKO" +
// NAME (blanks dropped) + ".EXE"; the menu program is "VKO.EXE"; module
// "LAB2 " is the program of "LAB1 " entered with moduleEntry 2.
//
// Full variant: asks which program comes next ("VKO" + a module name; an
// empty entry restarts the running module, Esc goes to the menu program).
// Short variant: always the menu program. When a program cannot be
// started, the user retries with the space bar or goes back to the menu
// program with Esc; when not even the menu program can be started, the
// step says so on standard error and gives a non-zero exit status.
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
// The first place an automatic run may choose ("EXT  ").
inline constexpr int kFirstAutomaticPlace = 71;

// Exit status when not even the menu program could be started.
inline constexpr int kStatusMenuNotStarted = 4;

struct ModuleChoice {
  std::string program;  // program file to start
  int moduleEntry = 1;
};

// Checks an entry (upper-cased, padded or cut to 8 characters here) naming
// a program: "VKO" alone is the menu program, "VKO" + a module name of the
// list its program. Returns nullopt when the entry must be asked again.
std::optional<ModuleChoice> ModuleFromEntry(std::string_view entry, bool automaticRun);

// Program file of a 5-character module name.
std::string ProgramOfModule(std::string_view name);

// Ends the module by starting the next program. Returns the exit status the
// process ends with: 0 once a program was started (only a test chainer
// returns), kStatusMenuNotStarted when not even the menu program could be.
int TransferStep(ModuleFrame& frame, TransferVariant variant);

// A module that must end where the user cannot go on (a database marked in
// use, wrong passwords) goes back to the menu program instead of leaving
// the system: the short transfer step.
inline int EndToMenu(ModuleFrame& frame) { return TransferStep(frame, TransferVariant::kShort); }

}  // namespace vko
