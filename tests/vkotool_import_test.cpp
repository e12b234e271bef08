// vkotool copyspec and vkotool import on the demo database in a directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/create_database.h"
#include "engine/definition.h"
#include "engine/repair/check_database.h"
#include "frame/frame_fixture.h"
#include "modules/copy/copy_module.h"
#include "platform/memory_dos.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/database_name.h"
#include "tools/vkotool/tool_test_support.h"

namespace vko {
namespace {

namespace fs = std::filesystem;

using testing::ReadFile;
using testing::TempDir;
using testing::Tool;
using testing::ToolRun;
using testing::WriteFile;

// Runs the tool on a private copy of the demo database, so a test may import into it, damage its
// files or add specifications without touching `demo_`, which all the tests share and which also
// serves as the unchanged original.
class ImportCommand : public ::testing::Test {
 protected:
  // The demo is written once and copied for each test.
  static void SetUpTestSuite() {
    demo_ = new TempDir;
    ASSERT_EQ(Tool({"demo", demo_->path()}).status, kExitOk);
  }
  // Deleting the TempDir also removes its directory, so this may happen only after the last test
  // has made its copy.
  static void TearDownTestSuite() { delete demo_; }

  // The scratch directory exists already, so the demo's content is copied into it and not made a
  // directory below it.
  ImportCommand() : dir_(scratch_.path()) {
    fs::copy(demo_->path(), dir_,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  std::string At(std::string_view name) const { return (fs::path(dir_) / name).string(); }
  std::string Db() const { return At("CUSTOMER"); }
  // Every file of the database, for "nothing changed".
  std::string DatabaseBytes() const {
    // The files are joined in a fixed order, so two results can be compared as plain strings.
    // ReadFile gives "" for a missing file, so one that vanished shows as a difference too.
    std::string all;
    for (const char* ext : {"DEF", "DA0", "DA1", "DA2", "INX"})
      all += ReadFile(At(std::string("CUSTOMER.") + ext));
    return all;
  }
  void ExpectClean() {
    const std::unique_ptr<Dos> dos = OpenDirectory(dir_, false);
    const CheckReport report = CheckDatabase(*dos, "B:", "CUSTOMER");
    // The message is built only when the check fails, so front() is not reached for a clean
    // report, whose list of problems may be empty.
    EXPECT_TRUE(report.clean()) << report.problems.front();
  }

  static TempDir* demo_;
  // Must stay declared before `dir_`: members are initialised in the order of declaration, and
  // `dir_` is taken from this one's path.
  TempDir scratch_;
  std::string dir_;
};

// Null until SetUpTestSuite fills it, once for the whole suite.
TempDir* ImportCommand::demo_ = nullptr;

TEST_F(ImportCommand, TheDemoImportAddsAndThenUpdates) {
  const ToolRun first = Tool({"import", Db(), "NEWORDER", At("NEWORDER.MRG")});
  ASSERT_EQ(first.status, kExitOk) << first.err;
  EXPECT_NE(first.out.find("Master record 990001 added.\nDetail record 05-01-2026 added.\n"),
            std::string::npos)
      << first.out;
  // The sums fit the input: 4 records read are 2 masters added and 2 found in place and updated,
  // and 4 detail records added.
  EXPECT_NE(first.out.find("Input records read: 4\nAdded - Master record: 2\n"
                           "Updated - Master record: 2\nAdded - Detail record: 4\n"),
            std::string::npos)
      << first.out;
  ExpectClean();

  // The same input again: the orders are there now, so they are updated; the
  // log goes to the file alone.
  const ToolRun again =
      Tool({"import", Db(), At("NEWORDER.CPY"), At("NEWORDER.MRG"), "--log", At("log.txt")});
  // This run names the specification by its path, where the first gave only NEWORDER; both forms
  // must be accepted.
  ASSERT_EQ(again.status, kExitOk) << again.err;
  EXPECT_EQ(again.out, "");
  EXPECT_NE(ReadFile(At("log.txt")).find("Updated - Detail record: 4"), std::string::npos);
  ExpectClean();
}

TEST_F(ImportCommand, ACopyspecWrittenByTheToolImports) {
  // The columns show the ways to name a field: CUSTNO as it stands, `name` in lower case, 11 by
  // its number, and skip for input that is passed over. In format 0 each needs a width.
  const ToolRun spec = Tool({"copyspec", Db(), "fixed", "--format", "0", "--actions", "1,2,1,2",
                             "CUSTNO:6", "skip:1", "name:=:10", "11:+:6", "skip:1"});
  ASSERT_EQ(spec.status, kExitOk) << spec.err;
  // The lower-case name `fixed` becomes FIXED.CPY. Each column is written as field number,
  // operation and width: CUSTNO:6 becomes 1,"=",6 with "=" as the operation when none is given,
  // and a skip becomes field 0.
  EXPECT_EQ(ReadFile(At("FIXED.CPY")),
            "\"CUSTOMER\",0,0\r\n1,2,1,2\r\n5,5\r\n1,\"=\",6\r\n0,\"=\",1\r\n2,\"=\",10\r\n"
            "11,\"+\",6\r\n0,\"=\",1\r\n");
  // The last column takes the line end of each 24-byte record.
  WriteFile(At("in.dat"), "990100|Fixed One  12.50\n990101|Fixed Two   1.00\n");
  // The widths 6 + 1 + 10 + 6 + 1 make 24. In the first record they cut out 990100, the bar,
  // "Fixed One" padded to 10, " 12.50" and the line feed, which the last skip takes so that the
  // next record starts in its place.
  const ToolRun run = Tool({"import", Db(), "FIXED", At("in.dat")});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_NE(run.out.find("Master record 990100 added.\nMaster record 990101 added.\n"),
            std::string::npos)
      << run.out;
  ExpectClean();
  // FIXED.CPY is there by now, and a second copyspec under that name ends in failure.
  EXPECT_EQ(Tool({"copyspec", Db(), "fixed", "--format", "1", "CUSTNO"}).status, kExitFailure);
}

TEST_F(ImportCommand, CopyspecRefusesWhatDoesNotFitTheDatabase) {
  // The status tells two kinds of refusal apart: a missing or malformed --format or --actions is
  // kExitUsage, while a wrong column or a detail file the database lacks is kExitFailure. `says`
  // is a part of the message, enough to show that the case failed for its own reason.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{"--format", "1", "NAME"}, kExitFailure, "key field"},
      {{"--format", "1", "CUSTNO", "BOGUS"}, kExitFailure, "no field BOGUS"},
      {{"--format", "1", "CUSTNO:6"}, kExitFailure, "format 0 only"},
      {{"--format", "0", "CUSTNO"}, kExitFailure, "width of every column"},
      {{"--format", "1", "--detail", "3", "CUSTNO"}, kExitFailure, "detail file 3"},
      {{"--format", "1", "CUSTNO", "ITEM"}, kExitFailure, "detail file 1"},
      {{"--format", "1", "--actions", "1,2,5,2", "CUSTNO"}, kExitUsage, "four numbers from 1 to 4"},
      {{"--format", "9", "CUSTNO"}, kExitUsage, "--format takes 0 to 5, not 9"},
      {{"--format", "1", "CUSTNO:%"}, kExitFailure, "neither an operation nor a width"},
      {{"--format", "1", "--actions", "1,2", "CUSTNO"}, kExitUsage, "four numbers"},
      {{"CUSTNO"}, kExitUsage, "--format"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"copyspec", Db(), "BAD"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.status, c.status) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // No case may leave a file behind; all of them use the name BAD, so a leftover would also
    // spoil the cases after it.
    EXPECT_FALSE(fs::exists(At("BAD.CPY"))) << c.says;
  }
}

TEST_F(ImportCommand, RefusedImportsChangeNothing) {
  const std::string before = DatabaseBytes();
  // Checks the status, the reason and then all five database files against `before`, so it serves
  // only as long as the test itself has not altered them.
  const auto expectRefused = [&](const std::vector<std::string>& args, const char* says) {
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.status, kExitFailure) << says;
    EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
    EXPECT_EQ(DatabaseBytes(), before) << says;
  };
  WriteFile(At("short.mrg"), "\"990001\",\"Too few\"\r\n");
  expectRefused({"import", Db(), "NEWORDER", At("short.mrg")},
                "holds 2 items, the specification 8");
  // A specification on a single line, without widths since its format is 1. Everything after the
  // database name is well formed, so the name PARTS is what it is refused for.
  WriteFile(At("OTHER.CPY"), "\"PARTS\",1,0,1,2,1,2,5,1,1,\"=\"");
  expectRefused({"import", Db(), "OTHER", At("NEWORDER.MRG")}, "belongs to the database PARTS");
  // The 2 before the first column announces two columns, but only one follows, so reading fails at
  // column 2.
  WriteFile(At("BROKEN.CPY"), "\"CUSTOMER\",1,0,1,2,1,2,5,2,1,\"=\"");
  expectRefused({"import", Db(), "BROKEN", At("NEWORDER.MRG")}, "column 2");
  expectRefused({"import", Db(), "MISSING", At("NEWORDER.MRG")}, "no copy specification");
  {
    // The block limits the lock's life: `held` must exist while the tool runs and be gone before
    // the steps below, which would otherwise be refused as "in use" as well.
    const std::unique_ptr<Dos> dos = OpenDirectory(dir_, false);
    const auto held = dos->LockDatabase("B:CUSTOMER");
    ASSERT_NE(held, nullptr);
    expectRefused({"import", Db(), "NEWORDER", At("NEWORDER.MRG")}, "in use");
  }
  std::string def = ReadFile(At("CUSTOMER.DEF"));
  // Sets the modified flag in the definition file by hand, as if a change had been left
  // unfinished; the import must then point to recovery.
  def[kDefModifiedFlag] = '1';
  WriteFile(At("CUSTOMER.DEF"), def);
  // The test has just changed the definition file itself, so `before` no longer fits and
  // expectRefused can't be used; the comparison needs bytes taken after the mark.
  const std::string marked = DatabaseBytes();
  const ToolRun run = Tool({"import", Db(), "NEWORDER", At("NEWORDER.MRG")});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_NE(run.err.find("vkotool recover"), std::string::npos) << run.err;
  EXPECT_EQ(DatabaseBytes(), marked);
}

// The copy module and vkotool import leave the same bytes for the same input.
TEST_F(ImportCommand, TheModuleMakesTheSameChangesAsTheTool) {
  // The module works on a copy in memory and the tool on the directory. The copy has to be made
  // before the tool runs, so that both start from the same bytes.
  MemoryDos dos("AB", 'A');
  dos.SetFile("A:VKOMESS.DAM", BuiltMessageFile());
  for (const auto& entry : fs::directory_iterator(dir_)) {
    dos.SetFile("B:" + entry.path().filename().string(), ReadFile(entry.path().string()));
  }
  CommonBlock common = TestCommonBlock();
  common.databaseName = "CUSTOMER";
  // The module finds its database through the common block, so the definition is decoded from the
  // same copy it will change.
  common.definition = DecodeDefinition(dos.FileBytes("B:CUSTOMER.DEF"));
  common.todayDate = TodayStoredDate();
  const auto kernel = MakeScriptKernel(dos, "NEWORDER{Enter}N{Enter}NEWORDER{Enter}{Space}{Esc}");
  RecordingChainer chainer;
  ModuleContext context{*kernel, dos, common, chainer};
  ModuleFrame frame(context, copy::kCopyModuleSpec);
  // Running out of keys would mean the module was still asking when the script ended, and its
  // files would prove nothing. The next check shows that it left by starting the menu program.
  ASSERT_NE(copy::RunCopyModule(frame), kStatusKeysExhausted);
  ASSERT_EQ(chainer.started, std::vector<std::string>{"VKO.EXE"});

  ASSERT_EQ(Tool({"import", Db(), "NEWORDER", At("NEWORDER.MRG")}).status, kExitOk);
  for (const char* ext : {"DEF", "DA0", "DA1", "DA2", "INX"}) {
    const std::string name = std::string("CUSTOMER.") + ext;
    EXPECT_EQ(dos.FileBytes("B:" + name), ReadFile(At(name))) << name;
  }
  // Guards against an empty success: if neither side had imported anything, the files above would
  // agree as well. The first detail file must differ from the untouched demo's.
  EXPECT_NE(dos.FileBytes("B:CUSTOMER.DA1"), ReadFile(*demo_ / "CUSTOMER.DA1"));
}

}  // namespace
}  // namespace vko
