// vkotool import: the copy module's import without its dialogue.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <istream>
#include <memory>

#include "engine/create_database.h"
#include "engine/definition.h"
#include "jobs/import/copy_job.h"
#include "jobs/import/fixed_stream_input.h"
#include "platform/host_path.h"
#include "platform/input_charset.h"
#include "platform/text_file.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/database_name.h"
#include "values/text.h"
#include "values/value_codec.h"

namespace vko {
using namespace importing;

namespace {

// --resume and --restart are separate flags, so that RunImport can tell neither from both: both
// together are a usage error, and neither is refused only when a stopped import of the same input
// is found.
constexpr OptionSpec kImportOptions[] = {
    {"log", 0, "FILE"}, {"resume"}, {"restart"}, {"charset", 0, "NAME"}, kReplaceOption,
};

// Needed before the table that points to it; the definition comes after the table because it
// passes kImportCommand to UsageError and MayWrite.
int RunImport(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace

// Gives the constant external linkage, which a const at namespace scope does not have by itself.
extern const Command kImportCommand;
const Command kImportCommand = {
    "import",
    "import records into a database as a copy specification says",
    "Usage: vkotool import DATABASE COPYSPEC INPUT [--log FILE] [--resume | --restart]\n"
    "                      [--charset NAME] [--replace]\n"
    "\n"
    "Reads INPUT (a file path, or - for standard input; it is read once, as it\n"
    "comes, so a pipe serves as well) as the copy specification COPYSPEC describes and\n"
    "copies its records into DATABASE (for example demo/CUSTOMER), as the copy\n"
    "module does: each input record's master is found by its key (and the\n"
    "identifying column, when there is one), then added, updated, left alone or\n"
    "reported, and so is one detail record under it. COPYSPEC is a path (\"-\":\n"
    "the standard input, when INPUT is not), or the name of a specification\n"
    "beside the database (NEWORDER or NEWORDER.CPY); vkotool copyspec writes one.\n"
    "\n"
    "Every input record gives a line of the log, written to FILE with --log and\n"
    "otherwise to standard output; the counts of records read, added and updated\n"
    "come last. An existing log FILE is refused, and replaced only with --replace;\n"
    "with --quiet nothing goes to standard output (a log FILE is written in full).\n"
    "What cannot be taken (a record without a key, a number text\n"
    "that is not one number, a date that is no date, a number too large for its\n"
    "field) is logged, naming the input record and the column, and the run goes\n"
    "on; the last count says how many values were not taken. For a\n"
    "format-1 input whose first line holds another number of items than the\n"
    "specification's columns, nothing is imported.\n"
    "\n"
    "INPUT is read in the PC character set the database keeps; --charset NAME\n"
    "reads it in the set NAME (as iconv names it: UTF-8, WINDOWS-1252, ...), the\n"
    "one an export wrote it in. A character the PC set has no place for is read\n"
    "as ? and counted on standard error.\n"
    "\n"
    "A database in use by another program, or marked as not closed properly, is\n"
    "refused; so is a specification made for another database.\n"
    "\n"
    "Each input record is taken wholly or not at all: the import keeps a journal\n"
    "beside the database (DATABASE.IM$) of how far it got. After a run that\n"
    "stopped (killed, cancelled, the disk full; vkotool recover first when it\n"
    "left the database marked), a run of the same specification on the same\n"
    "input (by its path, size and time) does not guess: --resume goes on after\n"
    "the last input record that was taken, --restart imports the whole input\n"
    "again, and without either nothing is imported. A run that reads the whole\n"
    "input removes the journal.\n"
    "\n"
    "Exit status: 0 the whole input was read, 1 it was not (the database or the\n"
    "specification refused, the disk full, a stopped import of this input\n"
    "without --resume or --restart), 2 a command line that cannot be\n"
    "understood.\n",
    kImportOptions,
    RunImport,
};

namespace {

// The bytes of a host file as they are read, or of the standard input `in`
// for "-"; nullptr when the file cannot be opened.
ByteSource HostSource(const std::string& path, std::istream& in) {
  if (IsStandardStream(path)) {
    // Captures the stream by reference, so `in` has to outlive the source.
    return [&in](char* buffer, size_t size) {
      in.read(buffer, static_cast<std::streamsize>(size));
      // At the end of the input read fails but gcount still tells how many bytes came: with 10
      // bytes left and room for 4096 it returns 10, and the next call returns 0, which stands for
      // the end.
      return static_cast<size_t>(in.gcount());
    };
  }
  // Shared, so the file stays open as long as the source or a copy of it exists and is closed with
  // the last one.
  auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
  if (!*file) return nullptr;
  return [file](char* buffer, size_t size) {
    file->read(buffer, static_cast<std::streamsize>(size));
    return static_cast<size_t>(file->gcount());
  };
}

// An item reader over a host file read as it goes.
std::unique_ptr<TextReader> HostReader(const std::string& path, std::istream& in) {
  // Passes the nullptr on, by which RunImport learns that there is no such host file and looks
  // beside the database.
  ByteSource source = HostSource(path, in);
  return source ? MakeItemReader(std::move(source)) : nullptr;
}

// The bytes of `bytes`, then the end.
ByteSource BytesSource(std::string bytes) {
  auto data = std::make_shared<std::string>(std::move(bytes));
  // The position is shared between copies of the source, so a copy goes on where the other stopped
  // and gives no byte twice.
  auto at = std::make_shared<size_t>(0);
  return [data, at](char* buffer, size_t size) {
    // Never more than what is left: 10 bytes read 4 at a time come as 4, 4, 2 and then 0. At the
    // end the difference is 0, not negative, because the position never passes the size.
    const size_t n = std::min(size, data->size() - *at);
    std::copy_n(data->data() + *at, n, buffer);
    *at += n;
    return n;
  };
}

// `source` with its first line read ahead into `firstLine` (up to and with
// its line end): the input is read once, also when it is a pipe, and the
// returned source gives the first line again before the rest.
ByteSource WithFirstLineAhead(ByteSource source, std::string& firstLine) {
  char chunk[4096];
  for (;;) {
    // Looked for before each read, so a source is not asked for more once a line end is there; on
    // a pipe that could mean waiting for nothing. A first line of 5000 bytes takes at least two
    // chunks.
    if (firstLine.find_first_of("\r\n") != std::string::npos) break;
    const size_t n = source(chunk, sizeof chunk);
    // An input that ends without a line end is taken as it is; an empty one leaves `firstLine`
    // empty.
    if (n == 0) break;
    // The whole chunk is kept, so `firstLine` may run on past the line end. Those bytes have left
    // the source and would be lost if they were cut off here.
    firstLine.append(chunk, n);
  }
  // Takes a copy of the text, so the returned source stays valid after the caller's `firstLine` is
  // gone, as happens in RunImport.
  ByteSource ahead = BytesSource(firstLine);
  return [source = std::move(source), ahead](char* buffer, size_t size) {
    const size_t n = ahead(buffer, size);
    // A call is answered from one of the two and never from both, so the last piece of the kept
    // text may be shorter than `size`; only 0 means the end.
    return n > 0 ? n : source(buffer, size);
  };
}

// Connects the copy job to the tool: its log lines go to the chosen stream, and its question about
// room on the disk goes to the directory of the database. Both are held by reference and must
// outlive the observer.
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

// Settles everything that can refuse the import before RunCopy changes the database: the
// arguments, the specification, the definition, the journal of an earlier run, the input and the
// log, in that order.
int RunImport(const CommandLine& line, std::ostream& out, std::ostream& err) {
  const std::vector<std::string>& positional = line.operands();
  const std::string logPath = line.Value("log").value_or("");
  // A log named - is the standard output, so it is treated like no log file: nothing to replace
  // and nothing to open.
  const bool logToFile = !logPath.empty() && !IsStandardStream(logPath);
  const bool resume = line.Has("resume");
  const bool restart = line.Has("restart");
  const std::string charset = line.Value("charset").value_or("");
  if (resume && restart)
    return UsageError(kImportCommand, "give --resume or --restart, not both", err);
  if (positional.size() != 3) {
    return UsageError(kImportCommand, "give the database, the copy specification and the input",
                      err);
  }
  // The specification is decoded from its stream before the input is opened, and one standard
  // input cannot be divided between them.
  if (IsStandardStream(positional[1]) && IsStandardStream(positional[2])) {
    return UsageError(kImportCommand,
                      "the specification and the input cannot both be the standard input", err);
  }
  Result<DatabaseArg> parsed = ParseDatabaseArg(positional[0]);
  if (!parsed) return UsageError(kImportCommand, parsed.problem(), err);
  DatabaseArg db = std::move(parsed).value();
  std::unique_ptr<Dos> dos = OpenDirectory(db.directory, false);
  const std::string base = std::string(kToolDrive) + db.base;
  const std::string& name = positional[0];
  if (!dos->Exists(DatabaseFile(base, kDefinitionExtension))) {
    err << "vkotool import: " << name << ": there is no such database\n";
    return kExitFailure;
  }

  // The specification: a host file, else a name beside the database.
  const std::string& specArg = positional[1];
  // A host file wins: with a file NEWORDER in the current directory, that one is read, even when
  // NEWORDER.CPY exists beside the database.
  std::unique_ptr<TextReader> specReader = HostReader(specArg, line.input());
  if (!specReader) {
    std::string specName = Upper(specArg);
    // The length check keeps a bare .CPY from becoming an empty name. neworder.cpy is raised to
    // NEWORDER.CPY, 12 characters, and cut to the 8 of NEWORDER.
    if (specName.size() > 4 && specName.substr(specName.size() - 4) == ".CPY") {
      specName.resize(specName.size() - 4);
    }
    // The name has to be a plain DOS name before it is looked up, so a path that could not be
    // opened is not tried again beside the database.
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
  // Case and trailing blanks do not count: "customer  " belongs to CUSTOMER.
  if (Upper(TrimRight(spec.value().databaseName)) != db.base) {
    err << "vkotool import: " << specArg << " belongs to the database " << spec.value().databaseName
        << ", not to " << db.base << "\n";
    return kExitFailure;
  }

  DatabaseValues values;
  values.dataDrive = std::string(kToolDrive);
  values.databaseName = db.base;
  // The same date goes into the date style further down, so the whole run works with one day.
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
  // A stopped import of this input: going on or starting over is the
  // user's choice, never a guess.
  CopyProgress progress;
  // The full path, so that the same file counts as the same input when the command is run from
  // another directory. Standard input has no path and keeps its -.
  progress.input.name = inputPath == "-" ? inputPath : AbsoluteHostPath(inputPath);
  // Upper case, so neworder and NEWORDER are the same specification to the journal.
  progress.input.spec = Upper(HostStem(specArg));
  // Size and time tell a changed file under the same path from the one the stopped run was
  // reading. Without a stamp the two keep their initial values.
  if (const std::optional<HostFileStamp> stamp = HostFileStampOf(inputPath)) {
    progress.input.size = stamp->size;
    progress.input.time = stamp->modified;
  }
  const ImportProgress stopped = ReadImportProgress(*dos, base);
  // `present` is asked first, since without a journal there is no earlier input to compare with.
  const bool sameInput = stopped.present && stopped.input.SameAs(progress.input);
  // Importing again from the start could add records a second time, and going on could be wrong as
  // well, so the message states both choices: stopped after 120, --resume goes on from 121.
  if (sameInput && !resume && !restart) {
    err << "vkotool import: an import of " << inputPath << " with " << specArg
        << " stopped after input record " << stopped.committed << "; give --resume to go on from"
        << " record " << stopped.committed + 1 << ", or --restart to import the whole input"
        << " again; nothing was imported\n";
    return kExitFailure;
  }
  // Refused rather than begun at record 1, which would import records the user believes to be
  // done. --restart has no such check and on an input without a journal is an ordinary run.
  if (resume && !sameInput) {
    err << "vkotool import: there is no stopped import of " << inputPath << " with " << specArg
        << " to go on with (the input changed, or the last run read it whole); nothing was"
        << " imported\n";
    return kExitFailure;
  }
  // Without --resume it stays as it was, so --restart reads from the first record although the
  // journal was found.
  if (resume) progress.resumeAfter = stopped.committed;
  std::unique_ptr<CopyInput> input;
  ByteSource source = HostSource(inputPath, line.input());
  if (!source) {
    err << "vkotool import: cannot read the input " << inputPath << "\n";
    return kExitFailure;
  }
  // An input in another character set is read in the PC set as it comes.
  const auto notInPcSet = std::make_shared<int>(0);
  // Wrapped around the source before the format is looked at, so the items of the first line are
  // counted in converted text as well.
  if (!IsPcCharset(charset)) {
    Result<ByteSource> converted = PcSourceFrom(charset, std::move(source), notInPcSet);
    if (!converted) {
      err << "vkotool import: " << converted.problem() << "\n";
      return kExitFailure;
    }
    source = std::move(converted).value();
  }
  if (checked.format == 0) {
    input = MakeFixedStreamInput(std::move(source), checked);
  } else {
    // Only format 1 has its first line compared with the columns; other text formats go straight
    // to the reader.
    if (checked.format == 1) {
      std::string firstLine;
      source = WithFirstLineAhead(std::move(source), firstLine);
      const int expected = static_cast<int>(checked.columns.size());
      // Counts on a reader of its own over the copied text, so the input for the import still
      // starts at its first byte. With 12 columns in the specification and 11 items found, the run
      // ends here with nothing imported.
      const int found = CountFirstLineItems(*MakeItemReader(BytesSource(firstLine)), expected);
      if (found != expected) {
        err << "vkotool import: the first line of " << inputPath << " holds " << found
            << (found == 1 ? " item" : " items") << ", the specification " << expected
            << " columns; nothing was imported\n";
        return kExitFailure;
      }
    }
    input = MakeTextInput(MakeItemReader(std::move(source)), checked);
  }

  // Comes after the other refusals, because opening the log empties it: a refused import leaves an
  // existing log as it was.
  if (!MayWrite(kImportCommand, line, logToFile && HostPathExists(logPath), logPath, err)) {
    return kExitFailure;
  }
  std::ofstream logFile;
  if (logToFile) {
    logFile.open(logPath, std::ios::binary | std::ios::trunc);
    if (!logFile) {
      err << "vkotool import: cannot write the log " << logPath << "\n";
      return kExitFailure;
    }
  }
  std::ostream& log = logToFile ? logFile : line.Summary(out);
  ToolObserver observer(log, *dos);
  DateStyle style;
  style.monthNames = MonthNamesFromText("JanFebMarAprMayJunJulAugSepOctNovDec");
  style.today = values.todayDate;
  // 0 means from the beginning; a journal that stopped after 120 gives "1 to 120" and goes on from
  // 121.
  if (progress.resumeAfter > 0) {
    log << "Input records 1 to " << progress.resumeAfter << " were imported before; going on from"
        << " record " << progress.resumeAfter + 1 << ".\n";
  }
  // A problem means the run failed and there are no counts. A full disk is not a problem in this
  // sense: it comes back as an outcome whose `end` is not AllRead, so the counts are still
  // written.
  const Result<CopyOutcome> outcome =
      RunCopy(*dos, values, spec.value(), *input, style, observer, progress);
  if (!outcome) {
    err << "vkotool import: " << name << ": " << outcome.problem() << "\n";
    return kExitFailure;
  }
  for (const std::string& count : RenderCounts(outcome.value().counts, CopyWords{})) {
    log << count << "\n";
  }
  // Output may wait in the buffer, and a write that fails shows in the stream's state only once it
  // is flushed, so the test has to follow the flush.
  log.flush();
  if (!log) {
    err << "vkotool import: the log could not be written\n";
    return kExitFailure;
  }
  // Goes to the error stream without changing the exit status: the characters were read as ? and
  // the records were imported.
  if (*notInPcSet > 0) {
    err << "vkotool import: " << *notInPcSet << (*notInPcSet == 1 ? " character" : " characters")
        << " of " << inputPath << " in " << charset << " had no place in the PC character set and "
        << (*notInPcSet == 1 ? "was" : "were") << " read as ?\n";
  }
  // Checked last, so the log and the count of characters are complete when the run stopped early.
  // The journal is what lets --resume go on from there.
  if (outcome.value().end != CopyEnd::AllRead) {
    err << "vkotool import: the disk is full; the run stopped before the end of the input"
        << " (--resume goes on from there once there is room)\n";
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace
}  // namespace vko
