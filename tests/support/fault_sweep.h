// A fault sweep: an operation on a database stopped at each of its writes in
// turn, for the proof that a stop anywhere leaves a database recovery mends.
//
// For each kind of fault - the program killed at the write (it and every
// later write never happen), the write failing with disk full (61), the
// write failing with a device error (72) - and for n = 0, 1, 2, ... the sweep
// builds the fixture afresh on a new FaultDos, sets the fault at the
// operation's write n (n of its writes succeed) and runs the operation. The
// fault's exception ends it; the engine it used is discarded without being
// closed, as a killed program's is. Then, with the faults cleared, the judge
// looks at what is left. A kind is swept up to the first n the operation
// completes without reaching.
//
// SweepChange is the sweep of a change: the judge runs recovery, and the
// database must check clean and hold, by its snapshot, exactly what it held
// before the change or exactly what it holds after it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/repair/recover_database.h"
#include "tests/support/database_snapshot.h"
#include "tests/support/fault_dos.h"

namespace vko::testing {

enum class Fault { Stop, DiskFull, DeviceError };

struct SweepPoint {
  Fault fault = Fault::Stop;
  int write = 0;             // writes of the operation that succeeded before the fault
  std::string Name() const;  // "disk full at write 3"
};

struct FaultSweep {
  std::function<void(FaultDos&)> build;      // the fixture, on drive B
  std::function<void(FaultDos&)> operation;  // opens, changes, closes
  std::function<void(FaultDos&, const SweepPoint&)> judge;
  std::string drives = "AB";  // the drives of each FaultDos
};

// Runs the sweep; returns the number of points tried (the runs a fault cut short).
int RunFaultSweep(const FaultSweep& sweep);

// How a recovery ended, in a few words, for failure messages.
std::string Describe(const RecoveryReport& report);

// The snapshots of the database `name` after `build` and after `operation`
// run on it without a fault.
struct ChangeStates {
  DatabaseSnapshot before;
  DatabaseSnapshot after;
};
ChangeStates StatesOf(const std::function<void(FaultDos&)>& build,
                      const std::function<void(FaultDos&)>& operation, std::string_view name);

// Recovery of the database `name` on B: ends with it recovered or with
// nothing to do, and it checks clean and holds `states.before` or `states.after`.
void ExpectRecoveredToBeforeOrAfter(FaultDos& dos, std::string_view name,
                                    const ChangeStates& states, const std::string& where);

// The sweep of a change of the database `name`; returns the points tried.
int SweepChange(std::string_view name, const std::function<void(FaultDos&)>& build,
                const std::function<void(FaultDos&)>& operation);

}  // namespace vko::testing
