// The fault sweep (what it does in fault_sweep.h).
#include "tests/support/fault_sweep.h"

#include <gtest/gtest.h>

#include "engine/repair/check_database.h"
#include "platform/run_time_error.h"

namespace vko::testing {
namespace {

constexpr Fault kFaults[] = {Fault::Stop, Fault::DiskFull, Fault::DeviceError};

// A sweep that passes this many writes has lost its way.
constexpr int kMostWrites = 100000;

// A stop has no error number and gives 0, so a run-time error raised during a stop run does not
// match and fails the test in RunFaultSweep.
int ErrorOf(Fault fault) {
  switch (fault) {
    case Fault::Stop: break;
    case Fault::DiskFull: return kDiskFull;
    case Fault::DeviceError: return kDeviceError;
  }
  return 0;
}

}  // namespace

// The number is that of the writes that succeed first: "stop at write 0" hits the very first
// write.
std::string SweepPoint::Name() const {
  const char* kind = fault == Fault::Stop       ? "stop"
                     : fault == Fault::DiskFull ? "disk full"
                                                : "device error";
  return std::string(kind) + " at write " + std::to_string(write);
}

// Tries each fault at write 0, 1, 2 and so on, each time on a newly built database, until the
// operation ends without reaching it. An operation of 5 writes is judged at n = 0 to 4 and ends
// the loop at n = 5, which makes 15 points over the three faults. Returns the number of points
// judged.
int RunFaultSweep(const FaultSweep& sweep) {
  int points = 0;
  for (const Fault fault : kFaults) {
    for (int n = 0;; ++n) {
      const SweepPoint point{fault, n};
      if (n == kMostWrites) {
        // Gives up on this fault only; the next one is still swept.
        ADD_FAILURE() << point.Name() << ": the operation still has not ended";
        break;
      }
      FaultDos dos(sweep.drives);
      sweep.build(dos);
      // Set after the build, so that n counts the writes of the operation alone.
      if (fault == Fault::Stop) {
        dos.StopAfter(n);
      } else {
        dos.FailAfter(n, ErrorOf(fault));
      }
      bool cut = false;
      try {
        sweep.operation(dos);
      } catch (const Stopped&) {
        cut = true;
      } catch (const RunTimeError& error) {
        cut = true;
        EXPECT_EQ(error.number, ErrorOf(fault)) << point.Name() << ": " << error.detail;
      }
      // Read before ClearFaults, which resets it. The faults must be cleared before `judge`, whose
      // recovery may have to write.
      const bool reached = dos.faultReached();
      dos.ClearFaults();
      if (!reached) {
        // A fault that was never reached cannot explain an exception. The reverse is allowed: an
        // operation may handle the run-time error itself and return, and its result is judged all
        // the same.
        EXPECT_FALSE(cut) << point.Name() << ": the operation failed before the fault";
        break;
      }
      ++points;
      sweep.judge(dos, point);
      // A failed ASSERT inside `judge` leaves only the function it stands in, so the sweep has to
      // look for it here to end.
      if (::testing::Test::HasFatalFailure()) return points;
    }
  }
  return points;
}

std::string Describe(const RecoveryReport& report) {
  switch (report.outcome) {
    case RecoveryOutcome::Recovered: return "recovered";
    case RecoveryOutcome::NotInUse: return "not marked, nothing to do";
    case RecoveryOutcome::Locked: return "locked by another program";
    case RecoveryOutcome::Missing: return "no such database";
    case RecoveryOutcome::Damaged: break;
  }
  // Only the first problem is given, or "?" when the report lists none.
  return "damaged: " + (report.problems.empty() ? std::string("?") : report.problems[0]);
}

// Runs the operation once with no fault set and takes a snapshot on either side of it; these are
// the two states a recovery may end in.
ChangeStates StatesOf(const std::function<void(FaultDos&)>& build,
                      const std::function<void(FaultDos&)>& operation, std::string_view name) {
  FaultDos dos;
  build(dos);
  ChangeStates states;
  states.before = TakeSnapshot(dos, "B:", name);
  operation(dos);
  states.after = TakeSnapshot(dos, "B:", name);
  return states;
}

// Recovers first, then checks the structure, then compares the content; each ASSERT keeps the
// later steps from running on a database that failed an earlier one. NotInUse passes as well,
// since a fault can strike while the database is not marked, and the comparison still applies.
void ExpectRecoveredToBeforeOrAfter(FaultDos& dos, std::string_view name,
                                    const ChangeStates& states, const std::string& where) {
  const RecoveryReport report = RecoverDatabase(dos, "B:", name);
  ASSERT_TRUE(report.outcome == RecoveryOutcome::Recovered ||
              report.outcome == RecoveryOutcome::NotInUse)
      << where << ": " << Describe(report);
  const CheckReport check = CheckDatabase(dos, "B:", name);
  // The message is evaluated only when the assertion fails, so `problems[0]` is not touched for a
  // clean report.
  ASSERT_TRUE(check.clean()) << where << ": " << check.problems[0];
  const DatabaseSnapshot now = TakeSnapshot(dos, "B:", name);
  EXPECT_TRUE(now == states.before || now == states.after)
      << where << ": neither the state before nor the one after the change\n  against before: "
      << SnapshotDifference(now, states.before)
      << "\n  against after: " << SnapshotDifference(now, states.after);
}

int SweepChange(std::string_view name, const std::function<void(FaultDos&)>& build,
                const std::function<void(FaultDos&)>& operation) {
  const ChangeStates states = StatesOf(build, operation, name);
  EXPECT_EQ(states.before.problem, "");
  // With equal states the sweep could not tell an undone change from a completed one.
  EXPECT_NE(states.before, states.after) << "the change changes nothing to see";
  const std::string database(name);
  // The lambda captures by reference, which holds because RunFaultSweep calls it only before
  // returning, while `states` and `database` still exist.
  return RunFaultSweep({build, operation, [&](FaultDos& dos, const SweepPoint& point) {
                          ExpectRecoveredToBeforeOrAfter(dos, database, states, point.Name());
                        }});
}

}  // namespace vko::testing
