// vkotool export: runs a link specification's export without a dialogue,
// for scripts and scheduled runs; the same job as the link module's.
#include <cctype>

#include "engine/definition.h"
#include "engine/extract.h"
#include "engine/extract_currency.h"
#include "engine/extract_selection.h"
#include "jobs/export/export_job.h"
#include "jobs/export/export_plan.h"
#include "jobs/export/export_texts.h"
#include "platform/config.h"
#include "platform/host_path.h"
#include "platform/message_file.h"
#include "platform/output_target.h"
#include "platform/posix_dos.h"
#include "platform/run_time_error.h"
#include "platform/work_file.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/database_name.h"
#include "tools/vkotool/tool_errors.h"
#include "values/dates.h"
#include "values/text.h"

namespace vko {
using namespace exporting;

namespace {

// RunExport asks for the options by these long names, so a rename has to be made in both places.
constexpr OptionSpec kExportOptions[] = {
    {"output", 'o', "FILE"}, {"key-order"}, {"extract", 0, "NAME"}, {"consolidate"},
    {"charset", 0, "NAME"},  {"allow-cut"}, {"allow-replaced"},     kReplaceOption,
};

// Declared ahead because the command table holds this function's address, while the function
// itself needs the table for its usage errors.
int RunExport(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace

// A const at namespace scope is local to its source file by default; this declaration gives the
// command external linkage.
extern const Command kExportCommand;
const Command kExportCommand = {
    "export",
    "export a database through a link specification",
    "Usage: vkotool export DATABASE LINK --output FILE [--key-order | --extract NAME]\n"
    "                      [--consolidate] [--charset NAME] [--allow-cut]\n"
    "                      [--allow-replaced] [--replace]\n"
    "\n"
    "Writes the records of DATABASE to FILE as the link specification LINK says\n"
    "(a path to a .LNK file, or the name of one beside the database), the same\n"
    "bytes as the link module writes for the same choices. Records come in file\n"
    "order, in key order with --key-order, or in the order of the extract NAME\n"
    "(NAME.EXT beside the database, see vkotool extract); a lookup table link\n"
    "keyed on the key field takes key order, one keyed on another field needs an\n"
    "extract sorted on that field.\n"
    "\n"
    "  --consolidate  one row per value of the break field (the key, or the\n"
    "                 extract's sort field), numbers summed over its records, other\n"
    "                 columns from its last record; not in file order\n"
    "  --charset      the character set of the texts in FILE, as iconv names it\n"
    "                 (UTF-8, WINDOWS-1252, ..., PC for the PC character set); by\n"
    "                 default the export_charset setting, else the format's own:\n"
    "                 WINDOWS-1252 for DIF, UTF-8 for every other format\n"
    "  --allow-cut    exit with status 0 when the format's row limit cut FILE short\n"
    "  --allow-replaced  exit with status 0 when characters were written as ?\n"
    "\n"
    "The date format and the export character set are read from the settings as\n"
    "the menu program reads them. A database marked in use or open in another\n"
    "program is refused, and so is a link that does not fit the database. FILE\n"
    "appears only when it is complete: it is written as VKOnnnnn.$$$ beside it and\n"
    "renamed over it, keeping the mode of the file it replaces (a symbolic link is\n"
    "followed to the file it names; a killed run's work file goes at the next run\n"
    "into the same directory). FILE - is standard output; a FIFO or a device is\n"
    "written straight, once the export is complete. A summary line gives the\n"
    "counts (on standard error when FILE is -), and says how many records the\n"
    "format's row limit left out (252 rows for SYLK, 2045 for DIF and the print\n"
    "formats). An existing FILE is refused, and replaced only with --replace.\n"
    "\n"
    "  -o, --output   the file written\n"
    "\n"
    "  vkotool export demo/CUSTOMER CUSTCSV --output customers.csv --key-order\n"
    "\n"
    "Exit status: 0 FILE is complete, 1 refused or failed, 2 usage, 3 FILE holds\n"
    "the rows up to the format's row limit and records were left out (0 with\n"
    "--allow-cut), 4 FILE is complete but characters the character set has no\n"
    "place for were written as ? (0 with --allow-replaced; 3 comes first).\n",
    kExportOptions,
    RunExport,
};

namespace {

// These letters must differ from A and B, which RunExport gives to the database's directory.
constexpr char kOutputDrive = 'C';
constexpr char kLinkDrive = 'D';
// The status of an export the format's row limit cut short, and of one
// with characters written as "?".
constexpr int kExitCut = 3;
constexpr int kExitReplaced = 4;

std::string Absolute(const std::string& dir) { return AbsoluteHostPath(dir); }

// The heading of date and blank columns and the month names, from the
// message file of the program directory as the module fetches them; the
// built-in texts without one.
ExportTexts LoadTexts(const DriveConfig& config) {
  // Starts with the built-in texts, which every early or failed way out returns unchanged.
  ExportTexts texts;
  const std::string dir = config.ProgramDirectory();
  if (dir.empty() || !HostPathExists(JoinHostPath(dir, std::string(kMessageFileName))))
    return texts;
  // A separate set of drives that reaches the program directory only; the drives of the export
  // itself are not touched.
  DriveConfig programs;
  programs.drives['A'] = dir;
  programs.programDrive = 'A';
  programs.dataDrive = 'A';
  programs.printerFile = "/dev/null";
  // The texts are assigned by the last statement, so a message file that fails halfway leaves the
  // built-in ones whole. A run-time error here does not stop the export.
  try {
    std::unique_ptr<Dos> dos = MakePosixDos(programs);
    MessageFile messages;
    messages.Load(*dos, kExportPageBase);
    texts = ExportTextsFrom(messages);
  } catch (const RunTimeError&) {
  }
  return texts;
}

// Goes from cheap checks to costly ones: the command line, the settings, the output, then the
// database, link, extract and plan. The work file is made only after all of them, so a refusal on
// the way leaves an existing output file as it was. Usage errors, refusals and completed exports
// return different statuses, which scripts can tell apart.
int RunExport(const CommandLine& line, std::ostream& out, std::ostream& err) {
  const std::vector<std::string>& words = line.operands();
  // A missing option and an empty value both become "", and are refused together below.
  const std::string output = line.Value("output").value_or("");
  // Kept optional, unlike the output name, so that a given --charset always wins over the setting.
  const std::optional<std::string> charsetGiven = line.Value("charset");
  const bool keyOrder = line.Has("key-order");
  const std::string extractName = line.Value("extract").value_or("");
  const bool consolidate = line.Has("consolidate");
  const bool allowCut = line.Has("allow-cut");
  const bool allowReplaced = line.Has("allow-replaced");
  if (words.size() != 2) return UsageError(kExportCommand, "name the database and the link", err);
  if (output.empty()) return UsageError(kExportCommand, "give the output file with --output", err);
  if (keyOrder && !extractName.empty()) {
    return UsageError(kExportCommand, "give --key-order or --extract, not both", err);
  }
  // The name is checked in upper case, as it is used for the file later, so it may be typed in
  // either case.
  if (!extractName.empty() && !IsDosBaseName(Upper(extractName))) {
    return UsageError(kExportCommand, "an extract's name is 1 to 8 letters or digits", err);
  }
  Result<DatabaseArg> parsed = ParseDatabaseArg(words[0]);
  if (!parsed) return UsageError(kExportCommand, parsed.problem(), err);
  DatabaseArg arg = std::move(parsed).value();

  const DriveConfig settings = LoadConfig();
  if (!settings.error.empty()) {
    err << "vkotool export: " << settings.error << "\n";
    return kExitFailure;
  }
  const std::string charset = charsetGiven.value_or(settings.exportCharset);

  // Drive B is the database's directory, C the output file's (for a stream
  // a directory of its own), D the link's.
  const Result<OutputTarget> target = ResolveOutput(output);
  if (!target) {
    err << "vkotool export: " << target.problem() << "\n";
    return kExitFailure;
  }
  // A stream is passed as not existing, so a FIFO or a device does not count as a file to be
  // replaced.
  if (!MayWrite(kExportCommand, line,
                !target.value().stream() && HostPathExists(target.value().path), output, err)) {
    return kExitFailure;
  }
  // Must live to the end of the function: for a stream the finished work file lies in this
  // directory until it has been copied out. It is made for a plain file too, but its path is
  // tested only when it is needed.
  const HostTempDirectory streamWork;
  const bool stream = target.value().stream();
  if (stream && streamWork.path().empty()) {
    err << "vkotool export: no work directory can be made for " << output << "\n";
    return kExitFailure;
  }
  std::string linkPath(words[1]);
  // A slash or the extension makes the word a path. "CUSTCSV" is looked up beside the database,
  // while "custcsv.lnk" is taken from the current directory.
  const bool linkIsPath =
      words[1].find('/') != std::string::npos || Upper(HostExtension(linkPath)) == ".LNK";
  if (!linkIsPath) linkPath = JoinHostPath(arg.directory, Upper(words[1]) + ".LNK");
  // The link is opened by this upper-case base name on its own drive, so its name must be a DOS
  // name whatever its directory is called.
  const std::string linkBase = Upper(HostStem(linkPath));
  if (!IsDosBaseName(linkBase)) {
    return UsageError(kExportCommand, "a link's name is 1 to 8 letters or digits", err);
  }
  if (!IsHostDirectory(arg.directory)) {
    err << "vkotool export: there is no directory " << arg.directory << "\n";
    return kExitFailure;
  }
  DriveConfig drives;
  // A and B are the same directory: the database module's program and data drives both lead to the
  // database.
  drives.drives['A'] = Absolute(arg.directory);
  drives.drives['B'] = drives.drives['A'];
  drives.drives[kOutputDrive] = stream ? streamWork.path() : target.value().directory;
  drives.drives[kLinkDrive] = Absolute(HostParent(linkPath));
  drives.programDrive = 'A';
  drives.dataDrive = 'B';
  drives.printerFile = "/dev/null";
  std::unique_ptr<Dos> dos = MakePosixDos(drives);
  NameToolDrive('A', arg.directory);
  NameToolDrive('B', arg.directory);
  NameToolDrive(kOutputDrive, stream ? streamWork.path() : target.value().directory);
  // A link given as a bare "custcsv.lnk" has no parent, so "." stands for its directory.
  NameToolDrive(kLinkDrive, HostParent(linkPath).empty() ? "." : HostParent(linkPath));

  DatabaseValues db = ToolDatabase(arg);
  const DatabaseRef ref(db);
  // Tested before loading, so that a mistyped name gets a plain message and not a file error.
  if (!dos->Exists(ref.File(kDefinitionExtension))) {
    err << "vkotool export: " << words[0] << ": there is no such database\n";
    return kExitFailure;
  }
  // The link is read and the export planned against this definition, so it has to be loaded before
  // both.
  db.definition = LoadDefinition(*dos, ref.File(kDefinitionExtension));

  const std::string linkFile = std::string(1, kLinkDrive) + ":" + linkBase + ".LNK";
  if (!dos->Exists(linkFile)) {
    err << "vkotool export: there is no link specification " << linkPath << "\n";
    return kExitFailure;
  }
  Result<LinkSpec> spec = ReadLinkSpec(*dos, linkFile, db.definition);
  if (!spec) {
    // Replaces the drive name with the path the user knows. This needs the problem text to begin
    // with linkFile: for "D:CUSTCSV.LNK" the first 13 characters are cut and linkPath is printed
    // in their place.
    err << "vkotool export: " << linkPath << spec.problem().substr(linkFile.size()) << "\n";
    return kExitFailure;
  }
  if (!LinkBelongsTo(spec.value(), db.databaseName)) {
    err << "vkotool export: " << linkPath << " belongs to the database "
        << spec.value().databaseName << ", not to " << db.databaseName << "\n";
    return kExitFailure;
  }

  ExportRequest request;
  request.keyOrder = keyOrder;
  request.consolidate = consolidate;
  std::string extractFile;
  // Holds a placeholder until an extract is read. It is declared out here because the request
  // keeps a pointer to its value, which must stay valid after the block below has ended.
  Result<Extract> extract = Problem{};
  if (!extractName.empty()) {
    extractFile = db.dataDrive + Upper(extractName) + "." + std::string(kExtractExtension);
    if (!dos->Exists(extractFile)) {
      err << "vkotool export: there is no extract " << Upper(extractName) << "."
          << kExtractExtension << " beside the database\n";
      return kExitFailure;
    }
    // The extract is checked with the same date format, month names and current date as the export
    // uses further down.
    DateStyle style;
    style.format = settings.dateFormat.value_or(kDefaultDateFormat);
    style.monthNames = MonthNamesFromText(LoadTexts(settings).monthNames);
    style.today = db.todayDate;
    Result<CheckedExtract> checked = ReadCheckedExtract(*dos, extractFile, ref, style);
    if (!checked) {
      err << "vkotool export: " << checked.problem() << "\n";
      return kExitFailure;
    }
    // An outdated extract is read without a problem, so it needs this test of its own; going on
    // would export rows that no longer match the database.
    if (checked.value().outOfDate) {
      const std::string name = Upper(extractName);
      err << "vkotool export: the extract " << name << " is out of date: records were deleted or "
          << "added since it was made (" << checked.value().why << "); nothing was written. ";
      // With a kept selection, --again is enough. Without one, the full command is rebuilt from
      // the extract's header, so that the user need not remember how it was made.
      if (HasSelection(*dos, ref, name)) {
        err << "Make it again with\n  vkotool extract " << words[0] << " " << name << " --again\n";
      } else {
        err << "It has no kept selection; make it again with\n  "
            << ExtractCommandFor(checked.value().extract.header, db.definition, words[0], name)
            << "\n";
      }
      return kExitFailure;
    }
    extract = std::move(checked).value().extract;
    // Taken only after the move, so that it points into the outer variable and not into the local
    // result.
    request.extract = &extract.value();
  }
  // The link specification is moved into the plan; from here on it is read through
  // plan.choices.link.
  ExportPlan plan = PlanExport(std::move(spec).value(), request, db.definition);
  switch (plan.refusal) {
    case PlanRefusal::kNone: break;
    // The message names extractFile, which is set only when --extract was given, so this refusal
    // presupposes an extract.
    case PlanRefusal::kExtractUnfit:
      err << "vkotool export: " << extractFile.substr(kToolDrive.size())
          << " cannot give the rows of the lookup table: it must be sorted ascending on the "
             "table's key field, its texts folded (vkotool extract --fold-accents)\n";
      return kExitFailure;
    case PlanRefusal::kExtractNeeded:
      err << "vkotool export: a lookup table keyed on another field than the key is written "
             "from an extract sorted on that field (--extract NAME)\n";
      return kExitFailure;
    // The only refusal treated as a usage error: the options contradict each other, whereas the
    // two above depend on what the link asks for.
    case PlanRefusal::kNoConsolidation:
      return UsageError(kExportCommand,
                        "--consolidate needs key order or an extract sorted on a master field",
                        err);
  }
  // The plan has settled the link and the order of the records; the character set, dates and
  // heading are added here because they come from the settings and the message file.
  ExportChoices& choices = plan.choices;
  choices.charset = charset;
  choices.dates.format = settings.dateFormat.value_or(kDefaultDateFormat);
  const ExportTexts texts = LoadTexts(settings);
  choices.dates.monthNames = MonthNamesFromText(texts.monthNames);
  choices.dates.today = db.todayDate;
  choices.dateHeading = texts.dateHeading;
  // The export goes to a work file beside FILE that takes FILE's name when
  // it is complete (for a stream: is copied to it).
  const std::string outputDrive = std::string(1, kOutputDrive) + ":";
  choices.workFile = NewWorkFile(*dos, outputDrive);
  // The same file under its host name. With outputDrive "C:", the first two characters of the work
  // file's name are cut and the rest is joined to the directory behind drive C. As this is the
  // directory of the final file, the rename stays within one directory.
  const std::string workPath =
      JoinHostPath(drives.drives[kOutputDrive], choices.workFile.substr(outputDrive.size()));
  const auto discard = [&] { RemoveHostFile(workPath); };
  Result<ExportCounts> counts = Problem{};
  try {
    // The qualifier selects the export job's function, as this command's own has the same name.
    counts = exporting::RunExport(*dos, ref, choices);
    // Done inside the try block, so that the work file is also removed when taking the final name
    // throws. A stream has no name to take over and is served further down.
    if (counts && !stream) PutWorkFileInPlace(workPath, target.value().path);
  } catch (...) {
    discard();
    // Passed on after the cleanup, so the caller still learns of the error.
    throw;
  }
  if (!counts) {
    err << "vkotool export: " << counts.problem() << "\n";
    return kExitFailure;
  }
  // Copied only now, so a reader of the stream gets nothing from an export that failed earlier.
  if (stream && !CopyToOutput(workPath, target.value(), out)) {
    err << "vkotool export: " << output << " could not be written in full\n";
    return kExitFailure;
  }
  const ExportCounts& c = counts.value();
  // Rows left out and characters replaced are said also with --quiet.
  std::ostream& said = target.value().kind == OutputTarget::Kind::kStandardOutput ? err : out;
  // Ordinary summaries go where line.Summary decides; a cut or a replacement bypasses it, because
  // the user has to know that the file differs from the database.
  std::ostream& summary = c.limitReached || c.replaced > 0 ? said : line.Summary(said);
  summary << words[0] << ": " << c.rows << (c.rows == 1 ? " row" : " rows") << " written to "
          << output << " (" << c.masters << " master records";
  if (choices.link.detailFile > 0) summary << ", " << c.details << " detail records";
  summary << ")";
  if (c.limitReached) {
    // When the limit was reached, the rows written are the limit itself, so one count serves for
    // both.
    summary << "; cut short at the format's limit of " << c.rows << " rows: " << c.leftOut
            << (c.leftOut == 1 ? " record" : " records") << " left out";
  }
  summary << "\n";
  if (c.replaced > 0) {
    summary << words[0] << ": " << c.replaced << (c.replaced == 1 ? " character" : " characters")
            << " of the texts " << (c.replaced == 1 ? "has" : "have") << " no place in "
            << c.charset << " and " << (c.replaced == 1 ? "was" : "were") << " written as ?\n";
  }
  // The order matters when a file is both cut and has replaced characters: it gives 3, or 4 once
  // --allow-cut is given, and 0 only with both permissions.
  if (c.limitReached && !allowCut) return kExitCut;
  if (c.replaced > 0 && !allowReplaced) return kExitReplaced;
  return kExitOk;
}

}  // namespace
}  // namespace vko
