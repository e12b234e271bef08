// vkotool sql: texts, and what is refused before anything is written. The
// script's contents are checked by loading it into sqlite3 and PostgreSQL
// (tests/sql_load_test.cpp).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/engine.h"
#include "platform/dos.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/database_name.h"
#include "tools/vkotool/tool_test_support.h"
#include "values/value_codec.h"

namespace vko {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::Tool;
using testing::ToolRun;

// Master record 5 of the demo with `stored` (PC bytes) in its NAME field.
void SetName(const TempDir& dir, const std::string& stored) {
  std::unique_ptr<Dos> dos = OpenDirectory(dir.path(), false);
  DatabaseValues db;
  db.databaseName = "CUSTOMER";
  ASSERT_EQ(ReadDefinition(*dos, db), DefinitionStatus::Ok);
  Engine e(*dos, db);
  ASSERT_EQ(e.OpenDatabase(), OpenStatus::Opened);
  e.ReadMaster(5);
  e.SetFieldBytes(2, PadText(stored, 28));
  e.WriteMaster();
  e.CloseDatabase();
}

TEST(VkotoolSql, TextsAreQuotedAndConverted) {
  using namespace std::string_literals;
  TempDir dir;
  ASSERT_EQ(Tool({"demo", dir.path()}).status, kExitOk);
  struct Case {
    std::string stored, charset, written;
  };
  for (const Case& c : {
           Case{"O'Neil", "UTF-8", "'O''Neil'"},
           Case{"A\0B"s, "UTF-8", "'A B'"},
           // A zero byte before the trailing blanks is kept, as a blank.
           Case{"\x81"
                "ber\0"s,
                "UTF-8",
                "'\xC3\xBC"
                "ber '"},
           Case{"\x81\0"s, "PC", "'\x81 '"},
           // A set in which plain ASCII is not itself: every text goes through it.
           Case{"AB", "UTF-16LE", "'A\0B\0'"s},
       }) {
    SetName(dir, c.stored);
    const ToolRun r = Tool({"sql", dir / "CUSTOMER", "--charset", c.charset});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    const size_t first = r.out.find("INSERT INTO \"customer\" (");
    ASSERT_NE(first, std::string::npos);
    const std::string insert = r.out.substr(first, r.out.find(" VALUES (", first) + 9 - first);
    const size_t row = r.out.find(insert + "5,");
    ASSERT_NE(row, std::string::npos) << c.charset;
    const std::string line = r.out.substr(row, r.out.find(");\n", row) - row);
    EXPECT_NE(line.find("," + c.written + ","), std::string::npos) << c.charset << ": " << line;
  }
}

// Runs `vkotool sql` into dir/out.sql and expects a refusal naming `why`,
// with neither the file nor a piece of it left behind.
void ExpectRefused(const TempDir& dir, std::vector<std::string> options, const std::string& why,
                   int status = kExitFailure) {
  std::vector<std::string> args = {"sql", dir / "CUSTOMER", "--output", dir / "out.sql"};
  args.insert(args.end(), options.begin(), options.end());
  const ToolRun r = Tool(args);
  EXPECT_EQ(r.status, status) << r.err;
  EXPECT_NE(r.err.find(why), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "out.sql"));
  EXPECT_FALSE(fs::exists(dir / "out.sql.part"));
}

TEST(VkotoolSql, WritesTheFileOnlyWhenComplete) {
  TempDir dir;
  ASSERT_EQ(Tool({"demo", dir.path()}).status, kExitOk);
  const ToolRun r = Tool({"sql", dir / "CUSTOMER", "--output", dir / "out.sql"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.out.find("320 master rows"), std::string::npos) << r.out;
  std::ifstream in(dir / "out.sql");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().rfind("COMMIT;\n"), text.str().size() - 8);
  EXPECT_FALSE(fs::exists(dir / "out.sql.part"));
}

// FILE.part is created new: a link planted under that name is removed, not
// written through; a link FILE is followed (the work file goes beside the
// file it names); a file replaced keeps its mode.
TEST(VkotoolSql, TheWorkFileIsNewAndTheOutputWhereTheUserNamedIt) {
  TempDir dir;
  ASSERT_EQ(Tool({"demo", dir.path()}).status, kExitOk);
  ASSERT_EQ(Tool({"sql", dir / "CUSTOMER", "--output", dir / "ref.sql"}).status, kExitOk);
  const std::string script = testing::ReadFile(dir / "ref.sql");

  testing::WriteFile(dir / "outside", "not yours");
  fs::create_symlink(dir / "outside", dir / "target.sql.part");
  testing::WriteFile(dir / "target.sql", "old");
  fs::permissions(dir / "target.sql", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("target.sql", dir / "out.sql");
  const ToolRun r = Tool({"sql", dir / "CUSTOMER", "--output", dir / "out.sql", "--replace"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(testing::ReadFile(dir / "outside"), "not yours");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "target.sql.part")));
  EXPECT_TRUE(fs::is_symlink(dir / "out.sql"));
  EXPECT_EQ(testing::ReadFile(dir / "target.sql"), script);
  EXPECT_EQ(fs::status(dir / "target.sql").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  const ToolRun dash = Tool({"sql", dir / "CUSTOMER", "--output", "-"});
  ASSERT_EQ(dash.status, kExitOk) << dash.err;
  EXPECT_EQ(dash.out, script);
  EXPECT_NE(dash.err.find("320 master rows"), std::string::npos) << dash.err;
  EXPECT_FALSE(fs::exists("-"));
  EXPECT_EQ(Tool({"sql", dir / "CUSTOMER", "--output", "/dev/null"}).status, kExitOk);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(VkotoolSql, RefusesBeforeWritingAnything) {
  TempDir dir;
  ASSERT_EQ(Tool({"demo", dir.path()}).status, kExitOk);

  ExpectRefused(dir, {"--dialect", "oracle"}, "sqlite or postgresql", kExitUsage);
  ExpectRefused(dir, {"--charset", "NO-SUCH-SET"},
                "the character set \"NO-SUCH-SET\" is not known");
  ExpectRefused(dir, {"--dialect", "postgresql", "--charset", "CP437"},
                "PostgreSQL reads no character set named CP437");
  // The demo's texts hold letters Latin-1 has, but not the sigma of the PC set.
  SetName(dir, "Sum \xE4");
  ExpectRefused(dir, {"--charset", "ISO-8859-1"},
                "master record 5: field NAME holds a character that ISO-8859-1 cannot hold");
  EXPECT_EQ(Tool({"sql", dir / "CUSTOMER", "--output", dir / "ok.sql"}).status, kExitOk);

  {
    std::unique_ptr<Dos> other = OpenDirectory(dir.path(), false);
    const std::unique_ptr<FileLock> held = other->LockDatabase("B:CUSTOMER");
    ASSERT_NE(held, nullptr);
    ExpectRefused(dir, {}, "in use by another program");
  }

  // A detail file cut short: the check's own words, and nothing on standard output.
  fs::resize_file(dir / "CUSTOMER.DA1", fs::file_size(dir / "CUSTOMER.DA1") / 2);
  ExpectRefused(dir, {}, "the check found");
  const ToolRun toStdout = Tool({"sql", dir / "CUSTOMER"});
  EXPECT_EQ(toStdout.status, kExitFailure);
  EXPECT_EQ(toStdout.out, "");
}

}  // namespace
}  // namespace vko
