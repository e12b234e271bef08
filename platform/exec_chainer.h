// The real chainer: writes the session and replaces the running process by
// the next program, which finds the same environment (and so the session).
//
// A DOS program file name ("VKOQUICK.EXE", "vko.exe") stands for the
// executable of that base name in the program directory, found ignoring
// case, the lower-case spelling first ("vkoquick"); ".EXE" or no extension
// only. It must be a regular file the user may execute, directly in that
// directory: a name holding a path, a drive or anything else that is no
// plain DOS name is never started.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/chainer.h"

namespace vko {

// The host path of `program` in `programDir`, or nullopt when there is none.
std::optional<std::string> ResolveProgram(const std::string& programDir, std::string_view program);

// Start resolves the program, calls `saveSession` (false: not started) and
// executes it. It returns false when the program is missing or cannot be
// executed; it does not return otherwise.
std::unique_ptr<Chainer> MakeExecChainer(std::string programDir, std::function<bool()> saveSession);

}  // namespace vko
