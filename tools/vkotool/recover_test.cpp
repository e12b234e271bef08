// vkotool recover and vkotool reindex on the demo database.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/definition.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/tool_test_support.h"
#include "values/value_codec.h"

namespace vko {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::Tool;
using testing::ToolRun;

// Gives each test a demo database of its own in a new temporary directory, already passed by
// vkotool check, so that a later failed check can be put down to what the test did to the files.
class DemoDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vkotool-recover-XXXXXX").string();
    // mkdtemp writes the final name over the X's, hence the writable buffer. dir_ is set only
    // after it succeeds, because TearDown runs even when SetUp fails and must not remove a
    // directory the test did not make.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ASSERT_EQ(Tool({"demo", dir_.string()}).status, kExitOk);
    db_ = (dir_ / "CUSTOMER").string();
    ASSERT_EQ(Tool({"check", db_}).status, kExitOk);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Read(const char* name) {
    // Binary mode matters here and in Write: the tests change single bytes at fixed offsets and
    // compare whole files.
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Write(const char* name, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the next Tool call reads it.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  fs::path dir_;
  std::string db_;
};

TEST_F(DemoDatabase, ReindexRebuildsAMissingIndex) {
  fs::remove(dir_ / "CUSTOMER.INX");
  ASSERT_NE(Tool({"check", db_}).status, kExitOk);
  const ToolRun r = Tool({"reindex", db_});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.out.find("key index rebuilt"), std::string::npos) << r.out;
  EXPECT_EQ(Tool({"check", db_}).status, kExitOk);
  // A database that is not there is a failure of the work, a missing argument one of usage;
  // scripts can tell them apart by the status.
  EXPECT_EQ(Tool({"reindex", dir_.string() + "/NOSUCH"}).status, kExitFailure);
  EXPECT_EQ(Tool({"reindex"}).status, kExitUsage);
}

TEST_F(DemoDatabase, ReindexOfADatabaseMarkedInUseLeavesTheMarkAndSaysSo) {
  std::string def = Read("CUSTOMER.DEF");
  // Sets the mark by hand, as a program stopped before its close would leave it.
  def[kDefModifiedFlag] = '1';
  Write("CUSTOMER.DEF", def);
  const ToolRun r = Tool({"reindex", db_});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.out.find("vkotool recover"), std::string::npos) << r.out;
  EXPECT_EQ(Read("CUSTOMER.DEF")[kDefModifiedFlag], '1');
}

TEST_F(DemoDatabase, RecoverClearsTheMarkOnlyWhenTheDatabaseChecksClean) {
  std::string def = Read("CUSTOMER.DEF");
  def[kDefModifiedFlag] = '1';
  // the count before three adds
  PutInt16(def, kDefMasterCount, static_cast<int16_t>(GetInt16(def, kDefMasterCount) - 3));
  Write("CUSTOMER.DEF", def);
  ASSERT_NE(Tool({"check", db_}).status, kExitOk);

  const ToolRun r = Tool({"recover", db_});
  EXPECT_EQ(r.status, kExitOk) << r.out << r.err;
  EXPECT_NE(r.out.find("recovered"), std::string::npos) << r.out;
  EXPECT_EQ(Read("CUSTOMER.DEF")[kDefModifiedFlag], '0');
  EXPECT_EQ(Tool({"check", db_}).status, kExitOk);
  // The mark is gone after the first run, so this one must take the path that has nothing to do.
  const ToolRun again = Tool({"recover", db_});
  EXPECT_EQ(again.status, kExitOk);
  EXPECT_NE(again.out.find("not marked in use"), std::string::npos) << again.out;

  // A detail record whose owner does not exist cannot be placed: nothing is
  // changed and the mark stays.
  def = Read("CUSTOMER.DEF");
  def[kDefModifiedFlag] = '1';
  Write("CUSTOMER.DEF", def);
  std::string detail = Read("CUSTOMER.DA1");
  // Two bytes of 0x7F read as 32639 in a 16-bit number whichever byte comes first, so the case
  // does not hang on byte order.
  detail[5] = '\x7F';
  detail[6] = '\x7F';
  Write("CUSTOMER.DA1", detail);
  const ToolRun damaged = Tool({"recover", db_});
  EXPECT_EQ(damaged.status, kExitFailure);
  EXPECT_NE(damaged.out.find("does not exist"), std::string::npos) << damaged.out;
  // def was saved with the mark set, so equality proves both that the mark stayed and that no
  // counter was touched.
  EXPECT_EQ(Read("CUSTOMER.DEF"), def);
  EXPECT_EQ(Read("CUSTOMER.DA1"), detail);
}

// No mark is set here, so the rebuild can start only because the check that comes first finds the
// index missing.
TEST_F(DemoDatabase, RecoverRebuildsTheLostIndexOfADatabaseNotMarked) {
  fs::remove(dir_ / "CUSTOMER.INX");
  const ToolRun r = Tool({"recover", db_});
  EXPECT_EQ(r.status, kExitOk) << r.out << r.err;
  EXPECT_NE(r.out.find("the check found"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("key index was rebuilt"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("recovered"), std::string::npos) << r.out;
  EXPECT_EQ(Tool({"check", db_}).status, kExitOk);
}

TEST_F(DemoDatabase, RecoverOfAFileCutShortNamesItAsInTheDirectory) {
  std::string def = Read("CUSTOMER.DEF");
  def[kDefModifiedFlag] = '1';
  Write("CUSTOMER.DEF", def);
  const std::string orders = Read("CUSTOMER.DA1");
  // Half the file is cut away, which the rebuild cannot make good from the other files; the run
  // must fail and leave the definition as it was.
  Write("CUSTOMER.DA1", orders.substr(0, orders.size() / 2));
  const ToolRun r = Tool({"recover", db_});
  EXPECT_EQ(r.status, kExitFailure);
  // The name stands in parentheses in the report, which exercises the "(" case of
  // WithoutToolDrive.
  EXPECT_NE(r.out.find("(CUSTOMER.DA1)"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("B:"), std::string::npos) << r.out;  // not the tool's inner drive
  EXPECT_EQ(Read("CUSTOMER.DEF"), def);
}

}  // namespace
}  // namespace vko
