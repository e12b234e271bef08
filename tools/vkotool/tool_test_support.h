// What the tests of vkotool's commands share: a scratch directory
// (tests/support/temp_dir.h) and a run of the tool that collects its output.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/vkotool/command.h"

namespace vko::testing {

struct ToolRun {
  int status;
  std::string out, err;
};

// vkotool with `args` (the words after the program name) and `input` as
// its standard input.
inline ToolRun Tool(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = RunTool(args, in, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace vko::testing
