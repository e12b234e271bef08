// vkotool export: runs a link specification's export without a dialogue,
// for scripts and scheduled runs; the same job as the link module's.
#include <cctype>
#include <filesystem>
#include <random>

#include "engine/definition.h"
#include "engine/extract.h"
#include "jobs/export/export_job.h"
#include "jobs/export/export_plan.h"
#include "jobs/export/export_texts.h"
#include "platform/config.h"
#include "platform/message_file.h"
#include "platform/posix_dos.h"
#include "platform/run_time_error.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/database_name.h"

namespace vko {
using namespace exporting;

namespace {

int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace

extern const Command kExportCommand;
const Command kExportCommand = {
    "export",
    "export a database through a link specification",
    "Usage: vkotool export DATABASE LINK --output FILE [--key-order | --extract NAME]\n"
    "                      [--consolidate] [--charset NAME]\n"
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
    "                 (UTF-8, WINDOWS-1252, ...); by default the export_charset\n"
    "                 setting, else the PC character set\n"
    "\n"
    "The date format and the export character set are read from the settings as\n"
    "the menu program reads them. A database marked in use or open in another\n"
    "program is refused, and so is a link that does not fit the database. FILE\n"
    "appears only when it is complete. A summary line gives the counts.\n"
    "\n"
    "  vkotool export demo/CUSTOMER CUSTCSV --output customers.csv --key-order\n"
    "\n"
    "Exit status: 0 FILE is complete, 1 refused or failed, 2 usage.\n",
    RunExport,
};

namespace {

namespace fs = std::filesystem;

constexpr char kOutputDrive = 'C';
constexpr char kLinkDrive = 'D';

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string Absolute(const fs::path& dir) {
  std::error_code ec;
  const fs::path p = fs::absolute(dir.empty() ? fs::path(".") : dir, ec);
  return p.lexically_normal().string();
}

// The heading of date and blank columns and the month names, from the
// message file of the program directory as the module fetches them; the
// built-in texts without one.
ExportTexts LoadTexts(const DriveConfig& config) {
  ExportTexts texts;
  const std::string dir = config.ProgramDirectory();
  std::error_code ec;
  if (dir.empty() || !fs::exists(fs::path(dir) / kMessageFileName, ec)) return texts;
  DriveConfig programs;
  programs.drives['A'] = dir;
  programs.programDrive = 'A';
  programs.dataDrive = 'A';
  programs.printerFile = "/dev/null";
  try {
    std::unique_ptr<Dos> dos = MakePosixDos(programs);
    MessageFile messages;
    messages.Load(*dos, kExportPageBase);
    texts = ExportTextsFrom(messages);
  } catch (const RunTimeError&) {
  }
  return texts;
}

int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> words;
  std::string output;
  std::string charset;
  bool charsetGiven = false;
  bool keyOrder = false;
  std::string extractName;
  bool consolidate = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--output" || a == "--charset" || a == "--extract") {
      if (i + 1 >= args.size()) return UsageError(kExportCommand, a + " needs a value", err);
      (a == "--output" ? output : (a == "--charset" ? charset : extractName)) = args[++i];
      charsetGiven = charsetGiven || a == "--charset";
    } else if (a == "--key-order") {
      keyOrder = true;
    } else if (a == "--consolidate") {
      consolidate = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return UsageError(kExportCommand, "unknown option " + a, err);
    } else {
      words.push_back(a);
    }
  }
  if (words.size() != 2) return UsageError(kExportCommand, "name the database and the link", err);
  if (output.empty()) return UsageError(kExportCommand, "give the output file with --output", err);
  if (keyOrder && !extractName.empty()) {
    return UsageError(kExportCommand, "give --key-order or --extract, not both", err);
  }
  if (!extractName.empty() && !IsDosBaseName(Upper(extractName))) {
    return UsageError(kExportCommand, "an extract's name is 1 to 8 letters or digits", err);
  }
  DatabaseArg arg;
  std::string error;
  if (!ParseDatabaseArg(words[0], arg, error)) return UsageError(kExportCommand, error, err);

  const DriveConfig settings = LoadConfig();
  if (!settings.error.empty()) {
    err << "vkotool export: " << settings.error << "\n";
    return kExitFailure;
  }
  if (!charsetGiven) charset = settings.exportCharset;

  // Drive B is the database's directory, C the output file's, D the link's.
  const fs::path outputPath(output);
  fs::path linkPath(words[1]);
  const bool linkIsPath = words[1].find('/') != std::string::npos ||
                          Upper(linkPath.extension().string()) == ".LNK";
  if (!linkIsPath) linkPath = fs::path(arg.directory) / (Upper(words[1]) + ".LNK");
  const std::string linkBase = Upper(linkPath.stem().string());
  if (!IsDosBaseName(linkBase)) {
    return UsageError(kExportCommand, "a link's name is 1 to 8 letters or digits", err);
  }
  std::error_code ec;
  if (!fs::is_directory(arg.directory, ec)) {
    err << "vkotool export: there is no directory " << arg.directory << "\n";
    return kExitFailure;
  }
  if (!fs::is_directory(outputPath.parent_path().empty() ? "." : outputPath.parent_path(), ec)) {
    err << "vkotool export: there is no directory for " << output << "\n";
    return kExitFailure;
  }
  DriveConfig drives;
  drives.drives['A'] = Absolute(arg.directory);
  drives.drives['B'] = drives.drives['A'];
  drives.drives[kOutputDrive] = Absolute(outputPath.parent_path());
  drives.drives[kLinkDrive] = Absolute(linkPath.parent_path());
  drives.programDrive = 'A';
  drives.dataDrive = 'B';
  drives.printerFile = "/dev/null";
  std::unique_ptr<Dos> dos = MakePosixDos(drives);

