// The command line of vkotool: the parser every command reads its options
// with, help and version, --quiet, "-" for the standard streams, and the rule
// for files that exist already.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "engine/repair/check_database.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/command_line.h"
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

// One entry for each kind the parser treats differently: a value with a letter, a flag with a
// letter, a repeating value without a letter, and a flag known by its long name only.
constexpr OptionSpec kTable[] = {
    {"output", 'o', "FILE"}, {"trim", 't'}, {"where", 0, "COND", true}, kReplaceOption};

Result<CommandLine> Parse(const std::vector<std::string>& args) {
  // Static because the CommandLine keeps a pointer to its input stream and is used after this
  // function has returned.
  static std::istringstream none;
  return CommandLine::Parse(kTable, args, none);
}

TEST(CommandLine, ReadsEveryFormOfAnOption) {
  // The later fields have defaults, so a row names only what it expects beyond its operands and
  // output.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> operands;
    const char* output;  // nullptr: not given
    bool trim = false;
    std::vector<std::string> where = {};
    bool quiet = false;
  } cases[] = {
      {{"--output=a.csv", "DB"}, {"DB"}, "a.csv"},
      {{"DB", "--output", "a.csv"}, {"DB"}, "a.csv"},
      {{"-o", "a.csv", "DB"}, {"DB"}, "a.csv"},
      {{"-oa.csv"}, {}, "a.csv"},
      {{"--output="}, {}, ""},
      {{"--output=x=y"}, {}, "x=y"},
      // The next word is the value, whatever it begins with.
      {{"--output", "--trim"}, {}, "--trim"},
      {{"-o", "-"}, {}, "-"},
      // An option given twice keeps its last value, one that repeats all.
      {{"-o", "one", "--output=two"}, {}, "two"},
      {{"--where", "A = 1", "X", "--where=B = 2"}, {"X"}, nullptr, false, {"A = 1", "B = 2"}},
      // Letters bundled; a letter that takes a value takes the rest.
      {{"-tq", "X"}, {"X"}, nullptr, true, {}, true},
      {{"-to", "f"}, {}, "f", true},
      {{"-tof"}, {}, "f", true},
      {{"--quiet", "--trim"}, {}, nullptr, true, {}, true},
      // "--" ends the options; "-" is an operand.
      {{"DB", "--", "--trim", "-o"}, {"DB", "--trim", "-o"}, nullptr},
      {{"--", "--"}, {"--"}, nullptr},
      {{"-", "DB"}, {"-", "DB"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const Result<CommandLine> r = Parse(c.args);
    ASSERT_TRUE(r) << r.problem();
    const CommandLine& line = r.value();
    EXPECT_EQ(line.operands(), c.operands);
    // Whether a value was given is checked apart from the value: "--output=" gives an empty one,
    // which must not pass for an option left out.
    EXPECT_EQ(line.Value("output").has_value(), c.output != nullptr);
    if (c.output != nullptr) {
      EXPECT_EQ(line.Value("output").value_or("?"), c.output);
    }
    EXPECT_EQ(line.Has("trim"), c.trim);
    EXPECT_EQ(line.Values("where"), c.where);
    EXPECT_EQ(line.quiet(), c.quiet);
    EXPECT_FALSE(line.replace());
  }
}

TEST(CommandLine, OptionsBeforeOperandsHandTheRestOn) {
  // As vkotool shell reads its words: sqlite3's options after the database
  // are operands, never vkotool's.
  std::istringstream none;
  // The last argument ends the options at "DB". Without it "-header" would be read as bundled
  // letters: "h" is the help flag, and "e" would be refused as unknown.
  const Result<CommandLine> r =
      CommandLine::Parse(kTable, {"-q", "DB", "-header", "--trim", "-o", "x"}, none, true);
  ASSERT_TRUE(r) << r.problem();
  EXPECT_EQ(r.value().operands(), (std::vector<std::string>{"DB", "-header", "--trim", "-o", "x"}));
  // The -q stands before the first operand and so still counts as an option.
  EXPECT_TRUE(r.value().quiet());
  EXPECT_FALSE(r.value().Has("trim"));
}

TEST(CommandLine, RefusesWhatItCannotRead) {
  const struct {
    std::vector<std::string> args;
    const char* problem;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--bogus=1"}, "unknown option --bogus"},
      {{"--out", "x"}, "unknown option --out"},  // no abbreviations
      {{"-x"}, "unknown option -x"},
      {{"-tx"}, "unknown option -x"},
      {{"DB", "--output"}, "--output needs a value (--output FILE)"},
      {{"DB", "-o"}, "-o needs a value (--output FILE)"},
      {{"-to"}, "-o needs a value (--output FILE)"},
      {{"--trim=yes"}, "--trim takes no value"},
      {{"--quiet="}, "--quiet takes no value"},
  };
  // Messages are compared whole. In "-tx" the flag "t" is accepted first and only "x" is blamed;
  // in "-to" the message names the letter as typed and then the long form with its value.
  for (const auto& c : cases) {
    const Result<CommandLine> r = Parse(c.args);
    ASSERT_FALSE(r) << c.problem;
    EXPECT_EQ(r.problem(), c.problem);
  }
  // A name the command never declared is a slip of the command's code.
  const Result<CommandLine> r = Parse({});
  ASSERT_TRUE(r);
  // The name is checked against the tables before the given options are searched, so this throws
  // even for an empty command line.
  EXPECT_THROW((void)r.value().Has("nosuch"), std::logic_error);
}

TEST(CommandLine, QuietSendsTheSummaryNowhere) {
  std::ostringstream out;
  Parse({}).value().Summary(out) << "summary\n";
  EXPECT_EQ(out.str(), "summary\n");
  // The reference outlives the temporary CommandLine because the discarding stream is a static
  // object inside Summary.
  std::ostream& nowhere = Parse({"-q"}).value().Summary(out);
  nowhere << "more\n";
  EXPECT_EQ(out.str(), "summary\n");
  EXPECT_TRUE(nowhere.good());  // a check of the stream afterwards sees no failure
}

TEST(Vkotool, HelpVersionAndOptionsOfEveryCommand) {
  // An empty `out` or `err` in a row matches any output, so such a row leaves that stream
  // unchecked.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* out;  // the start of standard output
    const char* err;  // a part of standard error
  } cases[] = {
      {{"help", "check"}, kExitOk, "Usage: vkotool check", ""},
      {{"help", "sql"}, kExitOk, "Usage: vkotool sql", ""},
      {{"help"}, kExitOk, "Usage: vkotool COMMAND", ""},
      {{"-h"}, kExitOk, "Usage: vkotool COMMAND", ""},
      {{"check", "-h"}, kExitOk, "Usage: vkotool check", ""},
      {{"export", "x", "--help"}, kExitOk, "Usage: vkotool export", ""},
      {{"--version"}, kExitOk, "vkotool (vko) ", ""},
      {{"-V"}, kExitOk, "vkotool (vko) ", ""},
      {{"help", "nosuch"}, kExitUsage, "", "\"nosuch\" is no command"},
      {{"help", "check", "sql"}, kExitUsage, "", "help describes one command"},
      {{"--bogus"}, kExitUsage, "", "vkotool: unknown option --bogus"},
      {{"check", "--modified-ok=yes", "a/X"}, kExitUsage, "", "--modified-ok takes no value"},
      {{"sql", "a/X", "--output"}, kExitUsage, "", "--output needs a value"},
      {{"sql", "a/X", "--dialect=oracle"}, kExitUsage, "", "sqlite or postgresql, not oracle"},
      {{"extract", "a/X", "E"}, kExitUsage, "", "--sort"},
      {{"import", "a/X", "SPEC"}, kExitUsage, "", "give the database, the copy specification"},
      {{"export", "a/X", "L", "-o", "f", "--key-order", "--extract=E"}, kExitUsage, "", "not both"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    const ToolRun r = Tool(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  const ToolRun version = Tool({"--version"});
  // "vkotool (vko) " is 14 characters long, so index 14 is where the version begins. The size is
  // asserted first because the next check reads that character.
  ASSERT_GT(version.out.size(), 14u);
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(version.out[14]))) << version.out;

  // Runs over the registry itself, so a newly registered command is held to the same rules without
  // a new row here.
  for (const Command* c : Commands()) {
    SCOPED_TRACE(c->name);
    // One error style for every command, with exit status 2.
    const ToolRun r = Tool({std::string(c->name), "--no-such-option"});
    EXPECT_EQ(r.status, kExitUsage);
    // The whole error text is compared, so a command that prints anything more for an unknown
    // option fails too.
    EXPECT_EQ(r.err, "vkotool " + std::string(c->name) + ": unknown option --no-such-option\n" +
                         "Try 'vkotool " + std::string(c->name) + " --help'.\n");
    // help COMMAND is COMMAND --help, and names every option of the table.
    EXPECT_EQ(Tool({"help", std::string(c->name)}).out, c->usage);
    // The table holds only the command's own options; --help and --quiet are not looked for in the
    // usage text here.
    for (const OptionSpec& o : c->options) {
      EXPECT_NE(c->usage.find("--" + std::string(o.name)), std::string::npos) << o.name;
    }
  }
}

std::string SamplePath() {
  // Found beside this source file through the path it was compiled with, so the source tree must
  // still be there when the test runs.
  return (fs::path(__FILE__).parent_path() / "samples" / "customer.txt").string();
}

// Every file under `dir` with its bytes, for "nothing changed".
std::string TreeBytes(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) files.push_back(e.path().string());
  }
  // A directory is walked in no fixed order; without sorting, two snapshots of the same files
  // could differ.
  std::sort(files.begin(), files.end());
  std::string all;
  // Each name goes in with the bytes, so a file added, removed or renamed shows up as well as a
  // changed one. Directories are not recorded, so a new empty one goes unnoticed.
  for (const std::string& f : files) all += f + "\n" + ReadFile(f) + "\n";
  return all;
}

