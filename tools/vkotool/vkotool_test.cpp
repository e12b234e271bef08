/*
 * Runs vkotool's commands inside the test process through Tool and checks the exit status, the
 * text on both streams and the files left in a scratch directory. Several tests first build a
 * database with create or demo, then damage, lock or reuse its files and run a further command on
 * them. Two tests call WriteDemoDatabase on an in-memory Dos instead, to compare two runs byte by
 * byte and to make single files fail. Masks are read back with the mask module's test readers,
 * through ReadMaskFile.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/definition.h"
#include "engine/repair/check_database.h"
#include "jobs/mask/mask.h"
#include "jobs/mask/mask_test_support.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"
#include "platform/text_file.h"
#include "tests/support/fault_dos.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/database_name.h"
#include "tools/vkotool/demo_database.h"
#include "tools/vkotool/tool_test_support.h"
#include "values/value_codec.h"

namespace vko {

namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::Tool;
using testing::ToolRun;
using testing::WriteFile;

// The sample is found from the path this source was compiled under, so the source tree must still
// be there when the test runs; a relative __FILE__ also ties it to the working directory.
std::string SamplePath() {
  return (fs::path(__FILE__).parent_path() / "samples" / "customer.txt").string();
}

TEST(DatabaseArg, NamesOnTheCommandLine) {
  // A database may be named by one of its own files: the extension is dropped and the base raised
  // to capitals, so "demo/customer.da0" gives CUSTOMER. Without a directory the answer is ".", and
  // "/PARTS" keeps "/". DA9 is refused because detail files end at 8, and NINECHARS because its 9
  // characters exceed the 8 of a base name.
  const struct {
    const char* arg;
    const char* directory;
    const char* base;  // nullptr: refused
  } cases[] = {
      {"demo/CUSTOMER", "demo", "CUSTOMER"},
      {"demo/customer.da0", "demo", "CUSTOMER"},
      {"demo/Customer.DA8", "demo", "CUSTOMER"},
      {"CUSTOMER.DEF", ".", "CUSTOMER"},
      {"/data/x/PARTS.inx", "/data/x", "PARTS"},
      {"/PARTS", "/", "PARTS"},
      {"demo/", nullptr, nullptr},
      {"demo/CUSTOMER.TXT", nullptr, nullptr},
      {"demo/CUSTOMER.DA9", nullptr, nullptr},
      {"demo/NINECHARS", nullptr, nullptr},
      {"demo/A B", nullptr, nullptr},
      {"demo/A*", nullptr, nullptr},
      {"demo/..", nullptr, nullptr},
      {"demo/.DEF", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const Result<DatabaseArg> db = ParseDatabaseArg(c.arg);
    if (c.base == nullptr) {
      EXPECT_FALSE(db) << c.arg;
      EXPECT_FALSE(db.problem().empty()) << c.arg;
    } else {
      // ASSERT rather than EXPECT, because the next lines read value(), which a refused argument
      // does not have.
      ASSERT_TRUE(db) << c.arg << ": " << db.problem();
      EXPECT_EQ(db.value().directory, c.directory) << c.arg;
      EXPECT_EQ(db.value().base, c.base) << c.arg;
    }
  }
}

TEST(Vkotool, HelpAndCommandLineErrors) {
  // Walks the command table itself, so a command added there is held to the same form of help
  // without a change here.
  for (const Command* c : Commands()) {
    const ToolRun help = Tool({std::string(c->name), "--help"});
    EXPECT_EQ(help.status, kExitOk) << c->name;
    // rfind with position 0 can match only at the very start, so this tests that the help begins
    // with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: vkotool " + std::string(c->name), 0), 0u) << help.out;
  }
  EXPECT_EQ(Tool({"--help"}).status, kExitOk);
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "Usage: vkotool COMMAND"},
      {{"frobnicate"}, "\"frobnicate\" is no command"},
      {{"check"}, "name the database to check"},
      {{"check", "a/X", "b/Y"}, "name one database"},
      {{"check", "--fast", "a/X"}, "unknown option --fast"},
      {{"check", "a/TOOLONGNAME"}, "is no database name"},
      {{"create", "only-one"}, "give a description file and a directory"},
      {{"demo"}, "give the directory"},
  };
  // The databases in these cases do not exist, yet the status has to be kExitUsage and not
  // kExitFailure: the command line is judged before the disk is looked at.
  for (const auto& c : cases) {
    const ToolRun r = Tool(c.args);
    EXPECT_EQ(r.status, kExitUsage) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST(Vkotool, CreateMakesAnEmptyConsistentDatabase) {
  TempDir dir;
  const ToolRun r = Tool({"create", SamplePath(), dir / "db"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  const std::string def = ReadFile(dir / "db/CUSTOMER.DEF");
  // The definition is made of 72-byte records; 33 of them give 2376 bytes.
  ASSERT_EQ(def.size(), 33u * 72);
  EXPECT_EQ(def.substr(0, 8), "CUSTOMER");
  // The stored form of "no password", the same eight bytes as kNoPassword.
  EXPECT_EQ(def.substr(60, 8), "KOVRA   ");
  EXPECT_EQ(def[kDefModifiedFlag], '0');
  EXPECT_EQ(GetInt16(def, kDefMasterCount), 0);
  EXPECT_EQ(ReadFile(dir / "db/CUSTOMER.DA0"), "");
  EXPECT_EQ(ReadFile(dir / "db/CUSTOMER.DA1"), "");
  EXPECT_EQ(ReadFile(dir / "db/CUSTOMER.DA2"), "");
  // The sample describes two detail files, so a third must not appear.
  EXPECT_FALSE(fs::exists(dir / "db/CUSTOMER.DA3"));
  const std::string inx = ReadFile(dir / "db/CUSTOMER.INX");
  const int kl = 6;
  // With a key length of 6 each half of the index is 16 * 6 + 66 = 162 bytes, 324 in all. The key
  // length is the first byte, and the two words checked below sit at offsets 6 and 8.
  ASSERT_EQ(inx.size(), 2u * (16 * kl + 66));
  EXPECT_EQ(inx[0], kl);
  EXPECT_EQ(GetInt16(inx, kl), 2);      // lastNode
  EXPECT_EQ(GetInt16(inx, kl + 2), 2);  // rootNode
  const ToolRun check = Tool({"check", dir / "db/CUSTOMER"});
  EXPECT_EQ(check.status, kExitOk) << check.out;

  // A second create writes nothing over it.
  WriteFile(dir / "db/CUSTOMER.INX", "keep me");
  // The index was replaced by a marker text first, so that even a rewrite with identical contents
  // would show.
  const ToolRun again = Tool({"create", SamplePath(), dir / "db"});
  EXPECT_EQ(again.status, kExitFailure);
  EXPECT_NE(again.err.find("CUSTOMER.DEF exists already"), std::string::npos) << again.err;
  EXPECT_EQ(ReadFile(dir / "db/CUSTOMER.INX"), "keep me");
  EXPECT_EQ(ReadFile(dir / "db/CUSTOMER.DEF"), def);
}

TEST(Vkotool, CreateRefusesABadDescriptionAndWritesNothing) {
  TempDir dir;
  WriteFile(dir / "bad.txt", "database PARTS\nfield PARTNO C 8\nfield PRICE 2 99\n");
  const ToolRun r = Tool({"create", dir / "bad.txt", dir / "db"});
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_NE(r.err.find("bad.txt line 3: a number field is 2 to 14 characters wide"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir / "db/PARTS.DEF"));
  const ToolRun missing = Tool({"create", dir / "none.txt", dir / "db"});
  EXPECT_EQ(missing.status, kExitFailure);
  EXPECT_NE(missing.err.find("cannot read the description"), std::string::npos);
}

TEST(Vkotool, CheckReportsProblemsAndTheirCount) {
  TempDir dir;
  ASSERT_EQ(Tool({"create", SamplePath(), dir.path()}).status, kExitOk);
  // The definition is patched on disk, behind the tool's back: the flag says changes were not
  // closed, and the count says 2 while CUSTOMER.DA0 is still empty. One run of check must report
  // both.
  std::string def = ReadFile(dir / "CUSTOMER.DEF");
  def[kDefModifiedFlag] = '1';
  PutInt16(def, kDefMasterCount, 2);  // two master records that are not there
  WriteFile(dir / "CUSTOMER.DEF", def);
  const ToolRun r = Tool({"check", dir / "customer.def"});
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_NE(r.out.find("marked in use"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("holds 0 records but the definition counts 2"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("problems found"), std::string::npos) << r.err;

  // With the count back at 0 the modified flag is the one problem left, which shows that
  // --modified-ok forgives exactly that.
  def[kDefModifiedFlag] = '1';
  PutInt16(def, kDefMasterCount, 0);
  WriteFile(dir / "CUSTOMER.DEF", def);
  EXPECT_EQ(Tool({"check", dir / "CUSTOMER"}).status, kExitFailure);
  EXPECT_EQ(Tool({"check", "--modified-ok", dir / "CUSTOMER"}).status, kExitOk);
}

TEST(Vkotool, CheckOfWhatIsNotThere) {
  TempDir dir;
  for (const char* command : {"check", "reindex", "recover"}) {
    const ToolRun none = Tool({command, dir / "NOSUCH"});
    EXPECT_EQ(none.status, kExitFailure) << command;
    EXPECT_NE(none.err.find("NOSUCH: there is no such database"), std::string::npos) << none.err;
    // A path to a directory is a mistake on the command line and gives kExitUsage, whereas a
    // well-formed name with no files behind it gives kExitFailure.
    const ToolRun directory = Tool({command, dir.path()});
    EXPECT_EQ(directory.status, kExitUsage) << command;
    EXPECT_NE(directory.err.find("names a directory, not a database"), std::string::npos)
        << directory.err;
  }
  // Without its definition a database is damaged, not absent.
  ASSERT_EQ(Tool({"create", SamplePath(), dir.path()}).status, kExitOk);
  // The data files and the index stay, which is what lets the tool tell a damaged database from an
  // absent one. check lists the missing file among its findings on standard output; reindex cannot
  // start without it and complains on standard error.
  fs::remove(dir / "CUSTOMER.DEF");
  const ToolRun noDef = Tool({"check", dir / "CUSTOMER"});
  EXPECT_EQ(noDef.status, kExitFailure);
  EXPECT_NE(noDef.out.find("CUSTOMER.DEF is missing"), std::string::npos) << noDef.out;
  const ToolRun reindex = Tool({"reindex", dir / "CUSTOMER"});
  EXPECT_EQ(reindex.status, kExitFailure);
  EXPECT_NE(reindex.err.find("the definition file is missing"), std::string::npos) << reindex.err;
  const ToolRun noDir = Tool({"check", dir / "nodir/CUSTOMER"});
  EXPECT_EQ(noDir.status, kExitFailure);
  EXPECT_NE(noDir.err.find("there is no directory " + (dir / "nodir")), std::string::npos)
      << noDir.err;
  // A plain file stands where a parent directory is needed, so making "plain/sub" fails even for a
  // user with full rights. The message must not blame permissions.
  WriteFile(dir / "plain", "a file, not a directory");
  const ToolRun onFile = Tool({"demo", dir / "plain/sub"});
  EXPECT_EQ(onFile.status, kExitFailure);
  EXPECT_NE(onFile.err.find("cannot make the directory"), std::string::npos) << onFile.err;
  EXPECT_EQ(onFile.err.find("permission denied"), std::string::npos) << onFile.err;
}

TEST(Vkotool, ErrorsNameThePathsAndSayWhatHappenedInWords) {
  TempDir dir;
  const ToolRun noDir = Tool({"check", dir / "nosuch/CUSTOMER"});
  // Compared as a whole, so a second line or an added kind of error would fail the test.
  EXPECT_EQ(noDir.err, "vkotool check: there is no directory " + (dir / "nosuch") + "\n");
  // A damaged extract is named where it lies, not by the tool's drive.
  ASSERT_EQ(Tool({"demo", dir.path()}).status, kExitOk);
  const std::string extract = ReadFile(dir / "BYNAME.EXT");
  // Cut to its first 100 bytes, so the extract is still there but no longer complete.
  WriteFile(dir / "BYNAME.EXT", extract.substr(0, 100));
  const ToolRun damaged = Tool(
      {"export", dir / "CUSTOMER", "CUSTLIST", "--output", dir / "out.txt", "--extract", "BYNAME"});
  EXPECT_EQ(damaged.status, kExitFailure);
  EXPECT_NE(damaged.err.find((dir / "BYNAME.EXT") + ": extract damaged"), std::string::npos)
      << damaged.err;
  // No drive letter may reach the user; "B:" is the tool's inner name for the database's
  // directory.
  EXPECT_EQ(damaged.err.find("B:"), std::string::npos) << damaged.err;
}

TEST(Vkotool, CheckOfADatabaseInUseIsRefused) {
  TempDir dir;
  ASSERT_EQ(Tool({"create", SamplePath(), dir.path()}).status, kExitOk);
  // A second Dos on the same directory plays the other program. The lock is taken on drive plus
  // base name, the form DatabaseRef::Base gives, and `held` has to stay alive until check has run.
  std::unique_ptr<Dos> other = OpenDirectory(dir.path(), false);
  const std::unique_ptr<FileLock> held = other->LockDatabase("B:CUSTOMER");
  ASSERT_NE(held, nullptr);
  const ToolRun r = Tool({"check", dir / "CUSTOMER"});
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_NE(r.err.find("in use by another program"), std::string::npos) << r.err;
}

TEST(Vkotool, DemoDatabaseChecksCleanAndUsesEveryFieldType) {
  TempDir dir;
  const ToolRun r = Tool({"demo", dir / "demo"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(Tool({"check", dir / "demo/CUSTOMER"}).status, kExitOk);

  const DatabaseDefinition def = DecodeDefinition(ReadFile(dir / "demo/CUSTOMER.DEF"));
  EXPECT_EQ(def.masterCount, kDemoCustomers);
  EXPECT_EQ(def.modifiedFlag, "0");
  std::set<char> types;
  // Fields count from 1; entry 0 of the table is a spare whose default type 'C' would otherwise
  // slip into the set.
  for (int f = 1; f <= def.fieldCount; ++f) types.insert(def.fields[f].type);
  // Equality of the sets works both ways: no type is left out, and no unknown letter is stored.
  EXPECT_EQ(types, (std::set<char>{'C', 'D', '0', '1', '2', '3', '4'}));
  EXPECT_EQ(def.detailFileCount, 2);
  EXPECT_EQ(def.detail[1].chainOrder, 'A');
  EXPECT_EQ(def.detail[2].chainOrder, 'E');
  EXPECT_GT(def.detail[1].detailCount, kDemoCustomers);
  EXPECT_GT(def.detail[2].detailCount, kDemoCustomers / 2);

  // The demo is never written over.
  const ToolRun again = Tool({"demo", dir / "demo"});
  EXPECT_EQ(again.status, kExitFailure);
  EXPECT_NE(again.err.find("exists already"), std::string::npos);
}

TEST(Vkotool, DemoInMemoryIsTheSameEveryRunApartFromDates) {
  MemoryDos a("AB", 'B'), b("AB", 'B');
  WriteDemoDatabase(a, "B:", 60);
  WriteDemoDatabase(b, "B:", 60);
  // The definition is left out of the comparison because it carries the created and changed dates.
  for (const char* ext : {"DA0", "DA1", "DA2", "INX"}) {
    EXPECT_EQ(a.FileBytes(std::string("B:CUSTOMER.") + ext),
              b.FileBytes(std::string("B:CUSTOMER.") + ext))
        << ext;
  }
  EXPECT_TRUE(CheckDatabase(a, "B:", "CUSTOMER").clean());
}

TEST(Vkotool, AFailedCreateLeavesNoHalfDatabase) {
  // Each round makes one file fail with a full disk.
  for (const char* failing : {"B:CUSTOMER.DA2", "B:CUSTOMER.INX", "B:CUSTOMER.DEF"}) {
    MemoryDos dos("AB", 'B');
    // A file that belongs to something else: the clean-up must remove what the failed call made
    // and leave this one alone.
    dos.SetFile("B:OTHER.DEF", "other");
    vko::testing::FaultDos faults(dos);
    faults.FailFile(failing, kDiskFull);
    EXPECT_THROW(WriteDemoDatabase(faults, "B:", 5), RunTimeError) << failing;
    faults.ClearFaults();
    // Asked of the inner dos, which holds whatever was really written through the fault layer.
    EXPECT_EQ(dos.AllFiles(), std::vector<std::string>{"B:OTHER.DEF"}) << failing;
  }
}

// Reads a mask file of CUSTOMER for a screen of columns x rows.
mask::testing::MaskOutcome ReadMaskFile(const std::string& path, const DatabaseDefinition& def,
                                        int columns, int rows, mask::Mask& mask) {
  const std::string bytes = ReadFile(path);
  // The position lives outside the reader and is captured by reference, so the body is read on
  // from where the head ended. At the end of the bytes n is 0, which tells the reader there is no
  // more.
  size_t pos = 0;
  auto in = MakeItemReader([&](char* buffer, size_t size) {
    const size_t n = std::min(size, bytes.size() - pos);
    bytes.copy(buffer, n, pos);
    pos += n;
    return n;
  });
  mask::MaskHead head;
  // ReadHead takes rows before columns, the reverse of this helper's own order; both are int, so a
  // swap would compile.
  const mask::testing::MaskOutcome r =
      mask::testing::ReadHead(*in, rows, columns, "CUSTOMER", head);
  // A head that is refused, for instance for its screen size, ends the reading here and the body
  // is not tried.
  if (r.kind != mask::testing::MaskOutcome::kNone) return r;
  return mask::testing::ReadBody(*in, head, def, mask);
}

TEST(Vkotool, MaskWritesADefaultMaskTheBrowseModuleReads) {
  TempDir dir;
  // An empty configuration: the default size is 80 x 25.
  WriteFile(dir / "empty.conf", "");
  // Set before demo runs, because demo writes CUSTOMER.MSK for the configured screen size. The
  // variable belongs to the whole process, hence the unsetenv at the end.
  setenv("VKO_CONFIG", (dir / "empty.conf").c_str(), 1);
  ASSERT_EQ(Tool({"demo", dir / "demo"}).status, kExitOk);
  const DatabaseDefinition def = DecodeDefinition(ReadFile(dir / "demo/CUSTOMER.DEF"));
  // The demo's own mask, for the default size (no configuration here).
  mask::Mask mask;
  mask::testing::MaskOutcome r = ReadMaskFile(dir / "demo/CUSTOMER.MSK", def, 80, 25, mask);
  EXPECT_EQ(r.kind, mask::testing::MaskOutcome::kNone) << r.text;

  const ToolRun made = Tool({"mask", dir / "demo/CUSTOMER", "wide", "--columns", "132", "--rows",
                             "43", "--password", "Top 1"});
  ASSERT_EQ(made.status, kExitOk) << made.err;
  EXPECT_NE(made.out.find("WIDE.MSK for a screen of 132 x 43"), std::string::npos) << made.out;
  // The name typed as "wide" is stored in capitals. Reading succeeds only with the size the mask
  // was made for, 132 x 43.
  r = ReadMaskFile(dir / "demo/WIDE.MSK", def, 132, 43, mask);
  ASSERT_EQ(r.kind, mask::testing::MaskOutcome::kNone) << r.text;
  // The password is padded to 8 characters before it is scrambled: the five of "Top 1" and three
  // blanks.
  EXPECT_EQ(mask.password, mask::ScramblePassword("Top 1   "));
  EXPECT_TRUE(mask.editMaster());
  // The password is not in the file as typed.
  EXPECT_EQ(ReadFile(dir / "demo/WIDE.MSK").find("Top 1"), std::string::npos);
  // Made for another size, it is told apart.
  EXPECT_EQ(ReadMaskFile(dir / "demo/WIDE.MSK", def, 80, 25, mask).kind,
            mask::testing::MaskOutcome::kScreenSize);

  // A mask or database in the wrong state gives kExitFailure, a bad option or name kExitUsage. 23
  // rows is one below the lowest count allowed.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* said;
  } refused[] = {
      {{"mask", dir / "demo/CUSTOMER", "wide"}, kExitFailure, "WIDE.MSK exists already"},
      {{"mask", dir / "demo/NOSUCH", "m"}, kExitFailure, "no such database"},
      {{"mask", dir / "demo/CUSTOMER", "m", "--rows", "23"}, kExitUsage, "--rows takes 24 to 52"},
      {{"mask", dir / "demo/CUSTOMER", "m", "--columns", "79"}, kExitUsage, "--columns"},
      {{"mask", dir / "demo/CUSTOMER", "m", "--password", "no!"}, kExitUsage, "not \"!\""},
      {{"mask", dir / "demo/CUSTOMER", "toolongname"}, kExitUsage, "1 to 8 characters"},
      {{"mask", dir / "demo/CUSTOMER"}, kExitUsage, "name the database and the mask"},
  };
  for (const auto& c : refused) {
    // Names the failing case by its last argument, since the checks below are the same for all of
    // them.
    SCOPED_TRACE(c.args.back());
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
  // The refused cases that asked for mask "m" must not have left a file behind.
  EXPECT_FALSE(fs::exists(dir / "demo/M.MSK"));
  unsetenv("VKO_CONFIG");
}

}  // namespace
}  // namespace vko
