/*
 * Runs the link and export commands through Tool on a demo database and checks exit status,
 * messages and the bytes written. The fixture builds that database once for the whole suite, so
 * what one test writes into the shared directory is still there for later tests in the same run,
 * while the configuration file is emptied before each. Most tests export the demo's own links or
 * write a new one first. The last test also plays the same choices as keystrokes into the link
 * module, through RunModule, and compares the two outputs byte for byte.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <thread>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/create_database.h"
#include "engine/definition.h"
#include "frame/frame_fixture.h"
#include "frame/recording_chainer.h"
#include "modules/link/link_module.h"
#include "platform/dos.h"
#include "platform/printer.h"
#include "platform/virtual_kernel.h"
#include "tests/support/module_run.h"
#include "tools/vkotool/database_name.h"
#include "tools/vkotool/tool_test_support.h"

namespace vko {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::Tool;

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa". Callers here pass a line end or a quote, where overlap cannot arise.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The demo database with its links (written once: the exports only read
// it), and settings of its own, an empty configuration file at the start
// of each test: the defaults.
class LinkTool : public ::testing::Test {
 protected:
  // The directory is held by pointer so that it lives from here to TearDownTestSuite, not until
  // static objects are destroyed at exit.
  static void SetUpTestSuite() {
    shared_ = new TempDir;
    ASSERT_EQ(Tool({"demo", *shared_ / "demo"}).status, 0);
  }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }
  void SetUp() override {
    // Opening the stream truncates the file, so settings written by an earlier test do not reach
    // this one. The temporary stream closes at the end of the statement, before any run reads the
    // file.
    std::ofstream(dir / "vko.conf") << "";
    setenv("VKO_CONFIG", (dir / "vko.conf").c_str(), 1);
  }
  void TearDown() override { unsetenv("VKO_CONFIG"); }
  std::string Db() const { return dir / "demo/CUSTOMER"; }
  static TempDir* shared_;
  // Bound when gtest constructs the fixture object for a test, which is after SetUpTestSuite has
  // set shared_.
  TempDir& dir = *shared_;
};
TempDir* LinkTool::shared_ = nullptr;

TEST_F(LinkTool, DemoLinksExportAtOnce) {
  const testing::ToolRun csv = Tool({"export", Db(), "CUSTCSV", "--output", dir / "c.csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_NE(csv.out.find(": 320 rows written to"), std::string::npos) << csv.out;
  const std::string rows = ReadFile(dir / "c.csv");
  EXPECT_EQ(Count(rows, "\r\n"), 320);
  // Only the first row is counted, up to its line end: twelve quotes are six quoted values.
  EXPECT_EQ(Count(rows.substr(0, rows.find("\r\n")), "\""), 12) << rows.substr(0, 200);

  const testing::ToolRun dif = Tool({"export", Db(), "ORDERS", "--output", dir / "o.dif"});
  ASSERT_EQ(dif.status, 0) << dif.err;
  const std::string d = ReadFile(dir / "o.dif");
  // The header announces six vectors, and the file has to close with the end-of-data mark checked
  // below.
  EXPECT_TRUE(d.starts_with("TABLE\r\n0,1\r\n\"\"\r\nVECTORS\r\n0,6\r\n")) << d.substr(0, 80);
  EXPECT_TRUE(d.ends_with("-1,0\r\nEOD\r\n"));

  // CUSTSYLK holds more records than its format takes, so without --allow-cut this loop would see
  // status 3 instead of 0.
  for (const char* name : {"CUSTSYLK", "CUSTLIST", "CUSTTBL"}) {
    const testing::ToolRun r = Tool({"export", Db(), name, "--output", dir / name, "--allow-cut"});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
  }
  EXPECT_TRUE(ReadFile(dir / "CUSTSYLK").starts_with("ID;PCUSTOMER\r\n"));
  // Indexing an empty string at 0 yields a null character, so an empty file fails the comparison
  // rather than reading out of bounds.
  EXPECT_EQ(ReadFile(dir / "CUSTTBL")[0], '\x01');
}

TEST_F(LinkTool, LinkWritesTheItemsOfEachColumn) {
  // Covers each way of naming a column: a field by name in lower case, a field by number (17 is
  // AMOUNT), the date, blanks and a lookup. The expected file has 5 at the end of its first line
  // and then one line for each of the five, in the order given. The link name is given as "mine"
  // and the file is MINE.LNK.
  const testing::ToolRun r = Tool({"link", Db(), "mine", "--format", "7", "--detail", "1", "--trim",
                                   "custno", "17", "today", "blank:3", "lookup:CUSTNO(CUSTTBL:2)"});
  ASSERT_EQ(r.status, 0) << r.err;
  // A lookup table that is absent draws only a message on the error stream; the link is written
  // and the status stays 0.
  EXPECT_NE(r.err.find("CUSTTBL.TBL does not exist yet"), std::string::npos) << r.err;
  EXPECT_EQ(
      ReadFile(dir / "demo/MINE.LNK"),
      "\"CUSTOMER\",7,1,1,5\r\n1,\"CUSTNO\",\"\"\r\n17,\"AMOUNT\",\"\"\r\n"
      "-1,\"Today\",\"\"\r\n-4,\"\",\"\"\r\n0,\"CUSTNO(CUSTTBL:2)\",\"L:CUSTNO(CUSTTBL:2)\"\r\n");
  // With the table in place the lookup finds every customer's city.
  ASSERT_EQ(Tool({"export", Db(), "CUSTTBL", "--output", dir / "demo/CUSTTBL.TBL"}).status, 0);
  // Here the link is given as the path of its file, where the other tests give a bare name.
  const testing::ToolRun e =
      Tool({"export", Db(), dir / "demo/MINE.LNK", "--output", dir / "mine.prn"});
  ASSERT_EQ(e.status, 0) << e.err;
  const std::string rows = ReadFile(dir / "mine.prn");
  EXPECT_EQ(rows.find("***"), std::string::npos);
  // The three blanks of blank:3 come out whole, although the link was made with --trim.
  EXPECT_NE(rows.find(",\"   \",\""), std::string::npos) << rows.substr(0, 200);
}

TEST_F(LinkTool, RefusalsNameTheProblemAndWriteNothing) {
  ASSERT_EQ(Tool({"link", Db(), "OTHER", "--format", "1", "1"}).status, 0);
  std::string other = ReadFile(dir / "demo/OTHER.LNK");
  // Position 0 is the opening quote, so the eight letters of CUSTOMER are overwritten by the eight
  // of SOMEBODY and the rest of the file keeps its place. The result is a well-formed link that
  // names another database.
  other.replace(1, 8, "SOMEBODY");
  std::ofstream(dir / "demo/OTHER.LNK", std::ios::binary) << other;
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // Status 2 goes with a command line that is wrong in itself, such as format 12 or an
  // eleven-letter name; status 1 with a name that has to be looked up and is not found or does not
  // fit.
  const Case cases[] = {
      {{"link", Db(), "X", "--format", "1", "NOSUCH"}, 1, "no field named \"NOSUCH\""},
      {{"link", Db(), "X", "--format", "12", "1"}, 2, "--format takes 1 to 11, not 12"},
      {{"link", Db(), "X", "--format", "1", "ITEM"}, 1, "which the link does not read"},
      {{"link", Db(), "X", "--format", "1"}, 2, "at least one column"},
      {{"link", Db(), "TOOLONGNAME", "--format", "1", "1"}, 2, "1 to 8"},
      {{"export", Db(), "NOSUCH", "--output", dir / "x"}, 1, "no link specification"},
      {{"export", Db(), "OTHER", "--output", dir / "x"}, 1, "belongs to the database SOMEBODY"},
      {{"export", Db(), "CUSTCSV", "--output", dir / "x", "--consolidate"}, 2, "needs key order"},
      {{"export", Db(), "CUSTCSV", "--output", dir / "x", "--charset", "NOPE"}, 1, "not known"},
      {{"export", Db(), "CUSTCSV"}, 2, "--output"},
  };
  for (const Case& c : cases) {
    const testing::ToolRun r = Tool(c.args);
    // Index 2 is the link name in every case, so it labels the failure.
    EXPECT_EQ(r.status, c.status) << c.args[2] << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  // Checked once after the loop, since the cases share the link name X and the output x: a file
  // left by any of them would show here.
  EXPECT_FALSE(std::filesystem::exists(dir / "demo/X.LNK"));
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

TEST_F(LinkTool, TheRowLimitCutsWithAStatusOfItsOwnUnlessAllowed) {
  // The demo has 320 records and the format takes 252, which leaves the 68 named in the message.
  // The shortened file is still written and is read below.
  const testing::ToolRun cut = Tool({"export", Db(), "CUSTSYLK", "--output", dir / "cut.slk"});
  EXPECT_EQ(cut.status, 3) << cut.err;
  EXPECT_NE(cut.out.find("cut short at the format's limit of 252 rows: 68 records left out"),
            std::string::npos)
      << cut.out;
  const std::string sylk = ReadFile(dir / "cut.slk");
  // Row 255 is the last one present, three above the 252 records, so the limit counts records and
  // not the sheet's rows.
  EXPECT_NE(sylk.find("\r\nC;Y255;"), std::string::npos);
  EXPECT_EQ(sylk.find("\r\nC;Y256;"), std::string::npos);
  const testing::ToolRun allowed =
      Tool({"export", Db(), "CUSTSYLK", "--output", dir / "cut.slk", "--allow-cut", "--replace"});
  EXPECT_EQ(allowed.status, 0) << allowed.err;
  // The same 320 records in the CSV link pass without --allow-cut.
  EXPECT_EQ(Tool({"export", Db(), "CUSTCSV", "--output", dir / "whole.csv"}).status, 0);
}

// Whatever --output names: standard output, a FIFO and a device written
// straight, a link followed to its file, a file replaced keeping its mode.
TEST_F(LinkTool, TheOutputIsWrittenWhereTheUserNamedIt) {
  namespace fs = std::filesystem;
  const testing::ToolRun whole = Tool({"export", Db(), "CUSTCSV", "--output", dir / "ref.csv"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::string rows = ReadFile(dir / "ref.csv");

  // With the rows on standard output, the summary line has to go to the error stream, or it would
  // mix with the data. The comparison with the reference file is exact for that reason.
  const testing::ToolRun dash = Tool({"export", Db(), "CUSTCSV", "--output", "-"});
  EXPECT_EQ(dash.status, 0) << dash.err;
  EXPECT_EQ(dash.out, rows);
  EXPECT_NE(dash.err.find("320 rows written to -"), std::string::npos) << dash.err;
  // A relative name, so this looks in the working directory for a file literally called "-".
  EXPECT_FALSE(fs::exists("-"));

  const std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string read;
  // Opening a FIFO for writing normally blocks until someone opens it for reading, so the reader
  // needs a thread of its own. It has to be joined before `read` is looked at, as the thread
  // writes that string.
  std::thread reader([&] { read = ReadFile(fifo); });
  const testing::ToolRun piped = Tool({"export", Db(), "CUSTCSV", "--output", fifo});
  reader.join();
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(read, rows);
  // Still a FIFO: the export wrote into it and did not put a regular file in its place.
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(Tool({"export", Db(), "CUSTCSV", "--output", "/dev/null"}).status, 0);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  // A link to a file of mode 0640: the link stays, the file takes the rows
  // and keeps its mode; a link to no file yet makes the file.
  const std::string file = dir / "target.csv";
  testing::WriteFile(file, "old");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  // Both link targets are relative and resolve against the directory of the link, not the working
  // directory.
  fs::create_symlink("target.csv", dir / "link.csv");
  fs::create_symlink("new.csv", dir / "dangling.csv");
  for (const char* name : {"link.csv", "dangling.csv"}) {
    const testing::ToolRun r =
        Tool({"export", Db(), "CUSTCSV", "--output", dir / name, "--replace"});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
  }
  EXPECT_EQ(ReadFile(file), rows);
  EXPECT_EQ(ReadFile(dir / "new.csv"), rows);
  // The comparison is for equality over all nine permission bits, so a mode that gained or lost
  // one fails: 0640 is read and write for the owner and read for the group.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Tool({"export", Db(), "CUSTCSV", "--output", dir / "demo"}).status, 1);
}

TEST_F(LinkTool, AKilledExportsWorkFileGoesAtTheNextRun) {
  namespace fs = std::filesystem;
  // A directory of its own makes the count of entries below meaningful: only c.csv may remain,
  // neither the old work file nor one of this run.
  fs::create_directories(dir / "out");
  testing::WriteFile(dir / "out/VKO01234.$$$", "\"half\"");
  const testing::ToolRun r = Tool({"export", Db(), "CUSTCSV", "--output", dir / "out/c.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(dir / "out/VKO01234.$$$"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
  // Beside the database, vkotool check names it until an export clears it.
  testing::WriteFile(dir / "demo/VKO04321.$$$", "\"half\"");
  // The check reports the leftover on standard output and still ends with status 0; it does not
  // count as damage.
  const testing::ToolRun check = Tool({"check", Db()});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_NE(check.out.find("VKO04321.$$$: the work file of an export that did not finish"),
            std::string::npos)
      << check.out;
  EXPECT_EQ(Tool({"export", Db(), "CUSTCSV", "--output", dir / "demo/C.CSV"}).status, 0);
  EXPECT_FALSE(fs::exists(dir / "demo/VKO04321.$$$"));
}

// A character the chosen set has no place for is written as "?", counted,
// and the run exits with a status of its own.
TEST_F(LinkTool, CharactersTheSetCannotHoldAreCountedWithAStatusOfTheirOwn) {
  // Status 4 does not mean the file is missing: the rows are written with their question marks.
  // The second run accepts that through --allow-replaced and gets 0.
  const testing::ToolRun ascii =
      Tool({"export", Db(), "CUSTCSV", "--output", dir / "a.csv", "--charset", "ASCII"});
  EXPECT_EQ(ascii.status, 4) << ascii.err;
  EXPECT_NE(ascii.out.find(" no place in ASCII and were written as ?"), std::string::npos)
      << ascii.out;
  EXPECT_NE(ReadFile(dir / "a.csv").find('?'), std::string::npos);
  EXPECT_EQ(Tool({"export", Db(), "CUSTCSV", "--output", dir / "a.csv", "--charset", "ASCII",
                  "--allow-replaced", "--replace"})
                .status,
            0);
  // No --charset and an empty configuration file, so this takes the default set, which has a place
  // for every character of the demo.
  const testing::ToolRun utf8 = Tool({"export", Db(), "CUSTCSV", "--output", dir / "u.csv"});
  EXPECT_EQ(utf8.status, 0) << utf8.out;
  EXPECT_EQ(utf8.out.find("written as ?"), std::string::npos) << utf8.out;
}

TEST_F(LinkTool, ADatabaseInUseIsRefused) {
  std::unique_ptr<Dos> dos = OpenDirectory(dir / "demo", false);
  // The lock has to stay in a variable for the whole test. Being declared after dos, it is also
  // destroyed before it.
  const std::unique_ptr<FileLock> lock = dos->LockDatabase("B:CUSTOMER");
  ASSERT_TRUE(lock);
  const testing::ToolRun r = Tool({"export", Db(), "CUSTCSV", "--output", dir / "busy.csv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("in use"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "busy.csv"));
}

TEST_F(LinkTool, CharsetAndSettingsApply) {
  std::ofstream(dir / "vko.conf") << "export_charset = UTF-8\ndate_format = 2\n";
  ASSERT_EQ(Tool({"link", Db(), "NAMES", "--format", "7", "--trim", "CITY", "SINCE"}).status, 0);
  ASSERT_EQ(Tool({"export", Db(), "NAMES", "--output", dir / "u.csv"}).status, 0);
  // The option on the command line wins over the UTF-8 set in the configuration file.
  ASSERT_EQ(Tool({"export", Db(), "NAMES", "--output", dir / "p.csv", "--charset", "PC"}).status,
            0);
  const std::string utf8 = ReadFile(dir / "u.csv");
  const std::string pc = ReadFile(dir / "p.csv");
  // The same letter is the two bytes C3 A8 in UTF-8 and the single byte 8A in the PC set.
  EXPECT_NE(utf8.find("Gen\xC3\xA8ve"), std::string::npos);
  EXPECT_NE(pc.find("Gen\x8Ave"), std::string::npos);
  // Dates in the configured form, YYYY-MM-DD.
  EXPECT_NE(pc.find(",\"19"), std::string::npos);
  // From the comma, 1 is the quote, 2 to 5 are the year's digits and 6 is the first separator.
  EXPECT_EQ(pc.substr(pc.find(",\"") + 6, 1), "-") << pc.substr(0, 80);
}

// The link module run in-process on the demo database with `keys`, as the
// menu program starts it: the data drive B: is the demo's directory.
void RunModule(const std::string& directory, const std::string& keys) {
  std::unique_ptr<Dos> dos = OpenDirectory(directory, false);
  {
    // The message file is put on drive A: and closed before the module's frame is built.
    std::unique_ptr<TextWriter> messages = dos->OpenOutput("A:VKOMESS.DAM", false);
    messages->Write(BuiltMessageFile());
    messages->Close();
  }
  CommonBlock common = TestCommonBlock();
  common.databaseName = "CUSTOMER";
  common.dateFormat = 5;
  common.todayDate = TodayStoredDate();
  common.definition = LoadDefinition(*dos, "B:CUSTOMER.DEF");
  // The added Esc leaves the module once the keys of the case are used up.
  vko::testing::ScriptWithPoll script(keys + "{Esc}", 0, 0);
  RecordingPrinter printer;
  RecordingChainer chainer;
  VirtualKernel kernel(*dos, common.screenRows, common.screenColumns, script, {}, printer);
  ModuleContext context{kernel, *dos, common, chainer};
  ModuleFrame frame(context, link::kLinkModuleSpec);
  EXPECT_EQ(link::RunLink(frame), 0);
  // The chainer only records what it is asked to start, so the return to the menu program can be
  // checked without running it.
  EXPECT_EQ(chainer.started, std::vector<std::string>{"VKO.EXE"});
}

TEST_F(LinkTool, ExportWritesTheModulesBytesForTheSameChoices) {
  struct Case {
    const char* link;
    const char* keys;  // after the link's name: extract?, order, consolidation
    std::vector<std::string> options;
    const char* output;  // the module's output file
  };
  // The keys answer the questions in turn: NYN is no extract, key order, no consolidation. Without
  // key order the consolidation question does not come, hence the two letters of NN. An extract
  // adds its name after the Y. The options beside them ask the tool for the same choices.
  const Case cases[] = {
      {"CUSTCSV", "NYN", {"--key-order"}, "MOD1.MRG"},
      {"CUSTCSV", "NN", {}, "MOD2.MRG"},
      {"ORDERS", "NYY", {"--key-order", "--consolidate"}, "MOD3.DIF"},
      {"CUSTSYLK", "YBYNAME{Enter}N", {"--extract", "byname", "--allow-cut"}, "MOD4.MRG"},
  };
  for (const Case& c : cases) {
    // Takes the characters before the dot, MOD1 from MOD1.MRG, because the module is given the
    // name alone and adds the extension itself.
    const std::string name(c.output, std::string_view(c.output).find('.'));
    RunModule(dir / "demo",
              std::string(c.link) + "{Enter}" + c.keys + "{Enter}" + name + "{Enter} ");
    std::vector<std::string> args = {"export",   Db(),          c.link,
                                     "--output", dir / "batch", "--replace"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const testing::ToolRun r = Tool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string module = ReadFile(dir / ("demo/" + std::string(c.output)));
    // Two empty files would compare equal, so the module must have written something.
    EXPECT_FALSE(module.empty()) << c.link;
    const std::string batch = ReadFile(dir / "batch");
    // The form with four iterators stops at the end of the shorter file, so the position reported
    // is valid when the lengths differ.
    const auto differ = std::mismatch(batch.begin(), batch.end(), module.begin(), module.end());
    EXPECT_TRUE(batch == module) << c.link << " " << c.keys << ": " << batch.size() << " and "
                                 << module.size() << " bytes, differing from byte "
                                 << (differ.first - batch.begin());
  }
}

}  // namespace
}  // namespace vko
