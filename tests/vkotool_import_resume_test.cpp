// vkotool import after a run that stopped part of the way: without a word
// it refuses to guess, --resume goes on after the last whole record and ends
// with the database one whole run makes, --restart reads the input again.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/definition.h"
#include "engine/repair/import_journal.h"
#include "jobs/import/copy_job.h"
#include "jobs/import/copy_spec.h"
#include "platform/host_path.h"
#include "tests/support/database_snapshot.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/database_name.h"
#include "tools/vkotool/tool_test_support.h"
#include "values/dates.h"

namespace vko {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::Tool;
using testing::ToolRun;

// Stops the run after `after` input records, as the interrupt key would.
struct StopAfter : importing::CopyObserver {
  // Counts how often it is asked and answers true once, at call number `after`. This stops after
  // that many records only because RunCopy asks once for an input record; StopPartWay checks it
  // against the committed count.
  explicit StopAfter(int n) : after(n) {}
  void Log(const importing::CopyLogLine&) override {}
  bool Interrupted() override { return ++records == after; }
  int FreeSpace() override { return 30000; }
  int after;
  int records = 0;
};

// Two equal demo databases: `whole_` takes the import in one run, `part_` the stopped one, so
// their snapshots can be compared at the end.
class ImportResume : public ::testing::Test {
 protected:
  ImportResume() {
    // EXPECT and not ASSERT, because a fatal assertion returns from the function and googletest
    // does not allow that in a constructor.
    EXPECT_EQ(Tool({"demo", whole_.path()}).status, kExitOk);
    EXPECT_EQ(Tool({"demo", part_.path()}).status, kExitOk);
  }
  std::string Db(const TempDir& d) const { return (fs::path(d.path()) / "CUSTOMER").string(); }
  std::string Input(const TempDir& d) const {
    return (fs::path(d.path()) / "NEWORDER.MRG").string();
  }
  // Opens the directory anew for each snapshot, so it shows what is in the files at that moment
  // and not what an earlier Dos object held.
  testing::DatabaseSnapshot Snapshot(const TempDir& d) const {
    const std::unique_ptr<Dos> dos = OpenDirectory(d.path(), false);
    return testing::TakeSnapshot(*dos, "B:", "CUSTOMER");
  }

  // The demo import in `part_`, stopped after `records` input records, as
  // the tool would have run it.
  void StopPartWay(int records) {
    // This Dos lives only until the helper returns; the tool run that follows opens the directory
    // for itself and has just the files to go by.
    const std::unique_ptr<Dos> dos = OpenDirectory(part_.path(), false);
    DatabaseValues db;
    db.databaseName = "CUSTOMER";
    ASSERT_EQ(ReadDefinition(*dos, db), DefinitionStatus::Ok);
    Result<importing::CopySpec> spec = importing::LoadCopySpec(*dos, "B:NEWORDER.CPY");
    ASSERT_TRUE(spec) << spec.problem();
    importing::CopyProgress progress;
    // The input is described by its absolute host path, its specification, its size and its
    // modification time. All are taken from the very file the tests later hand to the tool, so
    // --resume meets the same input.
    progress.input.name = AbsoluteHostPath(Input(part_));
    progress.input.spec = "NEWORDER";
    const std::optional<HostFileStamp> stamp = HostFileStampOf(Input(part_));
    ASSERT_TRUE(stamp);
    progress.input.size = stamp->size;
    progress.input.time = stamp->modified;
    const std::unique_ptr<importing::CopyInput> in =
        importing::OpenCopyInput(*dos, "B:NEWORDER.MRG", spec.value());
    StopAfter observer(records);
    DateStyle style;
    style.monthNames = MonthNamesFromText("JanFebMarAprMayJunJulAugSepOctNovDec");
    const Result<importing::CopyOutcome> r =
        importing::RunCopy(*dos, db, spec.value(), *in, style, observer, progress);
    ASSERT_TRUE(r) << r.problem();
    // A cancelled copy is still a successful Result: `r` holds a value, and only its `end` tells
    // that the run was cut short.
    ASSERT_EQ(r.value().end, importing::CopyEnd::Cancelled);
    // The progress must outlive the run: it is read back from the drive and has to name the last
    // record committed, which is where --resume starts.
    EXPECT_EQ(ReadImportProgress(*dos, "B:CUSTOMER").committed, records);
  }

  TempDir whole_;
  TempDir part_;
};

TEST_F(ImportResume, AStoppedImportIsNotGuessedAtAndGoesOnWithResume) {
  // The reference: the same input imported in one go into the other directory.
  ASSERT_EQ(Tool({"import", Db(whole_), "NEWORDER", Input(whole_)}).status, kExitOk);
  StopPartWay(2);
  const testing::DatabaseSnapshot stopped = Snapshot(part_);

  const ToolRun guess = Tool({"import", Db(part_), "NEWORDER", Input(part_)});
  EXPECT_EQ(guess.status, kExitFailure);
  EXPECT_NE(guess.err.find("stopped after input record 2; give --resume"), std::string::npos)
      << guess.err;
  // The refusal must come before the first change, so the database is still as the stop left it.
  EXPECT_EQ(Snapshot(part_), stopped);

  const ToolRun resumed = Tool({"import", Db(part_), "NEWORDER", Input(part_), "--resume"});
  ASSERT_EQ(resumed.status, kExitOk) << resumed.err;
  EXPECT_NE(resumed.out.find("going on from record 3"), std::string::npos) << resumed.out;
  // The count is of this run alone: the input has 4 records, 2 were committed before the stop, and
  // records 3 and 4 remain.
  EXPECT_NE(resumed.out.find("Input records read: 2\n"), std::string::npos) << resumed.out;
  EXPECT_EQ(Snapshot(part_), Snapshot(whole_))
      << testing::SnapshotDifference(Snapshot(part_), Snapshot(whole_));

  // Read whole, the journal is gone: nothing is left to go on with.
  const ToolRun again = Tool({"import", Db(part_), "NEWORDER", Input(part_), "--resume"});
  // The same command that succeeded a moment ago now fails, and the message must say why.
  EXPECT_EQ(again.status, kExitFailure);
  EXPECT_NE(again.err.find("there is no stopped import"), std::string::npos) << again.err;
}

// Stopping after 1 of 4 records tells the two ways apart: going on would read 3, starting over
// reads 4. The record imported before the stop is read a second time.
TEST_F(ImportResume, RestartReadsTheWholeInputAgain) {
  StopPartWay(1);
  const ToolRun restarted = Tool({"import", Db(part_), "NEWORDER", Input(part_), "--restart"});
  ASSERT_EQ(restarted.status, kExitOk) << restarted.err;
  EXPECT_NE(restarted.out.find("Input records read: 4\n"), std::string::npos) << restarted.out;
  // The two options contradict each other, which is a usage error and not the kExitFailure that
  // --resume gives when there is nothing to go on with.
  EXPECT_EQ(Tool({"import", Db(part_), "NEWORDER", Input(part_), "--resume", "--restart"}).status,
            kExitUsage);
}

}  // namespace
}  // namespace vko
