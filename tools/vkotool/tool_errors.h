// Plain words for the run-time errors of the file layer, as vkotool prints them.
#pragma once

#include <string>

#include "platform/run_time_error.h"

namespace vko {

// "file not found (error 53): B:CUSTOMER.DEF"
std::string DescribeRunTimeError(const RunTimeError& e);

}  // namespace vko
