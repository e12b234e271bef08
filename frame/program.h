// The start and the life of every program of the system, the module programs
// and the menu program alike: the real platform (configuration, drives,
// kernel, session, chaining by exec) around the program's logic.
//
// A module program is started by the menu program or another module, which
// leaves the session file named by VKO_SESSION; without one the program
// says so and ends with status 2. The menu program (ModuleSpec::startsRun)
// takes up a session handed down the same way, and otherwise starts a new
// run with a new session file. When the key script of a scripted run runs
// out, the program says so on standard error and ends with status 3 without
// chaining; a program that holds files open names their closing in
// ModuleHooks::close, which closes them as at a normal end first. When that
// closing fails (a write error, a database left marked in use), standard
// error says so too and the status is 4 instead.
//
// RunModule is the life of a program inside its frame: AttachKernel, then,
// with every run-time error going to the error handler, the program's set-up
// that needs no screen, the restart check, LoadMessages and the work. After
// an error the handler reports it and the program leaves through its exit
// path (the transfer step of its spec's variant, after ModuleHooks::beforeExit,
// or ModuleHooks::exitPath); an error in the exit path is reported too and the
// program goes back to the menu program.
#pragma once

#include <functional>

#include "frame/module_frame.h"
#include "platform/config.h"
#include "platform/run_time_error.h"

namespace vko {

inline constexpr int kStatusFailed = 1;
inline constexpr int kStatusNoSession = 2;
inline constexpr int kStatusKeysExhausted = 3;
// The keys ran out and a database could not be closed cleanly: it stays
// marked in use until it is recovered.
inline constexpr int kStatusNotClosedCleanly = 4;

struct ModuleHooks {
  std::function<void()> setUp{};  // set-up that needs no screen (optional)
  std::function<int()> work{};    // the program's work, ending in its transfer step
  // What the way out after an error does before the transfer step of the
  // spec's variant (optional); an error in it counts as one in the exit path.
  std::function<void()> beforeExit{};
  // The whole way out after an error, in place of the transfer step
  // (optional; for a program whose way out is a dialogue of its own).
  std::function<int()> exitPath{};
  // Closes open files as at a normal end (optional); false when a database
  // could not be closed cleanly. A run-time error it raises counts as false.
  std::function<bool()> close{};
  // Tells on standard error that the message file cannot be read and returns
  // the exit status (optional; by default a line naming the file, status 1).
  std::function<int(const RunTimeError&)> withoutMessages{};
};

// Returns the exit status: that of the transfer step (or of the work),
// kStatusKeysExhausted when the key script ran out (after the close hook),
// kStatusNotClosedCleanly when it ran out and the close hook failed,
// kStatusFailed when the message file cannot be read (there is nothing to
// tell the user with).
int RunModule(ModuleFrame& frame, const ModuleHooks& hooks);

// What a program found at its start, beside its frame.
struct ProgramStart {
  const DriveConfig& config;
  // No session was handed down: this program starts the run (only a
  // program whose spec says startsRun gets this far without one).
  bool newRun = false;
};

// Builds the frame for `spec` and runs `body` in it; returns the process
// exit status.
int RunProgram(const ModuleSpec& spec,
               const std::function<int(ModuleFrame&, const ProgramStart&)>& body);
// The same for a module program, whose library has one entry point.
int RunProgram(const ModuleSpec& spec, int (*module)(ModuleFrame&));

}  // namespace vko
