// Plain words for the run-time errors of the file layer, as vkotool prints them.
#pragma once

#include <string>

#include "platform/run_time_error.h"

namespace vko {

// "B:CUSTOMER.DEF (file not found, error 53)", or the kind of error alone
// when it carries no detail.
std::string DescribeRunTimeError(const RunTimeError& e);

}  // namespace vko
