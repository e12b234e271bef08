// Files written by a spreadsheet program (Gnumeric's ssconvert) imported by
// vkotool import: a CSV fixture converted to DIF, SYLK and CSV, each copied
// into an empty database, which must then hold the fixture's values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/definition.h"
#include "engine/engine.h"
#include "tests/process_runner.h"
#include "tests/shell.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/database_name.h"
#include "tools/vkotool/tool_test_support.h"
#include "values/format_number.h"
#include "values/value_codec.h"

namespace vko {
namespace {

// A number as shown, without the blank of its sign position.
std::string Shown(double value, int decimals) {
  // The sign position is blank for a number that is not negative: " 12.50" becomes "12.50", while
  // "-7.25" stays whole.
  std::string text = NumberText(value, decimals);
  return text[0] == ' ' ? text.substr(1) : text;
}

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::WriteFile;

constexpr const char* kDescription =
    "database GNU\ntitle Interchange\nfield KEY C 6\nfield NAME C 20\nfield AMOUNT 2 10\n"
    "field QTY 0 6\n";
// The rows hold what a conversion could spoil: a comma inside quotes, an apostrophe, a negative
// amount, a zero and an amount without decimals.
constexpr const char* kRows =
    "K001,\"Smith, Anna\",12.5,3\nK002,Bert's shop,-7.25,0\nK003,Carl,1000,12\n";
// In key order, as Values walks the database, and with two decimals for AMOUNT, so 12.5 is
// expected as 12.50.
const std::vector<std::string> kExpected = {"K001|Smith, Anna|12.50|3", "K002|Bert's shop|-7.25|0",
                                            "K003|Carl|1000.00|12"};

// Runs the tool inside the test process. `out`, when given, is overwritten with the standard
// output followed by the error output.
int Tool(const std::vector<std::string>& args, std::string* out = nullptr) {
  std::ostringstream o, e;
  const int status = RunTool(args, o, e);
  if (out) *out = o.str() + e.str();
  return status;
}

// Each master as "KEY|NAME|AMOUNT|QTY".
std::vector<std::string> Values(const std::string& dir) {
  const std::unique_ptr<Dos> dos = OpenDirectory(dir, false);
  DatabaseValues db;
  db.databaseName = "GNU";
  db.definition = LoadDefinition(*dos, "B:GNU.DEF");
  Engine e(*dos, db);
  e.OpenDatabase();
  std::vector<std::string> out;
  // Walks the key index, so the order of the result does not depend on the order in which the
  // records were added.
  for (KeyPosition at = e.FirstKey(); !at.atEnd && at.found; at = e.NextKey()) {
    e.ReadMaster(at.record);
    out.push_back(std::string(TrimRight(e.FieldBytes(1))) + "|" +
                  std::string(TrimRight(e.FieldBytes(2))) + "|" + Shown(e.FieldNumber(3), 2) + "|" +
                  Shown(e.FieldNumber(4), 0));
  }
  e.CloseDatabase();
  return out;
}

// Each case creates an empty database, has ssconvert convert the fixture, writes the copy
// specification beside the database, imports the file, and then compares the values and checks the
// structure.
TEST(GnumericFiles, DifSylkAndCsvWrittenByItImportAsTheFixtureHolds) {
  // The shell prints the program's path when it finds it, so empty output means there is nothing
  // to test with.
  if (testing::Shell("command -v ssconvert").empty()) {
    GTEST_SKIP() << "ssconvert (Debian package gnumeric) is not installed";
  }
  const testing::ScratchDir scratch;
  const std::string dir = scratch.path();
  WriteFile(dir + "/gnu.txt", kDescription);
  WriteFile(dir + "/rows.csv", kRows);
  // SYLK rows 1 to 3 are headings, so that fixture begins with three.
  WriteFile(dir + "/headed.csv", std::string("Interchange test\nKEY,NAME,AMOUNT,QTY\n\n") + kRows);
  // The format is the number the import knows the file type by: 5 for DIF, 4 for SYLK, 1 for CSV.
  const struct {
    const char* source;
    const char* output;
    int format;
  } cases[] = {
      {"rows.csv", "rows.dif", 5},
      {"headed.csv", "rows.slk", 4},
      {"rows.csv", "rows.txt", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    // A database of its own for each case, such as rows.dif.db, so no case finds records that an
    // earlier one imported.
    const std::string db = dir + "/" + c.output + ".db";
    fs::create_directory(db);
    ASSERT_EQ(Tool({"create", dir + "/gnu.txt", db}), kExitOk);
    const std::string converted = dir + "/" + c.output;
    // ssconvert goes by the ending of the output name, and .txt does not say CSV, so that case
    // names the exporter. Its messages are thrown away; whether the file exists afterwards decides
    // if it worked.
    testing::Shell(
        "ssconvert " + std::string(c.format == 1 ? "--export-type=Gnumeric_stf:stf_csv " : "") +
        testing::Quote(dir + "/" + c.source) + " " + testing::Quote(converted) + " 2>/dev/null");
    ASSERT_TRUE(fs::exists(converted)) << "ssconvert wrote no " << c.output;
    // The second value must be the case's format, or the import would read the file as another
    // type: for rows.dif the line begins "GNU,5,".
    WriteFile(db + "/GNU.CPY",
              "GNU," + std::to_string(c.format) + ",0,1,2,1,2,5,4,1,=,2,=,3,=,4,=\r\n");
    std::string log;
    ASSERT_EQ(Tool({"import", db + "/GNU", "GNU", converted}, &log), kExitOk) << log;
    EXPECT_EQ(Values(db), kExpected) << log;
    // Equal values alone would not show that the files and their index agree, so the database is
    // checked as well. The log now holds the output of the check.
    ASSERT_EQ(Tool({"check", db + "/GNU"}, &log), kExitOk) << log;
  }
}

}  // namespace
}  // namespace vko
