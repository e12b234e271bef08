// Plain words for the run-time errors of the file layer, as vkotool prints them.
//
// The tool works through drive letters ("B:" stands for the database's
// directory); what it prints names the directories instead, as the user
// gave them. A drive is named with NameToolDrive when the tool maps it.
#pragma once

#include <string>
#include <string_view>

#include "platform/run_time_error.h"

namespace vko {

// From now on, "X:NAME" in what DescribeRunTimeError says is `directory`/NAME.
void NameToolDrive(char drive, std::string directory);

// `text` with each "X:NAME" of a named drive written as its path.
std::string WithToolPaths(std::string_view text);

// "demo/CUSTOMER.DEF: file not found" for a detail naming a file, the
// detail alone when it says what went wrong in words ("there is no
// directory nosuch"), or the kind of error alone when it carries no detail.
std::string DescribeRunTimeError(const RunTimeError& e);

}  // namespace vko
