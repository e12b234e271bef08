// The start of every module program: the real platform (configuration,
// drives, kernel, session, chaining by exec) around the module's logic.
//
// A module program is started by the menu program or another module, which
// leaves the session file named by VKO_SESSION; without one the program
// says so and ends with status 2. When the key script of a scripted run
// runs out, the program says so on standard error and ends with status 3
// without chaining; a module that holds files open catches KeysExhausted
// around its work, closes them as at a normal end and throws it on.
#pragma once

#include <functional>

#include "frame/module_frame.h"

namespace vko {

inline constexpr int kStatusNoSession = 2;
inline constexpr int kStatusKeysExhausted = 3;

// Runs `body` in a frame built for `spec`; returns the process exit status.
int RunProgram(const ModuleSpec& spec, const std::function<int(ModuleFrame&)>& body);

// Runs `work`; a run-time error it raises goes to the error handler and then
// to `exitPath`. A run-time error inside the exit path itself is reported on
// standard error and ends the program (status 1) instead of looping.
int RunWithErrorHandler(ModuleFrame& frame, const std::function<int()>& work,
                        const std::function<int()>& exitPath);

}  // namespace vko
