// vkotool link: writes a link specification (NAME.LNK) beside a database,
// the description of an export that the link module and `vkotool export` run.
#include <cctype>

#include "engine/create_database.h"
#include "engine/definition.h"
#include "jobs/export/link_spec.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/database_name.h"
#include "values/text.h"

namespace vko {
using namespace exporting;

namespace {

// Only the entries with a third member take a value; trim is a bare flag, read with Has() and not
// Value().
constexpr OptionSpec kLinkOptions[] = {
    {"format", 0, "N"},
    {"detail", 0, "K"},
    {"trim"},
    kReplaceOption,
};

// Declared ahead because the two refer to each other: kLinkCommand holds a pointer to RunLink, and
// RunLink passes kLinkCommand to UsageError and MayWrite.
int RunLink(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace

// A const object at namespace scope has internal linkage in C++. This extern declaration gives the
// definition below external linkage, so that other source files can refer to it.
extern const Command kLinkCommand;
const Command kLinkCommand = {
    "link",
    "write a link specification, the description of an export",
    "Usage: vkotool link DATABASE NAME --format N [--detail K] [--trim] [--replace]\n"
    "                    COLUMN...\n"
    "\n"
    "Writes NAME.LNK beside DATABASE: an export of DATABASE in format N (1 to 11,\n"
    "see the README), one column per COLUMN, in that order. An existing NAME.LNK\n"
    "is refused, and replaced only with --replace. A COLUMN is\n"
    "  a field        by its number or its name (any case; quote names with blanks)\n"
    "  today          today's date\n"
    "  blank:N        N blanks (1 to 255)\n"
    "  lookup:EXPR    a value looked up in a lookup table, EXPR being\n"
    "                 FIELD(TABLE) or FIELD(TABLE:COLUMN), for example\n"
    "                 lookup:COUNTRY(COUNTRY:2)\n"
    "\n"
    "  --detail K  rows of the master records with their records in detail file K\n"
    "              (the columns may then name fields of that file)\n"
    "  --trim      values without the blanks that pad them to their width\n"
    "\n"
    "Format 8 writes a lookup table: the first column is its key, the others (at\n"
    "most five) its value columns.\n"
    "\n"
    "  vkotool link demo/CUSTOMER CUSTCSV --format 1 --trim CUSTNO NAME CITY BALANCE\n"
    "\n"
    "Exit status: 0 written, 1 refused or failed, 2 usage.\n",
    kLinkOptions,
    RunLink,
};

namespace {

// Guards the std::stoi calls below, which would throw on text without a number. A sign, a blank or
// empty text gives false, so "-5" is refused here. The length is not limited: callers must also
// test the size before converting, or a long run of digits would throw std::out_of_range.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The column `arg` stands for; false with `error` set when none.
bool ParseColumn(const std::string& arg, const DatabaseDefinition& def,
                 exporting::LinkColumn& column, std::string& error) {
  const std::string upper = Upper(arg);
  // The keywords are tried before the field names, so a field called TODAY can be reached only by
  // its number.
  if (upper == "TODAY") {
    column.code = exporting::kDateColumn;
    column.caption = "Today";
    return true;
  }
  if (upper.starts_with("BLANK:")) {
    const std::string n = arg.substr(6);
    // The order matters: digits, then length, then the conversions, so that std::stoi sees at most
    // three digits. "blank:007" passes as 7; "blank:0", "blank:256" and "blank:" are refused.
    if (!AllDigits(n) || n.size() > 3 || std::stoi(n) < 1 || std::stoi(n) > 255) {
      error = "blank:N takes a number of blanks from 1 to 255, not \"" + n + "\"";
      return false;
    }
    // The width is folded into a negative code, away from the positive field numbers: blank:1
    // gives -2 and blank:255 gives -256. This branch never gives -1. The caption keeps its
    // default.
    column.code = -std::stoi(n) - 1;
    return true;
  }
  if (upper.starts_with("LOOKUP:")) {
    column.code = exporting::kLookupColumn;
    // Cut from arg and not from upper, so the expression keeps the case it was typed in. Its
    // syntax is not looked at here; RunLink finds mistakes when it reads the finished text back.
    column.expression = "L:" + arg.substr(7);
    column.caption = arg.substr(7);
    return true;
  }
  int field = 0;
  if (AllDigits(arg)) {
    // More than two digits become 0, which the range test below refuses, so std::stoi cannot
    // overflow. "05" is field 5, but "005" is refused. A field whose name is all digits can
    // likewise be chosen only by number.
    field = arg.size() <= 2 ? std::stoi(arg) : 0;
    if (field < 1 || field > def.fieldCount) {
      error =
          "the database has no field " + arg + " (it has " + std::to_string(def.fieldCount) + ")";
      return false;
    }
  } else {
    // Fields count from 1, which leaves 0 free to mean "not found". The loop ends at the first
    // match, so of two fields with the same name the lower number wins.
    for (int f = 1; f <= def.fieldCount && field == 0; ++f) {
      std::string name = def.fields[static_cast<size_t>(f)].name;
      while (!name.empty() && name.back() == '.') name.pop_back();
      // The dots that end a stored name are dropped before comparing, but not those of the
      // argument: a stored "CITY...." is matched by "city" and not by "city.".
      if (Upper(name) == upper) field = f;
    }
    if (field == 0) {
      error = "the database has no field named \"" + arg + "\"";
      return false;
    }
  }
  column.code = field;
  column.caption = def.fields[static_cast<size_t>(field)].name;
  while (!column.caption.empty() && column.caption.back() == '.') column.caption.pop_back();
  return true;
}

// Works from cheap checks to costly ones: options and operands first, with usage errors, then the
// database and its fields. The output file is opened last, so no refusal on the way leaves a
// partly written link file.
int RunLink(const CommandLine& line, std::ostream& out, std::ostream& err) {
  const std::vector<std::string>& words = line.operands();
  exporting::LinkSpec spec;
  // --format and --detail: numbers in their ranges.
  const struct {
    std::string_view name;
    int lo, hi;
    // A reference into spec, so the loop below stores a checked number straight into its member.
    int& into;
  } numbers[] = {{"format", 1, 11, spec.format}, {"detail", 0, kMaxDetailFiles, spec.detailFile}};
  for (const auto& n : numbers) {
    const std::optional<std::string> v = line.Value(n.name);
    // An option not given leaves the default in spec. For the format that is not enough, so its
    // presence is tested separately below.
    if (!v) continue;
    // The size test comes before std::stoi for the same reason as in ParseColumn. "--format 12"
    // fails on the upper limit and "--format 100" on its length.
    if (!AllDigits(*v) || v->size() > 2 || std::stoi(*v) < n.lo || std::stoi(*v) > n.hi) {
      return UsageError(kLinkCommand,
                        "--" + std::string(n.name) + " takes " + std::to_string(n.lo) + " to " +
                            std::to_string(n.hi) + ", not " + *v,
                        err);
    }
    n.into = std::stoi(*v);
  }
  spec.trim = line.Has("trim");
  if (words.size() < 2) return UsageError(kLinkCommand, "name the database and the link", err);
  if (!line.Has("format")) return UsageError(kLinkCommand, "give the format with --format N", err);
  if (words.size() < 3) return UsageError(kLinkCommand, "give at least one column", err);
  Result<DatabaseArg> parsed = ParseDatabaseArg(words[0]);
  if (!parsed) return UsageError(kLinkCommand, parsed.problem(), err);
  DatabaseArg arg = std::move(parsed).value();
  std::string error;
  const std::string linkName = Upper(words[1]);
  if (!IsDosBaseName(linkName)) {
    return UsageError(kLinkCommand, "the link's name is 1 to 8 letters or digits, not " + words[1],
                      err);
  }
  std::unique_ptr<Dos> dos = OpenDirectory(arg.directory, false);
  const std::string base = std::string(kToolDrive) + arg.base;
  // Tested before LoadDefinition, so that a mistyped name gets a plain message.
  if (!dos->Exists(base + ".DEF")) {
    err << "vkotool link: " << words[0] << ": there is no such database\n";
    return kExitFailure;
  }
  const DatabaseDefinition def = LoadDefinition(*dos, base + ".DEF");
  spec.databaseName = arg.base;
  for (size_t w = 2; w < words.size(); ++w) {
    // A new object for each operand, so that no caption or expression carries over from the column
    // before.
    exporting::LinkColumn column;
    if (!ParseColumn(words[w], def, column, error)) {
      err << "vkotool link: " << error << "\n";
      return kExitFailure;
    }
    spec.columns.push_back(column);
  }
  const std::string file = std::string(kToolDrive) + linkName + ".LNK";
  const std::string text = exporting::LinkSpecText(spec);
  // The file is read back as the export reads it, so that every check of
  // the reader holds before it is written.
  const Result<exporting::LinkSpec> checked =
      exporting::ParseLinkSpecText(text, linkName + ".LNK", def);
  if (!checked) {
    err << "vkotool link: " << checked.problem() << "\n";
    return kExitFailure;
  }
  const std::string shown = arg.directory + "/" + linkName + ".LNK";
  // Asked only after the specification has passed the reader, and before OpenOutput, which would
  // otherwise replace an existing file without --replace having been given.
  if (!MayWrite(kLinkCommand, line, dos->Exists(file), shown, err)) return kExitFailure;
  // A missing table is only a note and the exit status stays 0, so a link may be written before
  // the lookup table it uses.
  for (const std::string& table : exporting::LookupTableFiles(checked.value(), kToolDrive)) {
    if (!dos->Exists(table)) {
      err << "vkotool link: note: the lookup table " << table.substr(kToolDrive.size())
          << " does not exist yet; an export needs it\n";
    }
  }
  std::unique_ptr<TextWriter> writer = dos->OpenOutput(file, false);
  writer->Write(text);
  writer->Close();
  line.Summary(out) << "wrote " << shown << ": format " << spec.format << ", "
                    << spec.columns.size() << (spec.columns.size() == 1 ? " column" : " columns")
                    << "\n";
  return kExitOk;
}

}  // namespace
}  // namespace vko