// The demo database, written once and copied for each test, under the
// default settings.
class ToolFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    demo_ = new TempDir;
    WriteFile(*demo_ / "empty.conf", "");
    // Set before the first tool run, so that the demo database and every test use the empty
    // configuration and not one belonging to whoever runs the tests.
    setenv("VKO_CONFIG", (*demo_ / "empty.conf").c_str(), 1);
    ASSERT_EQ(Tool({"demo", *demo_ / "demo"}).status, kExitOk);
  }
  // Removes the variable without restoring an earlier value, so later tests in the same process
  // run without VKO_CONFIG.
  static void TearDownTestSuite() {
    unsetenv("VKO_CONFIG");
    delete demo_;
  }
  // Each test gets a copy of its own and may damage or replace it; `demo_` itself is only read
  // after the suite's set-up.
  ToolFiles() { fs::copy(*demo_ / "demo", dir / "demo", fs::copy_options::recursive); }
  // The database is named by directory and base name without an extension, the form the commands
  // take as their operand.
  std::string Db() const { return dir / "demo/CUSTOMER"; }
  std::string At(std::string_view name) const { return dir / ("demo/" + std::string(name)); }

  // Shared by the whole suite, and a pointer so that the directory is made in SetUpTestSuite and
  // removed in TearDownTestSuite, not during static initialization and exit.
  static TempDir* demo_;
  TempDir dir;
};
TempDir* ToolFiles::demo_ = nullptr;

