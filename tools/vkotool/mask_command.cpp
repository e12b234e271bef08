// vkotool mask: writes a default screen mask for the browse module.
#include <charconv>

#include "engine/definition.h"
#include "jobs/mask/default_mask.h"
#include "jobs/mask/mask_file.h"
#include "platform/config.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/database_name.h"
#include "values/screen_limits.h"

namespace vko {
using namespace mask;

namespace {

constexpr OptionSpec kMaskOptions[] = {
    {"columns", 0, "C"},
    {"rows", 0, "R"},
    {"password", 0, "P"},
    kReplaceOption,
};

// Declared ahead because kMaskCommand points to it while its body uses kMaskCommand.
int RunMask(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace

// Gives the constant external linkage, which a const at namespace scope would not have by itself.
extern const Command kMaskCommand;
const Command kMaskCommand = {
    "mask",
    "write a default screen mask for the browse module",
    "Usage: vkotool mask DATABASE NAME [--columns C --rows R] [--password P] [--replace]\n"
    "\n"
    "Writes the screen mask NAME.MSK beside DATABASE (for example demo/CUSTOMER)\n"
    "for the browse module: the master fields one per row after their names (on a\n"
    "second page when they do not fit on the first), then one window per detail\n"
    "file, one record a row under a title naming its fields, with the number of\n"
    "its records. Master and detail records may be edited through it; the key\n"
    "field and each detail file's first field are protected, so that the key index\n"
    "and the order of the chains stay right.\n"
    "\n"
    "A mask fits one screen size: by default the size set in the configuration\n"
    "(screen_rows, screen_columns), else 80 columns and 25 rows; --columns (80 to\n"
    "255) and --rows (24 to 52) choose another. --password asks for P (up to 8\n"
    "characters from blank to z, without \"!\") before the mask shows anything; it\n"
    "is stored only lightly scrambled, which keeps it from being read at a glance\n"
    "but protects nothing. An existing NAME.MSK is refused, and written over only\n"
    "with --replace, which first keeps a copy of it as NAME.MS$ (replacing an older\n"
    "copy): the way to a new mask for a mask made for another layout of the\n"
    "database.\n"
    "\n"
    "Exit status: 0 written, 1 the mask cannot be made, 2 a bad command line.\n",
    kMaskOptions,
    RunMask,
};

namespace {

// Accepts text only if the whole of it is one number in the range: the test against end refuses
// "80x", and a number too large for int fails through ec. Leading blanks and a plus sign are
// refused by std::from_chars. On a false return, value may already hold a number out of range,
// such as 300, so the caller must not use it.
bool ParseSize(const std::string& text, int lo, int hi, int& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && ptr == end && value >= lo && value <= hi;
}

int RunMask(const CommandLine& line, std::ostream& out, std::ostream& err) {
  const std::vector<std::string>& words = line.operands();
  // Left empty when the option is absent, so that the configuration can fill in just the missing
  // one further down.
  std::optional<int> columns, rows;
  const struct {
    std::string_view name;
    int lo, hi;
    std::optional<int>& into;
  } sizes[] = {{"columns", kMinScreenColumns, kMaxScreenColumns, columns},
               {"rows", kMinScreenRows, kMaxScreenRows, rows}};
  for (const auto& size : sizes) {
    const std::optional<std::string> v = line.Value(size.name);
    if (!v) continue;
    // Parsed into a local and copied to the optional only after the check, so that a refused
    // number never reaches columns or rows.
    int n = 0;
    if (!ParseSize(*v, size.lo, size.hi, n)) {
      return UsageError(kMaskCommand,
                        "--" + std::string(size.name) + " takes " + std::to_string(size.lo) +
                            " to " + std::to_string(size.hi) + ", not " + *v,
                        err);
    }
    size.into = n;
  }
  // An absent --password and an empty one are the same from here on, and both go through the
  // check.
  const std::string password = line.Value("password").value_or("");
  if (const Status s = CheckMaskPassword(password); !s) {
    return UsageError(kMaskCommand, "--password: " + s.problem(), err);
  }
  if (words.size() != 2) return UsageError(kMaskCommand, "name the database and the mask", err);
  Result<DatabaseArg> parsed = ParseDatabaseArg(words[0]);
  if (!parsed) return UsageError(kMaskCommand, parsed.problem(), err);
  DatabaseArg db = std::move(parsed).value();
  std::string name = words[1];
  for (char& c : name) {
    // Upper and lower case ASCII letters lie 32 apart: 'a' is 97 and 'A' is 65. Other characters
    // stay as they are and are left to IsDosBaseName.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  // Runs after the change to upper case, so "cust.msk" also becomes CUST. The size must be above
  // 4, so a bare ".MSK" is not cut down to an empty name. Without this step the extension would be
  // part of the name that IsDosBaseName tests.
  if (name.size() > 4 && name.substr(name.size() - 4) == ".MSK") name.resize(name.size() - 4);
  if (!IsDosBaseName(name)) {
    return UsageError(kMaskCommand, "the mask name is a file name of 1 to 8 characters", err);
  }
  // The configuration is read only when a size is missing, so an error in it does not stop a
  // command that gives both. With --columns 100 alone, columns stays 100 and rows comes from the
  // configuration, or is 25 if that sets none.
  if (!columns || !rows) {
    const DriveConfig config = LoadConfig();
    if (!config.error.empty()) {
      err << "vkotool mask: " << config.error << "\n";
      return kExitFailure;
    }
    if (!columns) columns = config.screenColumns.value_or(80);
    if (!rows) rows = config.screenRows.value_or(25);
  }

  std::unique_ptr<Dos> dos = OpenDirectory(db.directory, false);
  const std::string base = std::string(kToolDrive) + db.base;
  const std::string definitionFile = DatabaseFile(base, kDefinitionExtension);
  if (!dos->Exists(definitionFile)) {
    err << "vkotool mask: " << words[0] << ": there is no such database\n";
    return kExitFailure;
  }
  const std::string file = std::string(kToolDrive) + name + ".MSK";
  // Looked up once, before anything is written: the answer decides both whether MayWrite must give
  // leave and whether there is an old mask to keep.
  const bool existed = dos->Exists(file);
  if (!MayWrite(kMaskCommand, line, existed, db.directory + "/" + name + ".MSK", err)) {
    return kExitFailure;
  }
  const DatabaseDefinition def = LoadDefinition(*dos, definitionFile);
  const std::string kept = std::string(kToolDrive) + name + ".MS$";
  if (existed) {
    // The copy is complete before the mask is written over.
    const auto old = dos->OpenExistingRecords(file, 1);
    std::string bytes;
    // The file was opened with records of one byte, so Size() is its length in bytes and a run of
    // that many records from record 1 is the whole file. An empty mask skips the read and gives an
    // empty copy.
    if (old->Size() > 0) old->ReadRun(1, static_cast<int>(old->Size()), bytes);
    // Opened under the .MS$ name, so a copy kept by an earlier run is replaced and only the latest
    // old mask remains.
    const auto copy = dos->OpenOutput(kept, false);
    copy->Write(bytes);
    copy->Close();
    line.Summary(out) << "kept the old mask as " << db.directory << "/" << name << ".MS$\n";
  }
  // On success the value lists the numbers of the fields that were left off the mask; it is empty
  // when all of them fitted.
  const Result<std::vector<int>> written =
      WriteDefaultMask(*dos, file, def, db.base, *columns, *rows, password);
  if (!written) {
    err << "vkotool mask: " << written.problem() << "; nothing was written\n";
    return kExitFailure;
  }
  line.Summary(out) << "wrote " << db.directory << "/" << name << ".MSK for a screen of "
                    << *columns << " x " << *rows << "\n";
  // Fields left off are notes on the error stream and not a failure: the mask is written and the
  // status stays 0.
  for (const int f : written.value()) {
    err << "vkotool mask: note: field " << f
        << " is too wide for the screen and is not on the mask\n";
  }
  return kExitOk;
}

}  // namespace
}  // namespace vko
