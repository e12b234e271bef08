// The start of every module program: the real platform (configuration,
// drives, kernel, session, chaining by exec) around the module's logic.
//
// A module program is started by the menu program or another module, which
// leaves the session file named by VKO_SESSION; without one the program
// says so and ends with status 2. When the key script of a scripted run
// runs out, the program says so on standard error and ends with status 3
// without chaining; a module that holds files open sets the frame's close
// hook (or ModuleHooks::close), which closes them as at a normal end first.
//
// RunModule is the life of a module inside its frame: AttachKernel, then,
// with every run-time error going to the error handler, the module's set-up
// that needs no screen, the restart check, LoadMessages and the work. After
// an error the handler reports it and the module leaves through its exit
// path (by default the transfer step of its variant); an error in the exit
// path is reported too and the module goes back to the menu program.
#pragma once

#include <functional>

#include "frame/module_frame.h"

namespace vko {

inline constexpr int kStatusNoSession = 2;
inline constexpr int kStatusKeysExhausted = 3;
inline constexpr int kStatusFailed = 1;

struct ModuleHooks {
  std::function<void()> setUp;    // set-up that needs no screen (optional)
  std::function<int()> work;      // the module's work, ending in its transfer step
  std::function<int()> exitPath;  // the way out after an error; default: TransferStep
  std::function<void()> close;    // closes open files as at a normal end (optional)
};

// Returns the exit status: that of the transfer step, kStatusKeysExhausted
// when the key script ran out (after the close hook), kStatusFailed when the
// message file cannot be read (there is nothing to tell the user with).
int RunModule(ModuleFrame& frame, const ModuleHooks& hooks);

// Runs `body` in a frame built for `spec`; returns the process exit status.
int RunProgram(const ModuleSpec& spec, const std::function<int(ModuleFrame&)>& body);

// Runs `work`; a run-time error it raises goes to the error handler and then
// to `exitPath`. A run-time error inside the exit path itself is reported on
// standard error and ends the program (status 1) instead of looping.
int RunWithErrorHandler(ModuleFrame& frame, const std::function<int()>& work,
                        const std::function<int()>& exitPath);

}  // namespace vko