TEST_F(ToolFiles, AFileThatExistsIsWrittenOverOnlyWithReplace) {
  // The rows run one after another in the same directory, so each needs an output name that no
  // earlier row and no demo file uses; its first run must meet no existing file.
  const struct {
    std::vector<std::string> args;
    std::string file;  // what the command writes
  } cases[] = {
      {{"create", SamplePath(), dir / "new"}, dir / "new/CUSTOMER.DEF"},
      {{"demo", dir / "demo2"}, dir / "demo2/CUSTCSV.LNK"},
      {{"link", Db(), "L", "--format", "1", "CUSTNO"}, At("L.LNK")},
      {{"mask", Db(), "M"}, At("M.MSK")},
      {{"copyspec", Db(), "C", "--format", "1", "CUSTNO"}, At("C.CPY")},
      {{"extract", Db(), "E", "--sort", "NAME"}, At("E.EXT")},
      {{"export", Db(), "CUSTCSV", "-o", dir / "out.csv"}, dir / "out.csv"},
      {{"sql", Db(), "--output", dir / "out.sql"}, dir / "out.sql"},
      {{"import", Db(), "NEWORDER", At("NEWORDER.MRG"), "--log", dir / "log.txt"}, dir / "log.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const ToolRun first = Tool(c.args);
    ASSERT_EQ(first.status, kExitOk) << first.err;
    // The marker stands in for a file of the user's: the refused run must leave it alone, and the
    // run with --replace must get rid of it.
    WriteFile(c.file, "kept");
    // Taken after the marker is written and over the whole directory, so a refused import that had
    // already changed the database would be caught too, not only a changed output file.
    const std::string before = TreeBytes(dir.path());
    const ToolRun again = Tool(c.args);
    EXPECT_EQ(again.status, kExitFailure);
    EXPECT_NE(again.err.find("exists already; nothing was written (--replace writes over it)"),
              std::string::npos)
        << again.err;
    EXPECT_EQ(TreeBytes(dir.path()), before) << "a refused run changed something";
    std::vector<std::string> replacing = c.args;
    // Appended after the operands, which works because these commands accept options in any place.
    replacing.push_back("--replace");
    const ToolRun replaced = Tool(replacing);
    EXPECT_EQ(replaced.status, kExitOk) << replaced.err;
    const std::string now = ReadFile(c.file);
    // Exit status 0 is not enough: the file must have real content in place of the marker.
    EXPECT_FALSE(now.empty() || now == "kept");
  }
}

TEST_F(ToolFiles, CreateReplacesEveryFileOfTheOldDatabase) {
  // The smallest description that will do here: one field and no detail file, so the old detail
  // files have no successor to overwrite them.
  WriteFile(dir / "one.txt", "database CUSTOMER\nfield CUSTNO C 6\n");
  // The demo has two detail files; the new database none.
  const ToolRun r = Tool({"create", dir / "one.txt", dir / "demo", "--replace"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  // Nothing in the new database refers to these files, so only an explicit removal by create gets
  // rid of them.
  EXPECT_FALSE(fs::exists(At("CUSTOMER.DA1")));
  EXPECT_FALSE(fs::exists(At("CUSTOMER.DA2")));
  const std::unique_ptr<Dos> dos = OpenDirectory(dir / "demo", false);
  EXPECT_TRUE(CheckDatabase(*dos, "B:", "CUSTOMER").clean());

  // Not while another program has it open.
  const std::unique_ptr<FileLock> held = dos->LockDatabase("B:CUSTOMER");
  // Without the lock in hand the refusal below would prove nothing. It is held until the test
  // ends, so the create run meets it.
  ASSERT_NE(held, nullptr);
  const std::string before = TreeBytes(dir.path());
  const ToolRun busy = Tool({"create", SamplePath(), dir / "demo", "--replace"});
  EXPECT_EQ(busy.status, kExitFailure);
  EXPECT_NE(busy.err.find("in use by another program; nothing was written"), std::string::npos)
      << busy.err;
  // The refusal must come before the first write or removal, although --replace would have allowed
  // both.
  EXPECT_EQ(TreeBytes(dir.path()), before);
}

TEST_F(ToolFiles, QuietLeavesOnlyProblems) {
  // All runs but create and demo share one database, in this order, so reindex and recover at the
  // end work on data that has been through both imports.
  const std::vector<std::vector<std::string>> runs = {
      {"check", Db()},
      {"create", SamplePath(), dir / "new"},
      {"demo", dir / "demo2"},
      {"link", Db(), "L", "--format", "1", "CUSTNO"},
      {"mask", Db(), "M"},
      {"copyspec", Db(), "C", "--format", "1", "CUSTNO"},
      {"extract", Db(), "E", "--sort", "NAME"},
      {"export", Db(), "CUSTCSV", "-o", dir / "out.csv"},
      {"sql", Db(), "--output", dir / "out.sql"},
      {"import", Db(), "NEWORDER", At("NEWORDER.MRG"), "--log", dir / "log.txt"},
      {"import", Db(), "NEWORDER", At("NEWORDER.MRG")},
      {"reindex", Db()},
      {"recover", Db()},
  };
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args.front());
    std::vector<std::string> quiet = args;
    // Uses both spellings across the list by the number of words: "check" with two gets --quiet,
    // "create" with three gets -q.
    quiet.push_back(args.size() % 2 ? "-q" : "--quiet");
    const ToolRun r = Tool(quiet);
    EXPECT_EQ(r.status, kExitOk) << r.err;
    // Both streams must be empty, so a summary that was merely moved to the error stream fails as
    // well.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
  // A log file gets the counts all the same.
  EXPECT_NE(ReadFile(dir / "log.txt").find("read"), std::string::npos);
  // The script on standard output is no summary.
  const ToolRun script = Tool({"sql", Db(), "-q"});
  EXPECT_EQ(script.status, kExitOk);
  EXPECT_NE(script.out.find("CREATE TABLE"), std::string::npos);
  EXPECT_EQ(script.err, "");

  // Problems are still reported: an export cut short at its format's row
  // limit, and damage.
  const ToolRun cut = Tool({"export", Db(), "CUSTSYLK", "-o", dir / "cut.slk", "-q"});
  // A status of its own, apart from the three in command.h: the file was written, but not with
  // every record.
  EXPECT_EQ(cut.status, 3) << cut.err;
  EXPECT_NE(cut.out.find("records left out"), std::string::npos) << cut.out;
  std::string master = ReadFile(At("CUSTOMER.DA0"));
  // Spoils the first byte of the master file, where the check expects the mark of a live record.
  master[0] = 'X';
  WriteFile(At("CUSTOMER.DA0"), master);
  const ToolRun damaged = Tool({"check", Db(), "--quiet"});
  EXPECT_EQ(damaged.status, kExitFailure);
  EXPECT_NE(damaged.out.find("not marked live"), std::string::npos) << damaged.out;
  // The singular matters: the one changed byte must be the only problem, which also shows that the
  // runs above left the database sound.
  EXPECT_NE(damaged.err.find("1 problem found"), std::string::npos) << damaged.err;
}

TEST_F(ToolFiles, ADashIsTheStandardInputOrOutput) {
  // create reads the description from the standard input.
  const ToolRun created = Tool({"create", "-", dir / "new"}, ReadFile(SamplePath()));
  ASSERT_EQ(created.status, kExitOk) << created.err;
  EXPECT_TRUE(fs::exists(dir / "new/CUSTOMER.DEF"));
  // The type "Q" on the second line is the fault. With no file name to give, the message must
  // still say where the text came from and on which line.
  const ToolRun bad = Tool({"create", "-", dir / "bad"}, "database X\nfield A Q 1\n");
  // A failure and not a usage error: the command line was understood, the description it read was
  // not.
  EXPECT_EQ(bad.status, kExitFailure);
  EXPECT_NE(bad.err.find("standard input line 2"), std::string::npos) << bad.err;

  // sql writes the script to the standard output, the summary to the error stream.
  const ToolRun script = Tool({"sql", Db(), "-o", "-"});
  ASSERT_EQ(script.status, kExitOk) << script.err;
  // "-o -" must give the same bytes as leaving the option out.
  EXPECT_EQ(script.out, Tool({"sql", Db()}).out);
  // The summary has to leave standard output here, or it would end up inside the script that a
  // pipe receives.
  EXPECT_NE(script.err.find("master rows"), std::string::npos);
  // A parser or command that took "-" for a file name would leave such a file in the working
  // directory.
  EXPECT_FALSE(fs::exists("-"));
  const ToolRun csv = Tool({"export", Db(), "CUSTCSV", "-o", "-"});
  ASSERT_EQ(csv.status, kExitOk) << csv.err;
  ASSERT_EQ(Tool({"export", Db(), "CUSTCSV", "-o", dir / "c.csv"}).status, kExitOk);
  EXPECT_EQ(csv.out, ReadFile(dir / "c.csv"));
  EXPECT_NE(csv.err.find("rows written"), std::string::npos) << csv.err;

  // import takes its input, or its specification, from the standard input:
  // the same log and the same database as from the files.
  fs::copy(dir / "demo", dir / "fromfile", fs::copy_options::recursive);
  // Both copies are made before the first import, so that the three imports start from the same
  // data and their logs can be compared.
  fs::copy(dir / "demo", dir / "spec", fs::copy_options::recursive);
  const ToolRun fromFile =
      Tool({"import", dir / "fromfile/CUSTOMER", "NEWORDER", At("NEWORDER.MRG")});
  ASSERT_EQ(fromFile.status, kExitOk) << fromFile.err;
  // The second argument of Tool is the text the run finds on its standard input.
  const ToolRun fromStdin = Tool({"import", Db(), "NEWORDER", "-"}, ReadFile(At("NEWORDER.MRG")));
  ASSERT_EQ(fromStdin.status, kExitOk) << fromStdin.err;
  EXPECT_EQ(fromStdin.out, fromFile.out);
  EXPECT_EQ(TreeBytes(dir / "demo"), [&] {
    std::string tree = TreeBytes(dir / "fromfile");
    // TreeBytes records full paths, which differ between the two copies in the directory name. The
    // loop puts "/demo/" for each "/fromfile/", 10 characters long, and ends because the
    // replacement does not contain the text searched for.
    for (size_t at; (at = tree.find("/fromfile/")) != std::string::npos;)
      tree.replace(at, 10, "/demo/");
    return tree;
  }());
  // Here the specification comes from standard input and the records from the file, the other way
  // round from the run above; the log must be the same again.
  const ToolRun specStdin = Tool({"import", dir / "spec/CUSTOMER", "-", At("NEWORDER.MRG")},
                                 ReadFile(At("NEWORDER.CPY")));
  ASSERT_EQ(specStdin.status, kExitOk) << specStdin.err;
  EXPECT_EQ(specStdin.out, fromFile.out);
  // Standard input can be read through only once, so it cannot serve as both. The words alone show
  // the conflict, hence the usage status.
  const ToolRun both = Tool({"import", Db(), "-", "-"});
  EXPECT_EQ(both.status, kExitUsage);
  EXPECT_NE(both.err.find("cannot both be the standard input"), std::string::npos);
}

}  // namespace
}  // namespace vko
