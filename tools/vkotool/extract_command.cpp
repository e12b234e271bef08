// vkotool extract: selects and sorts entries of a database into an extract
// (NAME.EXT with its browse index NAME.BRW) for the link and browse modules.
#include <cctype>
#include <optional>

#include "engine/browse_index.h"
#include "engine/create_database.h"
#include "engine/definition.h"
#include "engine/extract.h"
#include "engine/extract_builder.h"
#include "engine/extract_selection.h"
#include "platform/config.h"
#include "platform/local_date.h"
#include "platform/pc_charset.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/database_name.h"
#include "values/dates.h"

namespace vko {
namespace {

// Entries with a word such as FIELD take a value, and leaving the value out is a usage error; the
// bare ones are flags that the code asks for with Has. The true after COND goes with
// Values("where") in RunExtract: the option may be given several times, and its values are parsed
// one after another.
constexpr OptionSpec kExtractCommandOptions[] = {
    {"sort", 0, "FIELD"},       {"descending"}, {"fold-accents"},
    {"where", 0, "COND", true}, {"again"},      kReplaceOption,
};

// Declared ahead because the two need each other: the table below points to RunExtract, while
// RunExtract and its helpers hand the table to UsageError. The unnamed namespace opened again
// further down is the same one, so the definition there matches this declaration.
int RunExtract(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace

// A const object at namespace scope has internal linkage unless it is declared extern first;
// without this line another source file could not link to the command.
extern const Command kExtractCommand;
const Command kExtractCommand = {
    "extract",
    "select and sort entries of a database into an extract",
    "Usage: vkotool extract DATABASE NAME --sort FIELD [--descending]\n"
    "                       [--fold-accents] [--where \"FIELD OP VALUE\"]... [--replace]\n"
    "       vkotool extract DATABASE NAME --again\n"
    "\n"
    "Writes the extract NAME.EXT and its browse index NAME.BRW beside DATABASE\n"
    "(for example demo/CUSTOMER). The link module exports in its order and the\n"
    "browse module moves through it. An extract of that name is refused, and\n"
    "replaced only with --replace. The selection is kept beside them in NAME.SEL,\n"
    "and --again makes the extract again from it (in place of the one there),\n"
    "once records have been deleted, added or changed.\n"
    "\n"
    "  --sort FIELD     the field the entries are sorted on. A master field gives\n"
    "                   one entry per master record; a field of a detail file one\n"
    "                   entry per record of that file, with its master record.\n"
    "  --descending     sort from the highest value down\n"
    "  --fold-accents   texts sort with accented letters as their base letter;\n"
    "                   by default national letters sort after Z\n"
    "  --where COND     only entries for which COND holds; give it once per\n"
    "                   condition, all of which must hold\n"
    "\n"
    "A FIELD is named by its number or its name. A condition is FIELD OP VALUE with\n"
    "OP one of = <> < <= > >= or starts (texts only). Texts compare without regard\n"
    "to case or trailing blanks, numbers as numbers, dates as dates written in the\n"
    "configured date format (date_format, default DD-MM-YYYY; * is today, an empty\n"
    "VALUE the empty date, which comes before every other). Conditions may name\n"
    "master fields and fields of the sort field's detail file. In an extract on a\n"
    "detail file, a master record without records in that file appears once when\n"
    "master conditions alone are given and hold. Equal values keep the order of the\n"
    "master file and of the chains.\n"
    "\n"
    "Example:\n"
    "  vkotool extract demo/CUSTOMER BYCITY --sort CITY --where \"BALANCE > 1000\"\n"
    "\n"
    "Exit status: 0 written, 1 the database cannot be used or the selection is too\n"
    "large, 2 a bad argument.\n",
    kExtractCommandOptions,
    RunExtract,
};

namespace {

// How dates in conditions are written: the configured format, with today
// for "*".
Result<DateStyle> ConfiguredDateStyle() {
  // A configuration with an error ends the command rather than leaving it to the defaults, under
  // which a date such as 03-04-2024 could be read with day and month exchanged.
  const DriveConfig config = LoadConfig();
  if (!config.error.empty()) return Problem{config.error};
  DateStyle style;
  // 5 is the default format DD-MM-YYYY, taken when the settings name none.
  style.format = config.dateFormat.value_or(5);
  style.monthNames = MonthNamesFromText(kDefaultMonthNames);
  // Read once for the run, so * means the same day in all its conditions.
  style.today = TodayStoredDate();
  return style;
}

// What was written, in one line.
void ReportMade(std::ostream& out, const std::string& directory, const std::string& name,
                const ExtractMade& m, const DatabaseDefinition& def,
                const ExtractRequest& request) {
  // The field number serves as the index as it stands, without subtracting one, so it has to
  // belong to this same definition. RunExtract gets it from FindField, RunAgain from the kept
  // selection.
  const FieldDef& sorted = def.fields[static_cast<size_t>(request.sortField)];
  const std::string sortName = BareFieldName(sorted);
  out << "wrote " << directory << "/" << name << ".EXT and " << name << ".BRW: " << m.entries
      << (m.entries == 1 ? " entry, " : " entries, ")
      << (m.detailExtract ? "detail file " + std::to_string(sorted.fileNumber) + " records"
                          : std::string("master records"))
      << ", sorted on " << PcToUtf8(sortName) << (request.descending ? ", descending\n" : "\n");
}

// vkotool extract DATABASE NAME --again: the extract made again from the
// selection kept beside it.
// What both ways of making an extract begin with: the database and the
// extract's name from the command line, the date style of the settings and
// the database's definition, read while no other program has it open.
struct ExtractTarget {
  // Holds what the rest of a run refers to: RunExtract and RunAgain take references to these
  // members and a plain pointer out of `dos`, so the target must stay alive until they return.
  DatabaseArg dbArg;
  std::string name;
  DateStyle style;
  std::unique_ptr<Dos> dos;
  DatabaseValues db;
};

// The target of the command line's two operands; nothing, with the exit
// status in `status`, when the command ends here.
std::optional<ExtractTarget> OpenTarget(const std::vector<std::string>& positional,
                                        std::ostream& err, int& status) {
  // What is wrong with the command line itself gets the status of UsageError; what is wrong with
  // the settings or the database, further down, gets kExitFailure.
  Result<DatabaseArg> parsed = ParseDatabaseArg(positional[0]);
  if (!parsed) {
    status = UsageError(kExtractCommand, parsed.problem(), err);
    return std::nullopt;
  }
  ExtractTarget t;
  t.dbArg = std::move(parsed).value();
  t.name = positional[1];
  // toupper is undefined for negative values other than EOF, hence the step through unsigned char
  // for letters above 127. The name is raised before it is checked, so bycity passes and becomes
  // BYCITY, while the message quotes it as typed.
  for (char& c : t.name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!IsDosBaseName(t.name)) {
    status =
        UsageError(kExtractCommand,
                   "\"" + positional[1] + "\" is no extract name: 1 to 8 letters or digits", err);
    return std::nullopt;
  }
  // Set once for the returns of nothing that follow. It keeps this value on success too, so a
  // caller may look at `status` only when no target came back.
  status = kExitFailure;
  const Result<DateStyle> style = ConfiguredDateStyle();
  if (!style) {
    err << "vkotool extract: " << style.problem() << "\n";
    return std::nullopt;
  }
  t.style = style.value();
  t.dos = OpenDirectory(t.dbArg.directory, false);
  t.db = ToolDatabase(t.dbArg);
  const std::string& shown = positional[0];
  // Comes before ReadDefinition, whose statuses below have no case for a missing file. `err` is
  // handed along for the message.
  if (!HasDefinitionFile(*t.dos, t.dbArg, "extract", shown, err)) return std::nullopt;
  // Both refusals leave before a target exists, so no extract is made from a database that another
  // program holds or that was not closed. The second one names the command that repairs it.
  switch (ReadDefinition(*t.dos, t.db)) {
    case DefinitionStatus::Ok: break;
    case DefinitionStatus::InUse:
      err << "vkotool extract: " << shown << " is in use by another program\n";
      return std::nullopt;
    case DefinitionStatus::Modified:
      err << "vkotool extract: " << shown << " is marked in use (changed and not closed); run\n"
          << "  vkotool recover " << shown << "\n";
      return std::nullopt;
  }
  // The unique_ptr makes the target movable but not copyable; returning the local moves it into
  // the optional.
  return t;
}

// Makes an extract from its kept selection. There is no MayWrite check here, because replacing the
// files that are there is the purpose of --again, and --replace is not needed.
int RunAgain(const CommandLine& line, std::ostream& out, std::ostream& err) {
  // The selection comes whole from the kept file, so an option that would alter it is refused
  // instead of being ignored. With several given, the first in this list is the one named.
  for (const std::string_view option : {"sort", "where", "descending", "fold-accents"}) {
    if (line.Has(option)) {
      return UsageError(kExtractCommand, "--" + std::string(option) + " does not go with --again",
                        err);
    }
  }
  const std::vector<std::string>& positional = line.operands();
  if (positional.size() != 2) {
    return UsageError(kExtractCommand, "give a database and the name of the extract", err);
  }
  int status = kExitOk;
  std::optional<ExtractTarget> target = OpenTarget(positional, err, status);
  if (!target) return status;
  const DatabaseArg& dbArg = target->dbArg;
  const std::string& name = target->name;
  const DateStyle& style = target->style;
  Dos* dos = target->dos.get();
  DatabaseValues& db = target->db;
  const std::string& shown = positional[0];
  const DatabaseRef ref(db);
  // Asked separately from reading, so that a selection that was never kept gets advice on how to
  // make the extract, and one that cannot be read gets its own problem reported below.
  if (!HasSelection(*dos, ref, name)) {
    err << "vkotool extract: " << name << " has no kept selection (" << name << "."
        << kSelectionExtension << " beside the database); make it with\n"
        << "  vkotool extract " << shown << " " << name
        << " --sort FIELD [--where \"FIELD OP VALUE\"]...\n";
    return kExitFailure;
  }
  const Result<ExtractRequest> kept = ReadSelection(*dos, ref, name, style);
  // Problems from the engine are in the PC character set and are converted for the terminal.
  if (!kept) {
    err << "vkotool extract: " << PcToUtf8(kept.problem()) << "; nothing was written\n";
    return kExitFailure;
  }
  const Result<ExtractMade> made = MakeExtract(*dos, ref, kept.value());
  if (!made) {
    err << "vkotool extract: " << shown << ": " << PcToUtf8(made.problem())
        << "; nothing was written\n";
    return kExitFailure;
  }
  ReportMade(line.Summary(out), dbArg.directory, name, made.value(), db.definition, kept.value());
  return kExitOk;
}

// Makes an extract from the options. Checks run from cheap to costly: the operands, the database,
// the files in the way, then the request, and MakeExtract comes last, so a refusal on the way
// leaves the directory as it was.
int RunExtract(const CommandLine& line, std::ostream& out, std::ostream& err) {
  // Must come before the --sort check, which --again could not pass.
  if (line.Has("again")) return RunAgain(line, out, err);
  const std::vector<std::string>& positional = line.operands();
  const std::string sort = line.Value("sort").value_or("");
  const std::vector<std::string> where = line.Values("where");
  const bool descending = line.Has("descending");
  const bool foldAccents = line.Has("fold-accents");
  if (positional.size() != 2) {
    return UsageError(kExtractCommand, "give a database and the name of the extract", err);
  }
  // A --sort with an empty value is treated like a missing one.
  if (sort.empty())
    return UsageError(kExtractCommand, "give the field to sort on with --sort", err);
  int status = kExitOk;
  std::optional<ExtractTarget> target = OpenTarget(positional, err, status);
  if (!target) return status;
  const DatabaseArg& dbArg = target->dbArg;
  const std::string& name = target->name;
  const DateStyle& style = target->style;
  Dos* dos = target->dos.get();
  DatabaseValues& db = target->db;
  const std::string& shown = positional[0];
  // The three names are checked before anything is made: for BYCITY, a leftover BYCITY.SEL alone
  // is enough to stop the command without --replace. The existence test uses the tool drive's
  // name, the message the directory the user gave.
  for (const std::string_view ext :
       {kExtractExtension, kBrowseIndexExtension, kSelectionExtension}) {
    const std::string file = name + "." + std::string(ext);
    if (!MayWrite(kExtractCommand, line, dos->Exists(std::string(kToolDrive) + file),
                  dbArg.directory + "/" + file, err)) {
      return kExitFailure;
    }
  }

  ExtractRequest request;
  request.name = name;
  request.descending = descending;
  // 2 sorts accented letters as their base letter, 3 puts national letters after Z. The number is
  // kept in the selection, so --again sorts the same way.
  request.compareMode = foldAccents ? 2 : 3;
  request.dateStyle = style;
  const Result<int> field = FindField(db.definition, sort);
  if (!field) return UsageError(kExtractCommand, "--sort: " + field.problem(), err);
  request.sortField = field.value();
  for (const std::string& w : where) {
    // The database holds its texts in the PC character set, so the condition is converted before
    // it is parsed; a value left in UTF-8 would not match an accented name.
    const std::optional<std::string> pc = Utf8ToPc(w);
    if (!pc) {
      return UsageError(kExtractCommand,
                        "\"" + w + "\" holds characters outside the PC character set", err);
    }
    const Result<Condition> c = ParseCondition(db.definition, *pc, request.dateStyle);
    if (!c) return UsageError(kExtractCommand, PcToUtf8(c.problem()), err);
    request.conditions.push_back(c.value());
  }
  // Needs the complete request: ParseCondition knows nothing of the sort field, so a condition on
  // a detail file other than the sort field's can be found only here.
  if (const Status s = CheckExtractRequest(db, request); !s) {
    return UsageError(kExtractCommand, PcToUtf8(s.problem()), err);
  }

  // The arguments are accepted by now, so a failure from here on exits with 1, not 2.
  const Result<ExtractMade> made = MakeExtract(*dos, db, request);
  if (!made) {
    err << "vkotool extract: " << shown << ": " << PcToUtf8(made.problem())
        << "; nothing was written\n";
    return kExitFailure;
  }
  ReportMade(line.Summary(out), dbArg.directory, name, made.value(), db.definition, request);
  return kExitOk;
}

}  // namespace
}  // namespace vko
