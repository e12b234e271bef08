// vkotool import: the copy module's import without its dialogue.
#include <cctype>
#include <fstream>
#include <memory>

#include "engine/create_database.h"
#include "engine/definition.h"
#include "jobs/import/copy_job.h"
#include "platform/text_file.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/database_name.h"
#include "values/value_codec.h"

namespace vko {
using namespace importing;

namespace {

int RunImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace

extern const Command kImportCommand;
const Command kImportCommand = {
    "import",
    "import records into a database as a copy specification says",
    "Usage: vkotool import DATABASE COPYSPEC INPUT [--log FILE]\n"
    "\n"
    "Reads INPUT (a file path) as the copy specification COPYSPEC describes and\n"
    "copies its records into DATABASE (for example demo/CUSTOMER), as the copy\n"
    "module does: each input record's master is found by its key (and the\n"
    "identifying column, when there is one), then added, updated, left alone or\n"
    "reported, and so is one detail record under it. COPYSPEC is a path, or the\n"
    "name of a specification beside the database (NEWORDER or NEWORDER.CPY);\n"
    "vkotool copyspec writes one.\n"
    "\n"
    "Every input record gives a line of the log, written to FILE with --log and\n"
    "otherwise to standard output; the counts of records read, added and updated\n"
    "come last. Records that cannot be taken (no key, a date that is no date, a\n"
    "number too large for its field) are logged and the run goes on. For a\n"
    "format-1 input whose first line holds another number of items than the\n"
    "specification's columns, nothing is imported.\n"
    "\n"
    "A database in use by another program, or marked as not closed properly, is\n"
    "refused; so is a specification made for another database.\n"
    "\n"
    "Exit status: 0 the whole input was read, 1 it was not (the database or the\n"
    "specification refused, the disk full), 2 a command line that cannot be\n"
    "understood.\n",
    RunImport,
};

namespace {

constexpr size_t kLargestFixedInput = size_t{256} << 20;

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// An item reader over a host file read as it goes.
std::unique_ptr<TextReader> HostReader(const std::string& path) {
  auto in = std::make_shared<std::ifstream>(path, std::ios::binary);
  if (!*in) return nullptr;
  return MakeItemReader([in](char* buffer, size_t size) {
    in->read(buffer, static_cast<std::streamsize>(size));
    return static_cast<size_t>(in->gcount());
  });
}

class ToolObserver : public CopyObserver {
 public:
  ToolObserver(std::ostream& log, Dos& dos) : log_(log), dos_(dos) {}
  void Log(const CopyLogLine& line) override {
    log_ << RenderLogLine(line, words_, std::string(kToolDrive)) << "\n";
  }
  int FreeSpace() override { return dos_.FreeSpace(kToolDrive); }

 private:
  std::ostream& log_;
  Dos& dos_;
  CopyWords words_;
};

int RunImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> positional;
  std::string logPath;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--log") {
      if (i + 1 >= args.size()) return UsageError(kImportCommand, "--log needs a file", err);
      logPath = args[++i];
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return UsageError(kImportCommand, "unknown option " + args[i], err);
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 3) {
    return UsageError(kImportCommand, "give the database, the copy specification and the input", err);
  }
  DatabaseArg db;
  std::string error;
  if (!ParseDatabaseArg(positional[0], db, error)) return UsageError(kImportCommand, error, err);
  std::unique_ptr<Dos> dos = OpenDirectory(db.directory, false);
  const std::string base = std::string(kToolDrive) + db.base;
  const std::string& name = positional[0];
  if (!dos->Exists(DatabaseFile(base, kDefinitionExtension))) {
    err << "vkotool import: " << name << ": there is no such database\n";
    return kExitFailure;
  }

