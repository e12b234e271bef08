// What the programs of one run hand to each other, and what the user's
// environment tells them. This is the one place that reads or changes the
// process environment: chaining replaces a program by the next one (exec),
// which finds the environment its predecessor left.
//
// Handed down from program to program:
//   VKO_SESSION    the session file of the run
//   VKO_SESSION_TOKEN  the run's token, which its session file must hold
//   VKO_KEYS       the key script of a scripted run
//   VKO_KEYS_USED  "N:PATH": the first N keys of the key script PATH are used
//   VKO_TYPEAHEAD  keys typed ahead and not taken yet, two hex digits each,
//                  then "/" and the bytes of an unfinished key sequence
//   VKO_TERMIOS    the terminal settings the run found, in hex
// Settings the programs only read: VKO_SCREEN, VKO_CONFIG, VKO_DATA,
// VKO_DRIVES, VKO_PRINTER, VKO_PROGRAM_DIR, HOME, TERM, XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_STATE_HOME, XDG_RUNTIME_DIR (and, in tests, what a
// test is told by the environment it runs in).
//
// An empty value counts as none.
//
// A value that changes at every key (VKO_KEYS_USED) is not put into the
// environment each time it changes (the C library keeps every value it was
// given): it is handed down when a next program is about to start.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vko {

enum class HandedDown { kSession, kSessionToken, kKeys, kKeysUsed, kTypeAhead, kTermios };

// The name of the environment variable that carries `what`.
const char* VariableOf(HandedDown what);

// What the program before handed down; nullopt when nothing.
std::optional<std::string> HandedDownValue(HandedDown what);
// Hands `value` down to the programs started from here on. False when the
// environment cannot take it.
bool HandDown(HandedDown what, const std::string& value);
void StopHandingDown(HandedDown what);

// Hands down what `value` returns then, when a next program is about to
// start (HandDownBeforeNextProgram); replaces an earlier one for `what`.
void HandDownWhenNextStarts(HandedDown what, std::function<std::string()> value);
void StopHandingDownWhenNextStarts(HandedDown what);
// Puts the values given to HandDownWhenNextStarts into the environment.
// Called by whatever starts a next program, just before it does. False
// when the environment cannot take one of them.
bool HandDownBeforeNextProgram();

// The setting `name` of the environment; nullopt when it is not set.
std::optional<std::string> EnvironmentSetting(const char* name);

}  // namespace vko
