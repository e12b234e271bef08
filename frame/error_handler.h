// The error handler every module runs for a run-time error it does not
// handle itself. It tells the user what went wrong — the drive of a device
// error, a full disk, or the error number with its place — and waits for
// the space bar. The caller then leaves through its exit path.
#pragma once

#include "frame/module_frame.h"
#include "platform/run_time_error.h"

namespace vko {

void ErrorHandler(ModuleFrame& frame, const RunTimeError& error);

}  // namespace vko