  DatabaseValues db = ToolDatabase(arg);
  const DatabaseRef ref(db);
  if (!dos->Exists(ref.File(kDefinitionExtension))) {
    err << "vkotool export: " << words[0] << ": there is no such database\n";
    return kExitFailure;
  }
  db.definition = LoadDefinition(*dos, ref.File(kDefinitionExtension));

  const std::string linkFile = std::string(1, kLinkDrive) + ":" + linkBase + ".LNK";
  if (!dos->Exists(linkFile)) {
    err << "vkotool export: there is no link specification " << linkPath.string() << "\n";
    return kExitFailure;
  }
  Result<LinkSpec> spec = ReadLinkSpec(*dos, linkFile, db.definition);
  if (!spec) {
    err << "vkotool export: " << linkPath.string() << spec.problem().substr(linkFile.size())
        << "\n";
    return kExitFailure;
  }
  if (!LinkBelongsTo(spec.value(), db.databaseName)) {
    err << "vkotool export: " << linkPath.string() << " belongs to the database "
        << spec.value().databaseName << ", not to " << db.databaseName << "\n";
    return kExitFailure;
  }

  ExportRequest request;
  request.keyOrder = keyOrder;
  request.consolidate = consolidate;
  std::string extractFile;
  Result<Extract> extract = Problem{};
  if (!extractName.empty()) {
    extractFile = db.dataDrive + Upper(extractName) + "." + std::string(kExtractExtension);
    if (!dos->Exists(extractFile)) {
      err << "vkotool export: there is no extract " << Upper(extractName) << "."
          << kExtractExtension << " beside the database\n";
      return kExitFailure;
    }
    extract = ReadExtract(*dos, extractFile, ref);
    if (!extract) {
      err << "vkotool export: " << extract.problem() << "\n";
      return kExitFailure;
    }
    request.extract = &extract.value();
  }
  ExportPlan plan = PlanExport(std::move(spec).value(), request, db.definition);
  switch (plan.refusal) {
    case PlanRefusal::kNone:
      break;
    case PlanRefusal::kExtractUnfit:
      err << "vkotool export: " << extractFile.substr(kToolDrive.size())
          << " cannot give the rows of the lookup table: it must be sorted ascending on the "
             "table's key field, its texts folded (vkotool extract --fold-accents)\n";
      return kExitFailure;
    case PlanRefusal::kExtractNeeded:
      err << "vkotool export: a lookup table keyed on another field than the key is written "
             "from an extract sorted on that field (--extract NAME)\n";
      return kExitFailure;
    case PlanRefusal::kNoConsolidation:
      return UsageError(kExportCommand,
                        "--consolidate needs key order or an extract sorted on a master field", err);
  }
  ExportChoices& choices = plan.choices;
  choices.charset = charset;
  choices.dates.format = settings.dateFormat.value_or(kDefaultDateFormat);
  const ExportTexts texts = LoadTexts(settings);
  choices.dates.monthNames = MonthNamesFromText(texts.monthNames);
  choices.dates.today = db.todayDate;
  choices.dateHeading = texts.dateHeading;
  // The export goes to a work file beside FILE that takes FILE's name when
  // it is complete.
  const std::string work = "VKO" + std::to_string(std::random_device()() % 100000);
  choices.output = std::string(1, kOutputDrive) + ":" + work + ".$$$";
  const fs::path workPath = fs::path(drives.drives[kOutputDrive]) / (work + ".$$$");
  const auto discard = [&] { fs::remove(workPath, ec); };
  Result<ExportCounts> counts = Problem{};
  try {
    counts = exporting::RunExport(*dos, ref, choices);
  } catch (...) {
    discard();
    throw;
  }
  if (!counts) {
    err << "vkotool export: " << counts.problem() << "\n";
    return kExitFailure;
  }
  fs::rename(workPath, outputPath, ec);
  if (ec) {
    discard();
    err << "vkotool export: " << output << " could not be written: " << ec.message() << "\n";
    return kExitFailure;
  }
  const ExportCounts& c = counts.value();
  out << words[0] << ": " << c.rows << (c.rows == 1 ? " row" : " rows") << " written to "
      << output << " (" << c.masters << " master records";
  if (choices.link.detailFile > 0) out << ", " << c.details << " detail records";
  out << ")";
  if (c.limitReached) out << "; the format's limit of " << c.rows << " rows was reached";
  out << "\n";
  return kExitOk;
}

}  // namespace
}  // namespace vko
