// Starting another program of the system in place of the running one, as a
// command that hands the terminal over to a tool (vkotool shell) does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vko {

// The host path of the executable `name` found on the search path, or ""
// when there is none.
std::string FindOnPath(std::string_view name);

// The directory of the running program's executable.
std::string RunningProgramDirectory();

// Replaces the running process by the executable at `path` with `args`
// (args[0] the program's name). Returns only when it could not be started,
// with the reason.
std::string ReplaceProcess(const std::string& path, const std::vector<std::string>& args);

}  // namespace vko
