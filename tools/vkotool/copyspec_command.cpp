// vkotool copyspec: writes a copy specification (NAME.CPY) beside a database.
#include <cctype>
#include <charconv>
#include <optional>

#include "engine/definition.h"
#include "jobs/import/copy_spec.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/database_name.h"
#include "values/text.h"

namespace vko {
using namespace importing;

namespace {

// The names here are the ones RunCopyspec asks for through line.Value, so a rename has to be made
// in both places.
constexpr OptionSpec kCopyspecOptions[] = {
    {"format", 0, "N"},      {"detail", 0, "K"}, {"actions", 0, "F,N,DF,DN"},
    {"date-format", 0, "D"}, kReplaceOption,
};

// Declared ahead because kCopyspecCommand stores its address, while the body further down needs
// kCopyspecCommand to report usage errors.
int RunCopyspec(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace

// A const at namespace scope has internal linkage unless it is declared extern; this declaration
// lets the command table in commands.cpp link to the definition below.
extern const Command kCopyspecCommand;
const Command kCopyspecCommand = {
    "copyspec",
    "write a copy specification for importing into a database",
    "Usage: vkotool copyspec DATABASE NAME --format N [--detail K]\n"
    "                        [--actions F,N,DF,DN] [--date-format D] [--replace]\n"
    "                        COLUMN...\n"
    "\n"
    "Writes NAME.CPY beside DATABASE (for example demo/CUSTOMER): the description\n"
    "of an import by the copy module (COPY2 in the menu) or by vkotool import.\n"
    "\n"
    "  --format N       the input: 0 fixed-width records, 1 to 3 delimited items\n"
    "                   (comma separated, texts in double quotes), 4 SYLK, 5 DIF\n"
    "  --detail K       each input record also adds or updates one record of\n"
    "                   detail file K (default 0: master records only)\n"
    "  --actions F,N,DF,DN\n"
    "                   what to do with a master found, a master not found, a\n"
    "                   detail found, a detail not found: 1 update, 2 add, 3\n"
    "                   nothing, 4 report only (default 1,2,1,2)\n"
    "  --date-format D  how dates are written in the input, 0 to 5 as the\n"
    "                   system's date formats (default 5, DD-MM-YYYY)\n"
    "\n"
    "Each COLUMN is one column of the input, in order: FIELD[:OP][:WIDTH], FIELD a\n"
    "field of the database by name or number, OP one of\n"
    "  =  set the field (the default)   ?  set it, and tell masters of one key apart\n"
    "  +  add to a number, or append to a text     -  *  /  subtract, multiply, divide\n"
    "and WIDTH the column's width in bytes (format 0 only, where it is needed).\n"
    "\"skip[:WIDTH]\" is a column that is read and ignored. One column must be the\n"
    "key field (field 1). A detail record is found by the first field of its\n"
    "detail file, so include that field to import details.\n"
    "\n"
    "An existing NAME.CPY is refused; --replace writes over it.\n"
    "\n"
    "Exit status: 0 written, 1 the specification does not fit the database,\n"
    "2 a command line that cannot be understood.\n",
    kCopyspecOptions,
    RunCopyspec,
};

namespace {

// Takes the whole text as a decimal int or returns nothing: empty text, trailing characters as in
// "12a", a leading "+" or blank, and a value too large for int are refused. A leading minus is
// accepted, so "-3" gives -3 and a range has to be tested separately.
std::optional<int> Number(std::string_view text) {
  int value = 0;
  if (text.empty()) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A field's name without the padding of the definition.
std::string FieldName(const FieldDef& field) { return Upper(BareFieldName(field)); }

// FIELD[:OP][:WIDTH] or skip[:WIDTH]; false with `error` set when it is none.
bool ParseColumn(const std::string& arg, const DatabaseDefinition& def, int format,
                 CopyColumn& column, std::string& error) {
  // Splits at every colon and keeps empty pieces: "PRICE:+:8" gives "PRICE", "+" and "8". An
  // argument without a colon gives one part, so parts[0] always exists.
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    const size_t colon = arg.find(':', at);
    parts.push_back(arg.substr(at, colon == std::string::npos ? std::string::npos : colon - at));
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  if (parts.size() > 3) {
    error = "column " + arg + ": more than FIELD:OP:WIDTH";
    return false;
  }
  // Tested before numbers and names, so a field that is itself called SKIP can be reached by its
  // number only. Target 0 marks the skipped column.
  const bool skip = Upper(parts[0]) == "SKIP";
  if (skip) {
    column.target = 0;
  } else if (const std::optional<int> n = Number(parts[0])) {
    // Not compared with the field count here; the finished specification still goes through
    // CheckCopySpec before anything is written.
    column.target = *n;
  } else {
    // -1 means not found, because 0 is already the skipped column. Fields count from 1, and the
    // loop runs on after a match, so of two equal names the later would win.
    column.target = -1;
    for (int f = 1; f <= def.fieldCount; ++f) {
      if (FieldName(def.fields[f]) == Upper(parts[0])) column.target = f;
    }
    if (column.target < 0) {
      error = "column " + arg + ": the database has no field " + parts[0];
      return false;
    }
  }
  // Index of the first part not used yet. Operation and width are both optional, so it moves on
  // only when a step below has taken a part.
  size_t next = 1;
  // A one-digit width such as "PRICE:8" is also one character long, but it is not in the operator
  // set and is left for the width step.
  if (next < parts.size() && parts[next].size() == 1 &&
      std::string_view("=?+-*/").find(parts[next][0]) != std::string_view::npos) {
    if (skip) {
      error = "column " + arg + ": a skipped column has no operation";
      return false;
    }
    column.op = parts[next][0];
    ++next;
  }
  if (next < parts.size()) {
    const std::optional<int> width = Number(parts[next]);
    if (!width || *width < 1 || *width > 32767) {
      error = "column " + arg + ": \"" + parts[next] + "\" is neither an operation nor a width";
      return false;
    }
    // Comes after the test of the number itself, so "PRICE:x" gets the same message in every
    // format, and only a valid width is refused for its format.
    if (format != 0) {
      error = "column " + arg + ": a width belongs to format 0 only";
      return false;
    }
    column.width = *width;
    ++next;
  }
  // Reached with three parts of which the second was no operation: "PRICE:8:9" takes 8 as the
  // width and leaves "9" over.
  if (next < parts.size()) {
    error = "column " + arg + ": more than FIELD:OP:WIDTH";
    return false;
  }
  if (format == 0 && column.width == 0) {
    error = "column " + arg + ": format 0 needs the width of every column";
    return false;
  }
  return true;
}

// Checks options first, then operands, then the columns against the loaded definition, and opens
// the output file only when all of that has passed. Mistakes in the options, the operand count or
// the two names return the usage status; a bad column or a specification that does not fit the
// database returns failure.
int RunCopyspec(const CommandLine& line, std::ostream& out, std::ostream& err) {
  const std::vector<std::string>& positional = line.operands();
  // A number option in [lo, hi], or `fallback` when it is not given.
  const auto number = [&](std::string_view name, int lo, int hi,
                          std::optional<int> fallback) -> Result<std::optional<int>> {
    // There are three outcomes: a Problem for a bad value, the number when it is in range, and
    // `fallback` when the option is absent, which may itself be empty.
    const std::optional<std::string> v = line.Value(name);
    if (!v) return fallback;
    const std::optional<int> n = Number(*v);
    if (!n || *n < lo || *n > hi) {
      return Problem{"--" + std::string(name) + " takes " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", not " + *v};
    }
    return n;
  };
  // Has no default, so that a missing --format stays distinct from format 0. The absence is
  // reported further down, after the check for the database and the name.
  const Result<std::optional<int>> format = number("format", 0, 5, std::nullopt);
  if (!format) return UsageError(kCopyspecCommand, format.problem(), err);
  const Result<std::optional<int>> detail = number("detail", 0, kMaxDetailFiles, 0);
  if (!detail) return UsageError(kCopyspecCommand, detail.problem(), err);
  const Result<std::optional<int>> dateFormat = number("date-format", 0, 5, 5);
  if (!dateFormat) return UsageError(kCopyspecCommand, dateFormat.problem(), err);
  // In the order master found, master not found, detail found, detail not found; the indexes 0 to
  // 3 are used that way when the specification is filled in.
  std::vector<int> actions = {1, 2, 1, 2};
  if (const std::optional<std::string> v = line.Value("actions")) {
    actions.clear();
    size_t at = 0;
    for (;;) {
      const size_t comma = v->find(',', at);
      const std::optional<int> n =
          Number(v->substr(at, comma == std::string::npos ? comma : comma - at));
      if (!n || *n < 1 || *n > 4) break;
      actions.push_back(*n);
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    if (actions.size() != 4) {
      return UsageError(kCopyspecCommand, "--actions takes four numbers from 1 to 4, as 1,2,1,2",
                        err);
    }
  }
  if (positional.size() < 2) {
    return UsageError(kCopyspecCommand, "give the database and the name of the specification", err);
  }
  // Tests whether the optional holds a number, not the number itself, so "--format 0" passes.
  if (!format.value())
    return UsageError(kCopyspecCommand, "give the input format with --format", err);
  if (positional.size() < 3)
    return UsageError(kCopyspecCommand, "give the columns of the input", err);
  if (!IsDosBaseName(positional[1])) {
    return UsageError(kCopyspecCommand,
                      "the name " + positional[1] + " is no DOS name of 1 to 8 characters", err);
  }
  Result<DatabaseArg> parsed = ParseDatabaseArg(positional[0]);
  if (!parsed) return UsageError(kCopyspecCommand, parsed.problem(), err);
  DatabaseArg db = std::move(parsed).value();
  std::string error;
  // With false the directory is not made; a missing one raises a run-time error, which RunTool
  // reports as a failure.
  std::unique_ptr<Dos> dos = OpenDirectory(db.directory, false);
  const std::string base = std::string(kToolDrive) + db.base;
  // Asked before loading, so that a mistyped name gets a plain message naming the argument as the
  // user wrote it.
  if (!dos->Exists(DatabaseFile(base, kDefinitionExtension))) {
    err << "vkotool copyspec: " << positional[0] << ": there is no such database\n";
    return kExitFailure;
  }
  const DatabaseDefinition def = LoadDefinition(*dos, DatabaseFile(base, kDefinitionExtension));

  CopySpec spec;
  spec.databaseName = db.base;
  spec.format = *format.value();
  spec.detailFile = *detail.value();
  spec.masterFound = actions[0];
  spec.masterNotFound = actions[1];
  spec.detailFound = actions[2];
  spec.detailNotFound = actions[3];
  spec.dateFormat = *dateFormat.value();
  // Operands 0 and 1 are the database and the specification name; columns start at 2 and keep
  // their order, which is the order of the input. The first bad column ends the command.
  for (size_t i = 2; i < positional.size(); ++i) {
    CopyColumn column;
    if (!ParseColumn(positional[i], def, spec.format, column, error)) {
      err << "vkotool copyspec: " << error << "\n";
      return kExitFailure;
    }
    spec.columns.push_back(column);
  }
  // The check works on a copy, so whatever it may change there, the specification encoded below is
  // the one built from the command line.
  CopySpec checked = spec;
  if (const Status s = CheckCopySpec(checked, def); !s) {
    err << "vkotool copyspec: " << s.problem() << "\n";
    return kExitFailure;
  }
  // The file lies in the database's directory under an upper-case name. For demo/CUSTOMER and the
  // name "orders", `shown` becomes "demo/ORDERS.CPY": the drive prefix is cut off and the
  // directory put in its place.
  const std::string file = std::string(kToolDrive) + Upper(positional[1]) + ".CPY";
  const std::string shown = db.directory + "/" + file.substr(kToolDrive.size());
  if (!MayWrite(kCopyspecCommand, line, dos->Exists(file), shown, err)) return kExitFailure;
  const std::unique_ptr<TextWriter> writer = dos->OpenOutput(file, false);
  writer->Write(EncodeCopySpec(spec));
  writer->Close();
  line.Summary(out) << "wrote " << shown << "\n";
  return kExitOk;
}

}  // namespace
}  // namespace vko
