// The error handler every module runs for a run-time error it does not
// handle itself. It tells the user what went wrong (the drive of a device
// error, a full disk, or the error number with its place) and waits for
// the space bar; the caller then leaves through its exit path.
//
// Standard form: device error = message 42's second part, the drive letter
// and ":", highlighted on a line of its own; full disk = message 23, the
// drive, message 21; otherwise message 19 and message 20 with the number
// and the place, and for a file that cannot be written (70) or cannot be
// reached as a file (75, a link among them) message 28 with its DOS name on
// the next line. The older form (link and copy modules) names the device
// error's drive without ":", keeps typed-ahead keys and gives no advice
// after a full disk.
#pragma once

#include <string_view>

#include "frame/module_frame.h"
#include "platform/run_time_error.h"

namespace vko {

// What the device-error hook of the kernel keeps: the drive of a device
// error (72) at 2Ch. Errors without a drive leave the shared area alone.
void RecordDeviceError(SharedArea& shared, const RunTimeError& error);

// `fullDiskDrive` names the drive of a full disk when it is not dataDrive
// (the link module's output drive); without it a full disk is said to be on
// the drive the error carries, or on dataDrive when it carries none.
void ErrorHandler(ModuleFrame& frame, const RunTimeError& error,
                  std::string_view fullDiskDrive = {});

}  // namespace vko