  // The specification: a host file, else a name beside the database.
  const std::string& specArg = positional[1];
  std::unique_ptr<TextReader> specReader = HostReader(specArg);
  if (!specReader) {
    std::string specName = Upper(specArg);
    if (specName.size() > 4 && specName.substr(specName.size() - 4) == ".CPY") {
      specName.resize(specName.size() - 4);
    }
    if (!IsDosBaseName(specName) || !dos->Exists(std::string(kToolDrive) + specName + ".CPY")) {
      err << "vkotool import: there is no copy specification " << specArg << "\n";
      return kExitFailure;
    }
    specReader = dos->OpenInput(std::string(kToolDrive) + specName + ".CPY");
  }
  Result<CopySpec> spec = DecodeCopySpec(*specReader);
  if (!spec) {
    err << "vkotool import: " << specArg << ": " << spec.problem() << "\n";
    return kExitFailure;
  }
  if (Upper(TrimRight(spec.value().databaseName)) != db.base) {
    err << "vkotool import: " << specArg << " belongs to the database "
        << spec.value().databaseName << ", not to " << db.base << "\n";
    return kExitFailure;
  }

  DatabaseValues values;
  values.dataDrive = std::string(kToolDrive);
  values.databaseName = db.base;
  values.todayDate = TodayStoredDate();
  switch (ReadDefinition(*dos, values)) {
    case DefinitionStatus::InUse:
      err << "vkotool import: " << name << " is in use by another program\n";
      return kExitFailure;
    case DefinitionStatus::Modified:
      err << "vkotool import: " << name << " is marked as not closed properly; run\n"
          << "  vkotool recover " << name << "\nfirst\n";
      return kExitFailure;
    case DefinitionStatus::Ok: break;
  }
  CopySpec checked = spec.value();
  if (const Status s = CheckCopySpec(checked, values.definition); !s) {
    err << "vkotool import: " << specArg << ": " << s.problem() << "\n";
    return kExitFailure;
  }

  const std::string& inputPath = positional[2];
  std::unique_ptr<CopyInput> input;
  if (checked.format == 0) {
    std::ifstream in(inputPath, std::ios::binary);
    if (!in) {
      err << "vkotool import: cannot read the input " << inputPath << "\n";
      return kExitFailure;
    }
    std::string bytes(kLargestFixedInput + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (bytes.size() > kLargestFixedInput) {
      err << "vkotool import: " << inputPath << " is larger than 256 MB\n";
      return kExitFailure;
    }
    input = MakeFixedInput(std::move(bytes), checked);
  } else {
    std::unique_ptr<TextReader> reader = HostReader(inputPath);
    if (!reader) {
      err << "vkotool import: cannot read the input " << inputPath << "\n";
      return kExitFailure;
    }
    if (checked.format == 1) {
      const int expected = static_cast<int>(checked.columns.size());
      const int found = CountFirstLineItems(*HostReader(inputPath), expected);
      if (found != expected) {
        err << "vkotool import: the first line of " << inputPath << " holds " << found
            << (found == 1 ? " item" : " items") << ", the specification " << expected
            << " columns; nothing was imported\n";
        return kExitFailure;
      }
    }
    input = MakeTextInput(std::move(reader), checked);
  }

  std::ofstream logFile;
  if (!logPath.empty()) {
    logFile.open(logPath, std::ios::binary | std::ios::trunc);
    if (!logFile) {
      err << "vkotool import: cannot write the log " << logPath << "\n";
      return kExitFailure;
    }
  }
  std::ostream& log = logPath.empty() ? out : logFile;
  ToolObserver observer(log, *dos);
  DateStyle style;
  style.monthNames = MonthNamesFromText("JanFebMarAprMayJunJulAugSepOctNovDec");
  style.today = values.todayDate;
  const Result<CopyOutcome> outcome = RunCopy(*dos, values, spec.value(), *input, style, observer);
  if (!outcome) {
    err << "vkotool import: " << name << ": " << outcome.problem() << "\n";
    return kExitFailure;
  }
  for (const std::string& line : RenderCounts(outcome.value().counts, CopyWords{})) {
    log << line << "\n";
  }
  log.flush();
  if (!log) {
    err << "vkotool import: the log could not be written\n";
    return kExitFailure;
  }
  if (outcome.value().end != CopyEnd::AllRead) {
    err << "vkotool import: the disk is full; the run stopped before the end of the input\n";
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace
}  // namespace vko
